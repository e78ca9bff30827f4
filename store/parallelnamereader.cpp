#include "parallelnamereader.h"

#include "namereader.h"
#include "parallelread.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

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

std::optional<NameList> ParallelNameReader::read(QSqlDatabase &db, ParallelRead &parallel,
                                                 QList<qint64> *keys, qsizetype expected,
                                                 int threads)
{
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
    };
    std::vector<Range> ranges(statements.size());
    // Nulls are few, the other ranges about equal.
    const qsizetype rows = expected / qsizetype(statements.size() - 1);
    if (!parallel.run(db, statements.size(), [&](std::size_t i, sqlite3 *connection) {
            ranges[i].names =
                NameReader(connection).read(statements[i], &ranges[i].keys, i == 0 ? 0 : rows);
        }))
        return std::nullopt;
    qsizetype count = 0, bytes = 0;
    for (const Range &range : ranges) {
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
