#include "sqliteengine.h"

#include "connectionhandle.h"
#include "keywordsearch.h"
#include "namereader.h"
#include "parallelread.h"
#include "searchindex.h"
#include "storeerror.h"
#include "winfuncolumns.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <algorithm>
#include <iterator>
#include <sys/stat.h>

namespace {

// Long enough to ride out another program's short write, short enough that
// the user hears of a lock that does not go away.
constexpr int BusyTimeoutMs = 5000;

QSqlDatabase &openFile(ConnectionHandle &handle, const QString &path, const char *mode)
{
    QSqlDatabase &db = handle.add(QStringLiteral("QSQLITE"));
    // A URI keeps "#", "%" and "?" in a path from being read as URI syntax,
    // and mode=rw keeps a missing file from being created empty.
    db.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) +
                       QStringLiteral("?mode=") + QLatin1String(mode));
    db.setConnectOptions(
        QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
    if (!db.open()) {
        const StoreError error = StoreError::from(db.lastError());
        handle.remove();
        throw error;
    }
    return db;
}

void exec(QSqlDatabase &db, const QString &sql)
{
    Statement{sql, {}}.run(db);
}

QString columnDefinition(const WinfunColumn &column)
{
    static const QHash<WinfunColumn::Kind, QString> types = {
        {WinfunColumn::Kind::Text, QStringLiteral("TEXT")},
        {WinfunColumn::Kind::Integer, QStringLiteral("INTEGER")},
        {WinfunColumn::Kind::YesNo, QStringLiteral("TEXT")},
        {WinfunColumn::Kind::Boolean, QStringLiteral("BOOLEAN")},
    };
    QString text =
        QLatin1Char('"') + column.name + QStringLiteral("\" ") + types.value(column.kind);
    if (column.foldsCase)
        text += QStringLiteral(" COLLATE NOCASE");
    if (!column.defaultValue.isNull()) {
        const QVariant value = column.defaultValue;
        text += QStringLiteral(" DEFAULT ") + (value.typeId() == QMetaType::Bool
                                                   ? QString::number(value.toBool() ? 1 : 0)
                                                   : value.toString());
    }
    return text;
}

qint64 firstNumber(QSqlQuery query)
{
    if (!query.next())
        throw StoreError::from(query.lastError());
    return query.value(0).toLongLong();
}

qint64 largestKey(QSqlDatabase &db)
{
    return firstNumber(Statement{QStringLiteral("SELECT max(rowid) FROM winfun"), {}}.run(db));
}

// What the index finds is judged on the first few thousand keys: how many
// of them the query finds. A thirty-second of the table's keys, at least
// 1,024 and at most 4,096: a search takes several samples, and on a small
// table a sample of 4,096 keys would read an eighth of each list.
qint64 sampleKeys(qint64 largest)
{
    return std::clamp(largest / 32, qint64(1024), qint64(4096));
}

qint64 sampleCount(QSqlDatabase &db, const KeywordSearch::IndexQuery &query, qint64 largest,
                   std::optional<qint64> limit = std::nullopt)
{
    return firstNumber(KeywordSearch::indexSample(query, sampleKeys(largest), limit).run(db));
}

// About how many rows of the table a count on the sample stands for.
qint64 rowsOfSample(qint64 sampled, qint64 largest)
{
    return largest / sampleKeys(largest) * sampled;
}

// About how many rows the index finds for the query.
qint64 estimatedRows(QSqlDatabase &db, const KeywordSearch::IndexQuery &query, qint64 largest)
{
    return rowsOfSample(sampleCount(db, query, largest), largest);
}

// The terms with how many of the first few thousand keys each finds in the
// index's table, the rarest first; with enough, only up to the first term
// that finds no more keys than that.
SqliteEngine::SampledTerms sampledTerms(QSqlDatabase &db, const QString &table,
                                        const QStringList &terms, qint64 largest,
                                        std::optional<qint64> enough = std::nullopt)
{
    SqliteEngine::SampledTerms sampled;
    for (const QString &term : terms) {
        sampled.emplace_back(sampleCount(db, {table, term}, largest), term);
        if (enough && sampled.back().first <= *enough)
            break;
    }
    std::stable_sort(sampled.begin(), sampled.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    return sampled;
}

QStringList termsOf(const SqliteEngine::SampledTerms &sampled)
{
    QStringList result;
    for (const auto &[count, term] : sampled)
        result.append(term);
    return result;
}

// A candidate row checked costs about as much as this many keys of an
// index list read. A term found in fewer keys of the sample than FewKeys
// costs little to read whatever it spares, and the sample tells too little
// of what it spares.
constexpr qint64 CheckedRowInKeys = 64;
constexpr qint64 FewKeys = 16;

// The query for candidates of the keyword's terms (sampled, the rarest
// first) asked together, so that finding the candidates and checking them
// costs the least, judged on the sample: FTS5 reads every term's list to the
// end, however few rows the others leave (the seven lists of "Win32 API"
// 1.2 ms at 30,000 rows for 7 candidates, its rarest alone 0.05 ms for 10),
// and a term more pays only by the candidates it spares. Of the candidates,
// as many as held (on the same sample) need no check. The rare terms are
// taken; then a term more, the rarest first, while it could still pay for
// itself.
KeywordSearch::IndexQuery cheapestCandidates(QSqlDatabase &db, KeywordSearch::IndexQuery query,
                                             const SqliteEngine::SampledTerms &sampled,
                                             qint64 largest, qint64 held = 0)
{
    QStringList terms;
    qint64 read = 0;
    std::size_t next = 0;
    for (; next < sampled.size() && (next == 0 || sampled[next].first < FewKeys); ++next) {
        terms.append(sampled[next].second);
        read += sampled[next].first;
    }
    if (next == sampled.size())
        return query;
    const auto cost = [&](qint64 read, qint64 candidates) {
        return read + CheckedRowInKeys * std::max<qint64>(0, candidates - held);
    };
    qint64 candidates =
        terms.size() == 1 ? read
                          : sampleCount(db, {query.table, KeywordSearch::matchAll(terms)}, largest);
    qint64 cheapest = cost(read, candidates);
    qsizetype chosen = terms.size();
    for (; next < sampled.size() && sampled[next].first < cost(0, candidates); ++next) {
        terms.append(sampled[next].second);
        read += sampled[next].first;
        candidates = sampleCount(db, {query.table, KeywordSearch::matchAll(terms)}, largest);
        if (cost(read, candidates) < cheapest) {
            cheapest = cost(read, candidates);
            chosen = terms.size();
        }
    }
    query.match = KeywordSearch::matchAll(terms.mid(0, chosen));
    return query;
}

// Whether the index, asked for the keyword, finds less than a third of the
// table. When it finds more, reading the rows it finds one by one costs as
// much as the scan or more, so the search scans instead.
bool indexNarrows(QSqlDatabase &db, const KeywordSearch::IndexQuery &query,
                  const QStringList &rarest, qint64 largest)
{
    const qint64 limit = largest / 3;
    if (limit <= 0 || rarest.isEmpty())
        return false;
    // Counting stops at the limit, so a term found everywhere costs a third
    // of its list. One rare term is enough and is cheap to find, the
    // rarest counted first.
    const auto found = [&](const QString &match) {
        return firstNumber(KeywordSearch::indexCount({query.table, match}, limit).run(db));
    };
    for (qsizetype i = 0; i < rarest.size() && i < 2; ++i) {
        if (found(rarest.at(i)) < limit)
            return true;
    }
    return rarest.size() > 2 && found(query.match) < limit;
}

// The list is read with a cache of a few pages: the read passes over each
// page of the name index once, and a full cache of them would only be a
// second copy of the names (on a small table, as much memory as the list).
class FewCachedPages
{
public:
    explicit FewCachedPages(QSqlDatabase &db)
        : m_db(db), m_pages(firstNumber(Statement{QStringLiteral("PRAGMA cache_size"), {}}.run(db)))
    {
        exec(m_db, QStringLiteral("PRAGMA cache_size = 16"));
    }
    ~FewCachedPages()
    {
        try {
            exec(m_db, QStringLiteral("PRAGMA cache_size = %1").arg(m_pages));
        } catch (const StoreError &) {
            // The smaller cache stays; nothing but speed depends on it.
        }
    }

private:
    QSqlDatabase &m_db;
    qint64 m_pages;
};

// From this many rows to check on, the other connections check them in
// parts, more parts than connections, so that none waits long for the last.
constexpr qsizetype InParts = 8192;

// From this many rows on, a list of the index is read in ranges of keys on
// the other connections, a range for each this many: each range reads part
// of the list again, worth it only for a long list.
constexpr qint64 RowsPerRange = 65536;

// From this many rows of a prefix's own piece on, and where it is in a
// quarter of the rows or more, its parts are read apart even on one
// connection (see partKeys). At 30,000 rows, 17,000 rows of the own piece
// took 2.4 ms as a prefix and 1.2 ms apart, 1,300 rows 0.26 ms as a prefix
// and 0.85 ms apart; at a million, an own piece of 8,500 rows among the
// prefix's 44,000 gained nothing.
constexpr qint64 SplitRows = 8192;

std::size_t partsOfRead()
{
    return 4 * std::size_t(ParallelRead::threads());
}

// The keys a statement finds, in order.
QList<qint64> sortedKeys(NameReader reader, const Statement &statement)
{
    QList<qint64> keys = reader.readKeys(statement);
    // The indexes give their keys in order already.
    if (!std::is_sorted(keys.cbegin(), keys.cend()))
        std::sort(keys.begin(), keys.end());
    return keys;
}

// The keys of the parts of a read, one after the other.
QList<qint64> joined(const std::vector<QList<qint64>> &parts)
{
    QList<qint64> keys;
    for (const QList<qint64> &part : parts)
        keys.append(part);
    return keys;
}

// The keys of the parts of a read that may find the same rows, in order and
// each once: marked in a bitmap of the keys up to the largest, unless some
// lie outside it or they are too sparse for one.
QList<qint64> unionOf(const std::vector<QList<qint64>> &parts, qint64 largest)
{
    qsizetype count = 0;
    bool inBitmap = largest >= 0;
    for (const QList<qint64> &part : parts) {
        count += part.size();
        inBitmap = inBitmap && std::all_of(part.cbegin(), part.cend(),
                                           [&](qint64 key) { return key >= 0 && key <= largest; });
    }
    if (!inBitmap || largest / 64 > count) {
        QList<qint64> keys = joined(parts);
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        return keys;
    }
    std::vector<quint64> bits(std::size_t(largest / 64 + 1));
    for (const QList<qint64> &part : parts) {
        for (const qint64 key : part)
            bits[std::size_t(key / 64)] |= quint64(1) << (key % 64);
    }
    QList<qint64> keys;
    keys.reserve(count);
    for (std::size_t word = 0; word < bits.size(); ++word) {
        for (quint64 set = bits[word]; set; set &= set - 1)
            keys.append(qint64(word * 64 + std::size_t(__builtin_ctzll(set))));
    }
    return keys;
}

// Range i of parts of the keys up to the largest: the first from the
// smallest key, the last up to the largest and beyond.
KeywordSearch::KeyRange keyRange(std::size_t i, std::size_t parts, qint64 largest)
{
    const auto bound = [&](std::size_t at) -> std::optional<qint64> {
        if (at == 0 || at == parts)
            return std::nullopt;
        return largest / qint64(parts) * qint64(at);
    };
    return {bound(i), bound(i + 1)};
}

// The keys in both sorted lists, and those of the first not in the second.
QList<qint64> common(const QList<qint64> &a, const QList<qint64> &b)
{
    QList<qint64> result;
    result.reserve(std::min(a.size(), b.size()));
    std::set_intersection(a.cbegin(), a.cend(), b.cbegin(), b.cend(), std::back_inserter(result));
    return result;
}

QList<qint64> without(const QList<qint64> &a, const QList<qint64> &b)
{
    QList<qint64> result;
    std::set_difference(a.cbegin(), a.cend(), b.cbegin(), b.cend(), std::back_inserter(result));
    return result;
}

} // namespace

SqliteEngine::SqliteEngine(const QString &path)
    : m_path(path), m_parallel(path, [this] { return m_opened && identityOfPath() == m_opened; })
{
}

std::optional<SqliteEngine::FileIdentity> SqliteEngine::identityOfPath() const
{
    struct stat info = {};
    if (stat(QFile::encodeName(m_path).constData(), &info) != 0)
        return std::nullopt;
    return FileIdentity{quint64(info.st_dev), quint64(info.st_ino)};
}

void SqliteEngine::open(ConnectionHandle &handle)
{
    m_searchIndex.reset();
    m_words.reset();
    m_parallel.close();
    QSqlDatabase &db = openFile(handle, m_path, "rw");
    m_tokenizer = SearchIndex::registerTokenizer(db);
    m_opened = identityOfPath();
    // A file that is not a database opens without complaint and fails only at
    // its first statement, so ask it something now.
    try {
        exec(db, QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (const StoreError &) {
        handle.remove();
        throw;
    }
    // The rows a search checks and the index's lists come through this
    // cache; SQLite's 2 MB keep too few of them to be found there again (at
    // 30,000 rows Get%Text checks 1,526 rows: 2.6 ms with 2 MB, each page
    // read from the file again, 1.5 ms with 16 MB). Pages are taken only as
    // they are read, and the list of names is read past it (FewCachedPages).
    exec(db, QStringLiteral("PRAGMA cache_size = -16384"));
}

void SqliteEngine::beforeStatement(QSqlDatabase &db)
{
    // Another program may have removed the file or put another in its place
    // (an import with --replace does). The connection still reads the old
    // file, which no one will see again, and SQLite refuses to write to it
    // with "attempt to write a readonly database"; the user hears what
    // happened instead, before anything is asked or written.
    if (identityOfPath() != m_opened)
        throw StoreError(QStringLiteral("数据库文件 %1 已被替换或删除，本次操作未执行。"
                                        "请先把尚未保存的内容复制出来，再关闭并重新启动本程序，"
                                        "以打开现在的数据库文件")
                             .arg(QDir::toNativeSeparators(m_path)));
    // Another program may have changed the tables since our last statement.
    // SQLite notices only when a statement runs, and then prepares it anew
    // with other columns, which Qt's driver does not expect: it copies the
    // row with the column count of the first preparation, past the end of
    // its buffer. A statement that reads the schema brings it up to date
    // before the caller's statement is prepared.
    // Its failure (a lock that did not go) is the caller's failure: waiting
    // again for the caller's statement would double the wait.
    exec(db, QStringLiteral("SELECT 1 FROM sqlite_master LIMIT 1"));
}

NameList SqliteEngine::readNames(QSqlDatabase &db, const Statement &statement)
{
    return NameReader(db).read(statement);
}

NameList SqliteEngine::listAllNames(QSqlDatabase &db)
{
    // A table without row keys (WITHOUT ROWID, made by another program) is
    // listed the plain way.
    try {
        readCatalogue(db);
        return m_catalogue.names();
    } catch (const StoreError &) {
        return StorageEngine::listAllNames(db);
    }
}

void SqliteEngine::readCatalogue(QSqlDatabase &db)
{
    const FewCachedPages cache(db);
    m_catalogue.read(db, &m_parallel);
}

SearchIndex::Words SqliteEngine::wordIndex(QSqlDatabase &db)
{
    if (!m_words)
        m_words = m_tokenizer ? SearchIndex::findWords(db) : SearchIndex::Words::None;
    return *m_words;
}

SearchIndex::Kind SqliteEngine::searchIndex(QSqlDatabase &db)
{
    if (!m_searchIndex)
        m_searchIndex = m_tokenizer ? SearchIndex::find(db) : SearchIndex::Kind::None;
    return *m_searchIndex;
}

SqliteEngine::KeyStatements
SqliteEngine::keywordStatements(QSqlDatabase &db, const QString &keyword, QList<Statement> found,
                                qint64 largest, const std::optional<SampledTerms> &sampled)
{
    const SearchIndex::Kind index = searchIndex(db);
    const KeywordSearch search({keyword, std::nullopt, std::nullopt});
    const auto query = search.indexQuery(index);
    if (query && query->exact) {
        found.prepend(KeywordSearch::indexKeys(*query));
        return {.found = std::move(found), .parts = KeywordSearch::IndexParts{*query}};
    }
    if (query) {
        std::optional<SampledTerms> own;
        const SampledTerms &terms =
            sampled ? *sampled
                    : own.emplace(sampledTerms(db, query->table,
                                               KeywordSearch::terms(index, keyword), largest));
        if (indexNarrows(db, *query, termsOf(terms), largest))
            return {.found = std::move(found),
                    .checked =
                        CheckedSearch{cheapestCandidates(db, *query, terms, largest), search}};
    }
    found.prepend(search.statement(QStringLiteral("rowid")));
    return {.found = std::move(found)};
}

NameList SqliteEngine::searchNames(QSqlDatabase &db, const SearchFilter &filter)
{
    // In one transaction, so that no other program's change comes in
    // between the index catching up, the list of names and the search.
    // Whatever goes wrong on the way through the index and the list (a file
    // that is only readable, a lock that does not go, a table without row
    // keys) leaves the search to the plain statement, whose failure, if it
    // fails too, is the search's.
    exec(db, QStringLiteral("SAVEPOINT search"));
    try {
        NameList names;
        try {
            names = searchByKeys(db, filter);
        } catch (const StoreError &) {
            exec(db, QStringLiteral("ROLLBACK TO search"));
            names = readNames(db, KeywordSearch(filter).statement());
        }
        exec(db, QStringLiteral("RELEASE search"));
        return names;
    } catch (...) {
        exec(db, QStringLiteral("ROLLBACK TO search"));
        exec(db, QStringLiteral("RELEASE search"));
        throw;
    }
}

NameList SqliteEngine::searchByKeys(QSqlDatabase &db, const SearchFilter &filter)
{
    const SearchIndex::Kind kind = searchIndex(db);
    // The indexes first take the rows changed since they were last asked,
    // each family from its own notes; whether there are any is asked once.
    QStringList noted;
    if (SearchIndex::hasNgrams(kind))
        noted.append(QStringLiteral("EXISTS (SELECT 1 FROM %1)").arg(SearchIndex::logTable(kind)));
    const SearchIndex::Words words = wordIndex(db);
    if (words != SearchIndex::Words::None)
        noted.append(
            QStringLiteral("EXISTS (SELECT 1 FROM %1)").arg(SearchIndex::wordLogTable(words)));
    if (!noted.isEmpty()) {
        QSqlQuery query =
            Statement{QStringLiteral("SELECT ") + noted.join(QLatin1Char(',')), {}}.run(db);
        if (!query.next())
            throw StoreError::from(query.lastError());
        int column = 0;
        if (SearchIndex::hasNgrams(kind) && query.value(column++).toBool())
            SearchIndex::catchUp(db, kind);
        if (words != SearchIndex::Words::None && query.value(column).toBool())
            SearchIndex::catchUpWords(db, words);
    }
    // The names are those of the list of all names, read again only when
    // another program has written since.
    if (!m_catalogue.isCurrent(db))
        readCatalogue(db);
    NameReader reader(db);
    const KeyStatements statements = keyStatements(db, filter);
    const auto sorted = [&](const Statement &statement) { return sortedKeys(reader, statement); };
    QList<qint64> except;
    if (statements.except)
        except = sorted(*statements.except);
    if (statements.exceptChecked && !except.isEmpty())
        except = without(except, checkedAmong(db, *statements.exceptChecked, except));
    if (statements.found.isEmpty() && !statements.words && !statements.checked)
        return m_catalogue.namesBut(db, except);
    QList<qint64> keys;
    qsizetype next = 0;
    if (statements.words) {
        keys = wordKeys(db, *statements.words, statements.largest);
    } else if (statements.checked) {
        keys = checkedCandidates(db, *statements.checked, statements.found, statements.largest);
        next = statements.found.size();
    } else if (statements.parts) {
        keys = partKeys(db, *statements.parts, statements.found.first(), statements.largest);
        next = 1;
    } else {
        keys = statements.found.size() == 1 && except.isEmpty()
                   ? reader.readKeys(statements.found.first())
                   : sorted(statements.found.first());
        next = 1;
    }
    for (qsizetype i = next; i < statements.found.size(); ++i)
        keys = common(keys, sorted(statements.found.at(i)));
    if (!except.isEmpty())
        keys = without(keys, except);
    return m_catalogue.namesOf(db, keys);
}

QList<qint64> SqliteEngine::checkedAmong(QSqlDatabase &db, const KeywordSearch &search,
                                         const QList<qint64> &keys)
{
    if (keys.isEmpty())
        return {};
    // Many rows to check are checked in parts on the other connections (see
    // ParallelRead); else, or when the parts cannot be read so, here.
    const std::size_t parts = partsOfRead();
    std::vector<QList<qint64>> checked(parts);
    const auto part = [&](std::size_t i) {
        const qsizetype from = keys.size() * qsizetype(i) / qsizetype(parts);
        return keys.mid(from, keys.size() * qsizetype(i + 1) / qsizetype(parts) - from);
    };
    if (keys.size() >= InParts &&
        m_parallel.run(db, parts, [&](std::size_t i, sqlite3 *connection) {
            checked[i] = sortedKeys(NameReader(connection), search.among(part(i)));
        })) {
        return joined(checked);
    }
    return sortedKeys(NameReader(db), search.among(keys));
}

QList<qint64> SqliteEngine::checkedCandidates(QSqlDatabase &db, const CheckedSearch &search,
                                              const QList<Statement> &found, qint64 largest)
{
    // The filter's rows narrow the candidates before any is checked.
    std::optional<QList<qint64>> filter;
    for (const Statement &statement : found) {
        const QList<qint64> keys = sortedKeys(NameReader(db), statement);
        filter = filter ? common(*filter, keys) : keys;
    }
    const auto narrowed = [&](const QList<qint64> &candidates) {
        return filter ? common(candidates, *filter) : candidates;
    };
    // Where the index finds many, its lists are read in ranges of keys too,
    // each range's candidates checked on the connection that read them.
    if (estimatedRows(db, search.index, largest) >= InParts) {
        const std::size_t parts = partsOfRead();
        std::vector<QList<qint64>> checked(parts);
        if (m_parallel.run(db, parts, [&](std::size_t i, sqlite3 *connection) {
                NameReader reader(connection);
                const QList<qint64> candidates = narrowed(sortedKeys(
                    reader, KeywordSearch::indexKeys(search.index, keyRange(i, parts, largest))));
                if (!candidates.isEmpty())
                    checked[i] = sortedKeys(reader, search.check.among(candidates));
            }))
            return joined(checked);
    }
    return checkedAmong(
        db, search.check,
        narrowed(sortedKeys(NameReader(db), KeywordSearch::indexKeys(search.index))));
}

QList<qint64> SqliteEngine::wordKeys(QSqlDatabase &db, const WordSearch &search, qint64 largest)
{
    // The candidates that hold the word are found; the others are checked.
    const auto found = [](const QList<qint64> &words, const QList<qint64> &candidates,
                          const auto &check) {
        QList<qint64> held = common(candidates, words);
        const QList<qint64> rest = without(candidates, words);
        if (rest.isEmpty())
            return held;
        const QList<qint64> checked = check(rest);
        QList<qint64> keys;
        keys.reserve(held.size() + checked.size());
        std::set_union(held.cbegin(), held.cend(), checked.cbegin(), checked.cend(),
                       std::back_inserter(keys));
        return keys;
    };
    // Where the word is in many rows, both lists are read in ranges of
    // keys on the other connections, each range's rest checked there.
    const qint64 rows = search.wordRows;
    if (rows >= RowsPerRange) {
        const std::size_t ranges =
            std::size_t(std::min(rows / RowsPerRange, qint64(partsOfRead())));
        std::vector<QList<qint64>> keys(ranges);
        if (m_parallel.run(db, ranges, [&](std::size_t i, sqlite3 *connection) {
                NameReader reader(connection);
                const KeywordSearch::KeyRange range = keyRange(i, ranges, largest);
                keys[i] = found(
                    sortedKeys(reader, KeywordSearch::indexKeys(search.words, range)),
                    sortedKeys(reader, KeywordSearch::indexKeys(search.candidates, range)),
                    [&](const QList<qint64> &rest) {
                        return rest.isEmpty() ? rest : sortedKeys(reader, search.check.among(rest));
                    });
            }))
            return joined(keys);
    }
    NameReader reader(db);
    return found(sortedKeys(reader, KeywordSearch::indexKeys(search.words)),
                 sortedKeys(reader, KeywordSearch::indexKeys(search.candidates)),
                 [&](const QList<qint64> &rest) { return checkedAmong(db, search.check, rest); });
}

QList<qint64> SqliteEngine::partKeys(QSqlDatabase &db, const KeywordSearch::IndexParts &parts,
                                     const Statement &whole, qint64 largest)
{
    // Where the ranged part finds many rows, the parts are read on the
    // other connections, the ranged part's long list in ranges of keys.
    const qint64 rows = largest >= RowsPerRange || (!parts.others.isEmpty() && largest >= SplitRows)
                            ? estimatedRows(db, parts.ranged, largest)
                            : 0;
    // Part i of a read whose ranged part is in that many ranges of keys.
    const auto part = [&](std::size_t i, std::size_t ranges) {
        return i < ranges ? KeywordSearch::indexKeys(parts.ranged, keyRange(i, ranges, largest))
                          : KeywordSearch::indexKeys(parts.others.at(qsizetype(i - ranges)));
    };
    const auto keysOf = [&](const std::vector<QList<qint64>> &found) {
        return parts.others.isEmpty() ? joined(found) : unionOf(found, largest);
    };
    if (rows >= RowsPerRange) {
        const std::size_t ranges =
            std::size_t(std::min(rows / RowsPerRange, qint64(partsOfRead())));
        std::vector<QList<qint64>> found(ranges + std::size_t(parts.others.size()));
        if (m_parallel.run(db, found.size(), [&](std::size_t i, sqlite3 *connection) {
                found[i] = sortedKeys(NameReader(connection), part(i, ranges));
            }))
            return keysOf(found);
    }
    // Where the whole asks FTS5 for a prefix whose own piece is in many rows,
    // the own piece and the longer ones are read here apart: FTS5 merges the
    // lists of all the pieces a prefix begins, copying the merged list again
    // at each step, and the own piece's long list dominates (at 30,000 rows
    // "handle"* 2.5 ms; its own piece 0.26 ms, the longer ones 0.12 ms).
    // Only where the own piece holds many of the rows: apart, the longer
    // pieces cost a read of the index's list of pieces of their own.
    if (!parts.others.isEmpty() && rows >= SplitRows && rows >= largest / 4)
        return keysOf({sortedKeys(NameReader(db), part(0, 1)), longerPieces(db, parts.piece)});
    return sortedKeys(NameReader(db), whole);
}

QList<qint64> SqliteEngine::longerPieces(QSqlDatabase &db, const QString &piece)
{
    // A row once for each of its pieces, which the union of the parts
    // takes once. One read of the list where asking FTS5 for the pieces
    // that go on with each next byte costs a look each (37 at 12 µs at
    // 30,000 rows, against 0.12 ms for the one read). Beside the list of
    // pieces wordQuery asks (there the pieces alone, whose first is found
    // sooner: at 30,000 rows HWND 0.36 ms, 0.45 ms through this one), and
    // like it made by the connection's first such search.
    exec(db, QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS temp.winfun_pieces_rows"
                            " USING fts5vocab(main, winfun_pieces, instance)"));
    return sortedKeys(NameReader(db),
                      Statement{QStringLiteral("SELECT doc FROM temp.winfun_pieces_rows"
                                               " WHERE term >= :piece || '0'"
                                               " AND term <= :piece || '~'"),
                                {{QStringLiteral(":piece"), piece}}});
}

std::optional<KeywordSearch::IndexQuery>
SqliteEngine::fewerAbsent(QSqlDatabase &db, const SearchFilter &filter, qint64 largest)
{
    const KeywordSearch search(filter);
    auto absent = search.absentQuery(searchIndex(db));
    if (!absent)
        return std::nullopt;
    // The rows that lack every letter and digit are a superset already,
    // each row checked, and so are those that lack any two: FTS5 reads each
    // term's long list to the end (1.2 ms for all at 30,000 rows, 33 ms at a
    // million). Few rows lack both "e" and "a", the commonest letters of
    // English and of the functions' names, and they are found at once.
    // Where the first few thousand keys show more, on a large file the two
    // terms that find the fewest, found by a sample of each (4 ms at a
    // million rows).
    // A count below its limit is the whole count, kept for the comparison
    // below.
    std::optional<qint64> lacking;
    if (!absent->exact) {
        const KeywordSearch::IndexQuery commonest{
            absent->table, KeywordSearch::matchAll(KeywordSearch::absentTerms("ea")), false};
        const qint64 few = sampleKeys(largest) / 256;
        if (const qint64 count = sampleCount(db, commonest, largest, few); count < few) {
            absent->match = commonest.match;
            lacking = count;
        } else if (largest >= RowsPerRange) {
            absent->match = KeywordSearch::matchAll(
                termsOf(sampledTerms(db, absent->table, KeywordSearch::absentTerms(), largest))
                    .mid(0, 2));
        }
    }
    // Which of the two finds fewer, judged on the first few thousand keys:
    // both give the same result, one of them sooner. The keyword's own rows
    // are counted only until they outnumber the others: for a common
    // letter, most of the sample.
    const auto found = search.indexQuery(*m_searchIndex);
    if (!found)
        return absent;
    if (!lacking)
        lacking = sampleCount(db, *absent, largest);
    if (*lacking < sampleCount(db, *found, largest, *lacking + 1))
        return absent;
    return std::nullopt;
}

std::optional<KeywordSearch::IndexQuery> SqliteEngine::wordQuery(QSqlDatabase &db,
                                                                 const QString &keyword)
{
    const SearchIndex::Words words = wordIndex(db);
    auto query = KeywordSearch({keyword, std::nullopt, std::nullopt}).wordQuery(words);
    if (!query || words != SearchIndex::Words::Pieces)
        return query;
    // The index's own list of its pieces, in their order: whether one
    // begins with the keyword and goes on, with a character that is at
    // least '0' and at most 'z', as every character of a piece is. Made by
    // the connection's first such search, and asked for at each, as a
    // rollback of the search takes it away again.
    exec(db, QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS temp.winfun_pieces_terms"
                            " USING fts5vocab(main, winfun_pieces, row)"));
    QSqlQuery longer = Statement{QStringLiteral("SELECT 1 FROM temp.winfun_pieces_terms"
                                                " WHERE term >= :piece || '0'"
                                                " AND term <= :piece || '~' LIMIT 1"),
                                 {{QStringLiteral(":piece"), keyword.toLower()}}}
                           .run(db);
    if (!longer.next()) {
        if (longer.lastError().isValid())
            throw StoreError::from(longer.lastError());
        query->match.chop(1);
    }
    return query;
}

std::optional<SqliteEngine::WordSearch>
SqliteEngine::wordSearch(QSqlDatabase &db, const QString &keyword,
                         const std::optional<KeywordSearch::IndexQuery> &words, qint64 largest,
                         std::optional<SampledTerms> *sampled)
{
    const KeywordSearch search({keyword, std::nullopt, std::nullopt});
    auto candidates = search.indexQuery(searchIndex(db));
    if (!words || words->exact || !candidates || candidates->exact)
        return std::nullopt;
    // Worth it when most of the rows found hold the keyword as a word, the
    // others checked one by one: judged on the first few thousand keys.
    // A keyword no row holds as a word costs one look.
    const qint64 asWord = sampleCount(db, *words, largest);
    if (asWord == 0)
        return std::nullopt;
    // Any of the keyword's terms finds all its rows; the candidates that
    // hold the word need no check. A term that finds on the sample no row
    // but those holding the word is as narrow as candidates get there: the
    // terms after it go unsampled, and it is the candidates. Else all of
    // them together find no more rows than the rarest alone, so where it
    // finds few enough they need no sample of their own.
    const qint64 wordRows = rowsOfSample(asWord, largest);
    const SampledTerms &terms = sampled->emplace(sampledTerms(
        db, candidates->table, KeywordSearch::terms(searchIndex(db), keyword), largest, asWord));
    if (!terms.empty() && terms.front().first <= asWord) {
        candidates->match = terms.front().second;
        return WordSearch{*words, *candidates, search, wordRows};
    }
    const bool fewCandidates = !terms.empty() && terms.front().first <= 2 * asWord;
    if (!fewCandidates && 2 * asWord < sampleCount(db, *candidates, largest, 2 * asWord + 1))
        return std::nullopt;
    return WordSearch{*words, cheapestCandidates(db, *candidates, terms, largest, asWord), search,
                      wordRows};
}

SqliteEngine::KeyStatements SqliteEngine::keyStatements(QSqlDatabase &db,
                                                        const SearchFilter &filter)
{
    const qint64 largest = largestKey(db);
    KeyStatements statements = plannedStatements(db, filter, largest);
    statements.largest = largest;
    return statements;
}

SqliteEngine::KeyStatements
SqliteEngine::plannedStatements(QSqlDatabase &db, const SearchFilter &filter, qint64 largest)
{
    const QString rowid = QStringLiteral("rowid");
    if (filter.keyword.isEmpty())
        return {.found = {KeywordSearch(filter).statement(rowid)}};
    const SearchFilter keywordAlone{filter.keyword, std::nullopt, std::nullopt};
    const SearchFilter filterAlone{QString(), filter.library, filter.category};
    // The rows the absent-letter index finds, those that lack the keyword
    // or, where it tells only of rows that may, those checked too.
    const auto allBut = [&](const KeywordSearch::IndexQuery &absent, QList<Statement> found) {
        KeyStatements statements{.found = std::move(found),
                                 .except = KeywordSearch::indexKeys(absent)};
        if (!absent.exact)
            statements.exceptChecked.emplace(keywordAlone);
        return statements;
    };
    // A filter that leaves few rows is the quickest way to them, through its
    // index, and the keyword is checked on each. One that leaves many is
    // met with the keyword's own rows, each found the quickest way.
    QList<Statement> filterRows;
    if (filter.library || filter.category) {
        Statement count = KeywordSearch(filterAlone).statement(QStringLiteral("1"));
        const qint64 limit = largest / 20;
        count.sql = QStringLiteral("SELECT count(*) FROM (%1 LIMIT %2)").arg(count.sql).arg(limit);
        if (firstNumber(count.run(db)) < limit)
            return {.found = {KeywordSearch(filter).statement(rowid)}};
        filterRows = {KeywordSearch(filterAlone).statement(rowid)};
    }
    if (const auto absent = fewerAbsent(db, keywordAlone, largest))
        return allBut(*absent, filterRows);
    const auto words = wordQuery(db, filter.keyword);
    if (words && words->exact) {
        KeyStatements statements{.found = QList<Statement>{KeywordSearch::indexKeys(*words)} +
                                          filterRows};
        // A prefix, as wordQuery left it, may be read in parts.
        if (words->match.endsWith(QLatin1Char('*')))
            statements.parts = KeywordSearch(keywordAlone).pieceParts();
        else
            statements.parts = KeywordSearch::IndexParts{*words};
        return statements;
    }
    std::optional<SampledTerms> sampled;
    if (auto search = wordSearch(db, filter.keyword, words, largest, &sampled))
        return {.found = filterRows, .words = std::move(search)};
    return keywordStatements(db, filter.keyword, filterRows, largest, sampled);
}

Statement SqliteEngine::allNames() const
{
    // Answered from the index on name, in its order.
    return {QStringLiteral("SELECT name FROM winfun"), {}};
}

Statement SqliteEngine::bookmarkedNames() const
{
    // The words of the partial index winfun_bookmarked, so that it answers.
    return {QStringLiteral("SELECT name FROM winfun WHERE sign=1"), {}};
}

Statement SqliteEngine::entriesNamed(const QString &name) const
{
    return {QStringLiteral("SELECT * FROM winfun WHERE name=:name"),
            {{QStringLiteral(":name"), name}}};
}

Statement SqliteEngine::allEntries() const
{
    return {QStringLiteral("SELECT * FROM winfun ORDER BY id"), {}};
}

Statement SqliteEngine::noEntry() const
{
    return {QStringLiteral("SELECT * FROM winfun WHERE 0"), {}};
}

Statement SqliteEngine::setBookmark(const QVariant &key, const QString &name) const
{
    // The name too: the key of a row that another program removed may have
    // been given to a new row meanwhile.
    return {QStringLiteral("UPDATE winfun SET sign=1 WHERE id=:key AND name IS :name"),
            {{QStringLiteral(":key"), key}, {QStringLiteral(":name"), name}}};
}

Statement SqliteEngine::clearBookmark(const QString &name) const
{
    return {QStringLiteral("UPDATE winfun SET sign=0 WHERE name=:name"),
            {{QStringLiteral(":name"), name}}};
}

QString SqliteEngine::sameValue(const QString &column, const QString &placeholder) const
{
    return QStringLiteral("\"%1\" IS %2").arg(column, placeholder);
}

void SqliteEngine::createNew(ConnectionHandle &handle, const QString &path)
{
    if (QFileInfo::exists(path))
        throw StoreError(QStringLiteral("文件已存在: %1").arg(path));
    QSqlDatabase &db = openFile(handle, path, "rwc");
    if (!SearchIndex::registerTokenizer(db))
        throw StoreError(QStringLiteral("SQLite 缺少 FTS5"));
    createSchema(db);
}

void SqliteEngine::createSchema(QSqlDatabase &db)
{
    // The integer key keeps each row's identity stable, so the row being
    // edited is the row written back.
    QStringList columns = {QStringLiteral("id INTEGER PRIMARY KEY")};
    for (const WinfunColumn &column : WinfunColumns::all())
        columns.append(columnDefinition(column));
    exec(db, QStringLiteral("CREATE TABLE winfun (%1)").arg(columns.join(QStringLiteral(", "))));
    exec(db, QStringLiteral("CREATE INDEX winfun_name ON winfun(name)"));
    // The bookmarked names at start-up come from this small index instead of
    // a scan of the whole table.
    exec(db, QStringLiteral("CREATE INDEX winfun_bookmarked ON winfun(name) WHERE sign=1"));
    // Library and category filters read their rows from these instead of
    // the table.
    exec(db, QStringLiteral("CREATE INDEX winfun_filter ON winfun(libsclass, class)"));
    exec(db, QStringLiteral("CREATE INDEX winfun_category ON winfun(class)"));
    for (const QString &sql : SearchIndex::schema())
        exec(db, sql);
}
