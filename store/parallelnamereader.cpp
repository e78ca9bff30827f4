#include "parallelnamereader.h"

#include "namereader.h"
#include "sqlitehandle.h"
#include "storeerror.h"

#include <QFile>

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <system_error>
#include <thread>
#include <vector>

namespace {

struct Connection
{
    sqlite3 *handle = nullptr;
    ~Connection() { sqlite3_close_v2(handle); }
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

// Names that part the table into about as many ranges of rows as asked: a
// sample of the names, in NOCASE order, every so many.
QStringList boundaries(QSqlDatabase &db, qsizetype expected, int ranges)
{
    constexpr qsizetype Samples = 512;
    QByteArray keys = "[";
    for (qsizetype i = 0; i < Samples; ++i) {
        if (i > 0)
            keys += ',';
        keys += QByteArray::number(1 + i * expected / Samples);
    }
    keys += ']';
    const NameList sample = NameReader(db).read(
        {QStringLiteral("SELECT name FROM winfun WHERE rowid IN (SELECT value FROM"
                        " json_each(:keys)) AND typeof(name) = 'text'"
                        " ORDER BY name COLLATE NOCASE"),
         {{QStringLiteral(":keys"), QString::fromLatin1(keys)}}});
    QStringList result;
    for (int i = 1; i < ranges; ++i) {
        const qsizetype at = i * sample.size() / ranges;
        if (at > 0 && at < sample.size())
            result.append(sample.at(at));
    }
    return result;
}

} // namespace

std::optional<NameList> ParallelNameReader::read(QSqlDatabase &db, const QString &path,
                                                 QList<qint64> *keys, qsizetype expected,
                                                 int threads)
{
    sqlite3 *handle = sqliteHandle(db);
    if (sqlite3_txn_state(handle, "main") == SQLITE_TXN_WRITE)
        return std::nullopt;
    Finalizer lock;
    if (!holdReadLock(handle, &lock) || !keepsRollbackJournal(handle))
        return std::nullopt;

    // The ranges in the order of the whole: nulls, which sort first, then
    // up to each boundary, numbers before any text, and blobs, which sort
    // last, with the last.
    const QStringList parts = boundaries(db, expected, threads);
    const QString select =
        QStringLiteral("SELECT rowid, name FROM winfun WHERE %1 ORDER BY name COLLATE NOCASE");
    std::vector<Statement> statements = {{select.arg(QStringLiteral("name IS NULL")), {}}};
    for (qsizetype i = 0; i <= parts.size(); ++i) {
        QStringList conditions;
        Statement statement;
        if (i > 0) {
            conditions.append(QStringLiteral("name COLLATE NOCASE >= :from"));
            statement.bindings.append({QStringLiteral(":from"), parts.at(i - 1)});
        }
        if (i < parts.size()) {
            conditions.append(QStringLiteral("name COLLATE NOCASE < :to"));
            statement.bindings.append({QStringLiteral(":to"), parts.at(i)});
        }
        if (conditions.isEmpty())
            conditions.append(QStringLiteral("name IS NOT NULL"));
        statement.sql = select.arg(conditions.join(QStringLiteral(" AND ")));
        statements.push_back(statement);
    }

    struct Range
    {
        NameList names;
        QList<qint64> keys;
        bool read = false;
    };
    std::vector<Range> ranges(statements.size());
    const QByteArray file = QFile::encodeName(path);
    try {
        std::vector<std::jthread> workers;
        for (std::size_t i = 0; i < statements.size(); ++i) {
            workers.emplace_back([&, i] {
                Connection connection;
                if (sqlite3_open_v2(file.constData(), &connection.handle,
                                    SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                                    nullptr) != SQLITE_OK)
                    return;
                // Each page is read once, in order: a cache would only be
                // memory left behind.
                sqlite3_exec(connection.handle, "PRAGMA cache_size = 8", nullptr, nullptr, nullptr);
                try {
                    // Nulls are few, the other ranges about equal.
                    const qsizetype rows = i == 0 ? 0 : expected / qsizetype(statements.size() - 1);
                    ranges[i].names =
                        NameReader(connection.handle).read(statements[i], &ranges[i].keys, rows);
                    ranges[i].read = true;
                } catch (...) {
                    // The range is not read; the caller reads alone.
                }
            });
        }
    } catch (const std::system_error &) {
        // No more threads to be had: the threads started end first.
        return std::nullopt;
    }
    qsizetype count = 0, bytes = 0;
    for (const Range &range : ranges) {
        if (!range.read)
            return std::nullopt;
        count += range.names.size();
        bytes += range.names.bytes();
    }
    // More than the list can hold: the reader alone says so.
    if (bytes > qsizetype(std::numeric_limits<quint32>::max()))
        return std::nullopt;
    NameList names;
    names.reserve(count, bytes);
    keys->clear();
    keys->reserve(count);
    for (const Range &range : ranges) {
        if (!range.names.isEmpty())
            names.appendRange(range.names, 0, range.names.size());
        keys->append(range.keys);
    }
    return names;
}
