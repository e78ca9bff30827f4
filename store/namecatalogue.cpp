#include "namecatalogue.h"

#include "nameorder.h"
#include "namereader.h"
#include "parallelnamereader.h"
#include "parallelread.h"
#include "statement.h"
#include "storeerror.h"

#include <QSqlQuery>

#include <algorithm>

qint64 NameCatalogue::dataVersion(QSqlDatabase &db)
{
    QSqlQuery query = Statement{QStringLiteral("PRAGMA data_version"), {}}.run(db);
    if (!query.next())
        throw StoreError::from(query.lastError());
    return query.value(0).toLongLong();
}

void NameCatalogue::read(QSqlDatabase &db, ParallelRead *parallel)
{
    m_dataVersion = dataVersion(db);
    QList<qint64> keys;
    // The largest key is about the number of entries, and costs nothing to
    // ask; far larger ones (another program's choice) are not taken for it.
    QSqlQuery largestKey = Statement{QStringLiteral("SELECT max(rowid) FROM winfun"), {}}.run(db);
    qint64 expected = largestKey.next() ? largestKey.value(0).toLongLong() : 0;
    if (expected < 0 || expected > 10'000'000)
        expected = 0;
    // In NOCASE order, the index's, which is nearly the list's; in ranges,
    // a thread each, where there are enough names to be worth the
    // connections (opening them, each reading the schema, costs about 10 ms
    // for them all the first time).
    constexpr qsizetype InRanges = 200'000;
    std::optional<NameList> ranges;
    if (parallel && expected >= InRanges)
        ranges = ParallelNameReader::read(db, *parallel, &keys, expected, ParallelRead::threads());
    NameList read = ranges ? std::move(*ranges)
                           : NameReader(db).read({QStringLiteral("SELECT rowid, name FROM winfun"
                                                                 " ORDER BY name COLLATE NOCASE"),
                                                  {}},
                                                 &keys, expected);
    std::vector<quint32> order;
    m_names = NameOrder::sorted(std::move(read), &order, true);

    // Keys far beyond the number of entries (another program's choice) are
    // kept apart instead of sizing the table after them.
    const qint64 limit = 2 * qint64(keys.size()) + 1024;
    qint64 largest = 0;
    m_largestKey = 0;
    for (const qint64 key : keys) {
        if (key < limit)
            largest = std::max(largest, key);
        m_largestKey = std::max(m_largestKey, key);
    }
    m_rows.assign(std::size_t(largest + 1), 0);
    m_farRows.clear();
    for (std::size_t row = 0; row < order.size(); ++row) {
        const qint64 key = keys.at(order[row]);
        if (key >= 0 && key < limit)
            m_rows[std::size_t(key)] = quint32(row + 1);
        else
            m_farRows.insert(key, quint32(row + 1));
    }
}

quint32 NameCatalogue::rowOf(qint64 key) const
{
    if (key >= 0 && quint64(key) < m_rows.size())
        return m_rows[std::size_t(key)];
    return m_farRows.value(key, 0);
}

std::vector<quint64> NameCatalogue::mark(const QList<qint64> &keys, QList<qint64> *unknown) const
{
    std::vector<quint64> rows(std::size_t(m_names.size() + 63) / 64);
    for (const qint64 key : keys) {
        if (const quint32 row = rowOf(key))
            rows[(row - 1) / 64] |= quint64(1) << ((row - 1) % 64);
        else
            unknown->append(key);
    }
    return rows;
}

bool NameCatalogue::isCurrent(QSqlDatabase &db) const
{
    return m_dataVersion >= 0 && dataVersion(db) == m_dataVersion;
}

NameList NameCatalogue::namesOf(QSqlDatabase &db, const QList<qint64> &keys) const
{
    QList<qint64> unknown;
    const std::vector<quint64> rows = mark(keys, &unknown);
    return namesOfRows(db, rows, unknown);
}

NameList NameCatalogue::namesBut(QSqlDatabase &db, const QList<qint64> &keys) const
{
    QList<qint64> left;
    std::vector<quint64> rows = mark(keys, &left);
    for (quint64 &word : rows)
        word = ~word;
    if (const qsizetype tail = m_names.size() % 64)
        rows.back() &= (quint64(1) << tail) - 1;
    // The entries this connection added since the list was read have larger
    // keys than any in it: those not left out are unknown to the list.
    std::sort(left.begin(), left.end());
    const QList<qint64> added =
        NameReader(db).readKeys({QStringLiteral("SELECT rowid FROM winfun WHERE rowid > :key"),
                                 {{QStringLiteral(":key"), m_largestKey}}});
    QList<qint64> unknown;
    for (const qint64 key : added) {
        if (!std::binary_search(left.cbegin(), left.cend(), key))
            unknown.append(key);
    }
    return namesOfRows(db, rows, unknown);
}

NameList NameCatalogue::namesOfRows(QSqlDatabase &db, const std::vector<quint64> &found,
                                    const QList<qint64> &unknown) const
{
    qsizetype count = 0;
    for (const quint64 word : found)
        count += __builtin_popcountll(word);
    QList<quint32> rows(count);
    quint32 *row = rows.data();
    for (std::size_t word = 0; word < found.size(); ++word) {
        for (quint64 bits = found[word]; bits; bits &= bits - 1)
            *row++ = quint32(word * 64 + std::size_t(__builtin_ctzll(bits)));
    }
    NameList result = m_names.select(rows);
    result.setSorted(true);
    if (unknown.isEmpty())
        return result;

    // Entries added since the list was read: few, merged in by name.
    NameList added;
    NameReader reader(db);
    for (const qint64 key : unknown) {
        const NameList name =
            reader.read({QStringLiteral("SELECT name FROM winfun WHERE rowid=:key"),
                         {{QStringLiteral(":key"), key}}});
        if (!name.isEmpty())
            added.appendUtf8(name.utf8(0));
    }
    added = NameOrder::sorted(std::move(added));
    NameList merged;
    qsizetype a = 0, b = 0;
    while (a < result.size() || b < added.size()) {
        if (b == added.size() ||
            (a < result.size() && NameOrder::compare(result.utf8(a), added.utf8(b)) <= 0))
            merged.appendUtf8(result.utf8(a++));
        else
            merged.appendUtf8(added.utf8(b++));
    }
    merged.setSorted(true);
    return merged;
}
