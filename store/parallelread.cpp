#include "parallelread.h"

#include "sqlitehandle.h"

#include <QUrl>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace {

struct Connection
{
    sqlite3 *handle = nullptr;
    ~Connection() { sqlite3_close_v2(handle); }
};

// Threads that end before their list goes, however it goes.
struct Workers
{
    std::vector<std::thread> threads;
    ~Workers()
    {
        for (std::thread &thread : threads)
            thread.join();
    }
};

struct Finalizer
{
    sqlite3_stmt *stmt = nullptr;
    ~Finalizer() { sqlite3_finalize(stmt); }
};

// A statement stepped to its first row and left there: while it is, the
// connection holds its read lock.
bool holdReadLock(sqlite3 *db, Finalizer *statement)
{
    return sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master", -1, &statement->stmt, nullptr) ==
               SQLITE_OK &&
           sqlite3_step(statement->stmt) == SQLITE_ROW;
}

bool keepsRollbackJournal(sqlite3 *db)
{
    Finalizer mode;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &mode.stmt, nullptr) != SQLITE_OK ||
        sqlite3_step(mode.stmt) != SQLITE_ROW)
        return false;
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(mode.stmt, 0));
    return text && qstricmp(text, "wal") != 0;
}

} // namespace

int ParallelRead::threads()
{
    return int(std::clamp(std::thread::hardware_concurrency(), 2u, 8u));
}

bool ParallelRead::run(QSqlDatabase &db, const QString &path, std::size_t tasks, const Task &task)
{
    sqlite3 *handle = sqliteHandle(db);
    if (sqlite3_txn_state(handle, "main") == SQLITE_TXN_WRITE)
        return false;
    Finalizer lock;
    if (!holdReadLock(handle, &lock) || !keepsRollbackJournal(handle))
        return false;
    // As a URI, as the store opens its files: "#", "%" and "?" in a path
    // stay part of the name.
    const QByteArray file =
        (QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=ro"))
            .toUtf8();
    std::atomic<std::size_t> done = 0;
    try {
        Workers workers;
        for (std::size_t i = 0; i < tasks; ++i) {
            workers.threads.emplace_back([&, i] {
                Connection connection;
                if (sqlite3_open_v2(file.constData(), &connection.handle,
                                    SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI,
                                    nullptr) != SQLITE_OK)
                    return;
                // A small cache: the readers seldom come back to a page, and
                // more would only be memory left behind.
                sqlite3_exec(connection.handle, "PRAGMA cache_size = 8", nullptr, nullptr, nullptr);
                try {
                    task(i, connection.handle);
                    ++done;
                } catch (...) {
                    // The task failed; the caller reads alone.
                }
            });
        }
    } catch (const std::system_error &) {
        // No more threads to be had: those started end first.
        return false;
    }
    return done == tasks;
}
