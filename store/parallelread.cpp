#include "parallelread.h"

#include "searchindex.h"
#include "sqlitehandle.h"

#include <QUrl>

#include <sqlite3.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

namespace {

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

// A kept connection must hold no lock between reads, or other programs
// could not write: no statement of a task is left running and no
// transaction open. Statements prepared and reset may stay: the full-text
// index keeps its own for the connection's life, and they hold nothing.
bool isIdle(sqlite3 *connection)
{
    for (sqlite3_stmt *stmt = sqlite3_next_stmt(connection, nullptr); stmt;
         stmt = sqlite3_next_stmt(connection, stmt)) {
        if (sqlite3_stmt_busy(stmt))
            return false;
    }
    return sqlite3_txn_state(connection, nullptr) == SQLITE_TXN_NONE;
}

} // namespace

int ParallelRead::threads()
{
    return int(std::clamp(std::thread::hardware_concurrency(), 2u, 8u));
}

void ParallelRead::configureProcess()
{
    // SQLite's count of the memory it holds takes one lock, shared by every
    // connection, at each allocation: eight threads checking rows waited on
    // it thousands of times a search.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
#ifdef __GLIBC__
    // glibc raises its thresholds as large blocks are freed, up to 32 MiB
    // for a block mapped on its own and 64 MiB kept free at a heap's top;
    // after the reading threads freed their ranges, their heaps kept about
    // 8 MB at a million names. Fixed, blocks of 4 MiB and more are mapped
    // on their own and given back when freed, and a heap gives back what is
    // free at its top beyond 1 MiB; smaller blocks, such as a search's
    // result, are still taken from the heaps without new pages.
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
#endif
}

ParallelRead::ParallelRead(const QString &path, std::function<bool()> namesFile)
    : m_path(path), m_namesFile(std::move(namesFile))
{
}

ParallelRead::~ParallelRead()
{
    close();
}

void ParallelRead::close()
{
    for (sqlite3 *connection : m_connections)
        sqlite3_close_v2(connection);
    m_connections.clear();
}

bool ParallelRead::open()
{
    if (m_namesFile && !m_namesFile())
        return false;
    // As a URI, as the store opens its files: "#", "%" and "?" in a path
    // stay part of the name.
    const QByteArray file =
        (QUrl::fromLocalFile(m_path).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=ro"))
            .toUtf8();
    for (int i = 0; i < threads(); ++i) {
        sqlite3 *connection = nullptr;
        const int opened =
            sqlite3_open_v2(file.constData(), &connection,
                            SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, nullptr);
        m_connections.push_back(connection);
        // A small cache: the readers seldom come back to a page, and more
        // would only be memory kept.
        if (opened != SQLITE_OK ||
            sqlite3_exec(connection, "PRAGMA cache_size = 8", nullptr, nullptr, nullptr) !=
                SQLITE_OK ||
            !SearchIndex::registerTokenizer(connection)) {
            close();
            return false;
        }
    }
    if (m_namesFile && !m_namesFile()) {
        close();
        return false;
    }
    return true;
}

bool ParallelRead::run(QSqlDatabase &db, std::size_t tasks, const Task &task)
{
    sqlite3 *handle = sqliteHandle(db);
    if (sqlite3_txn_state(handle, "main") == SQLITE_TXN_WRITE)
        return false;
    Finalizer lock;
    if (!holdReadLock(handle, &lock) || !keepsRollbackJournal(handle))
        return false;
    if (m_connections.empty() && !open())
        return false;
    // Each connection takes the next task until none is left.
    std::atomic<std::size_t> next = 0;
    std::atomic<std::size_t> done = 0;
    std::atomic<bool> failed = false;
    try {
        Workers workers;
        for (std::size_t i = 0; i < std::min(tasks, m_connections.size()); ++i) {
            workers.threads.emplace_back([&, connection = m_connections[i]] {
                for (std::size_t t = next++; t < tasks && !failed; t = next++) {
                    try {
                        task(t, connection);
                        ++done;
                    } catch (...) {
                        // The task failed; the caller reads alone.
                        failed = true;
                    }
                }
            });
        }
    } catch (const std::system_error &) {
        // No more threads to be had: those started end first.
        failed = true;
    }
    if (!std::all_of(m_connections.cbegin(), m_connections.cend(), isIdle))
        close();
    return !failed && done == tasks;
}
