#include "keywordsearch.h"

#include "absentcharacters.h"
#include "keyblob.h"
#include "piecetokenizer.h"
#include "wordtokenizer.h"

#include <QSet>

#include <charconv>
#include <iterator>
#include <string_view>

namespace {

// The keyword's runs of characters (code points, as LIKE and the tokenizers
// count them) between the wildcards, each character as its text. None when
// the keyword holds a NUL, which would end the LIKE pattern early, or a lone
// surrogate, which the two read differently: the scan judges those.
std::optional<QList<QStringList>> runsOf(const QString &keyword, bool *wildcards)
{
    QList<QStringList> runs(1);
    *wildcards = false;
    for (qsizetype i = 0; i < keyword.size(); ++i) {
        const QChar c = keyword.at(i);
        if (c == QLatin1Char('%') || c == QLatin1Char('_')) {
            *wildcards = true;
            runs.append(QStringList());
        } else if (c.isHighSurrogate() && i + 1 < keyword.size() &&
                   keyword.at(i + 1).isLowSurrogate()) {
            runs.last().append(keyword.mid(i, 2));
            ++i;
        } else if (c.isSurrogate() || c.isNull()) {
            return std::nullopt;
        } else {
            runs.last().append(QString(c));
        }
    }
    runs.removeIf([](const QStringList &run) { return run.isEmpty(); });
    return runs;
}

// An FTS string: in quotes it is never read as query syntax (AND, NEAR, "-",
// "*"), and a quote inside it is doubled.
QString quoted(QString text)
{
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Whether the query is one quoted term, its quotes inside doubled, with no
// "*" after it: one list of the index. (A prefix's list FTS5 would merge
// twice, once for the statement's own row.)
bool isOneTerm(const QString &match)
{
    if (match.size() < 2 || !match.startsWith(QLatin1Char('"')))
        return false;
    for (qsizetype i = 1; i < match.size(); ++i) {
        if (match.at(i) != QLatin1Char('"'))
            continue;
        if (i + 1 < match.size() && match.at(i + 1) == QLatin1Char('"'))
            ++i;
        else
            return i + 1 == match.size();
    }
    return false;
}

} // namespace

KeywordSearch::KeywordSearch(const SearchFilter &filter) : m_filter(filter) {}

QStringList KeywordSearch::terms(SearchIndex::Kind kind, const QString &keyword)
{
    bool wildcards = false;
    const auto runs = runsOf(keyword, &wildcards);
    if (!runs || kind == SearchIndex::Kind::None)
        return {};
    // Any subset of the terms still finds every matching row, so a pasted
    // page of text stops at a few.
    constexpr qsizetype MaxTerms = 16;
    QStringList result;
    QSet<QString> seen;
    const auto add = [&](const QString &term) {
        if (result.size() < MaxTerms && !seen.contains(term)) {
            seen.insert(term);
            result.append(quoted(term));
        }
    };
    for (const QStringList &run : *runs) {
        if (run.size() < 3) {
            // The trigram index cannot look for fewer than three characters.
            if (SearchIndex::hasNgrams(kind))
                add(run.join(QString()));
            continue;
        }
        for (qsizetype t = 0; t + 3 <= run.size(); ++t)
            add(run.mid(t, 3).join(QString()));
    }
    return result;
}

QString KeywordSearch::matchAll(const QStringList &terms)
{
    return terms.join(QLatin1String(" AND "));
}

std::optional<KeywordSearch::IndexQuery> KeywordSearch::indexQuery(SearchIndex::Kind kind) const
{
    const QStringList found = terms(kind, m_filter.keyword);
    if (found.isEmpty())
        return std::nullopt;
    IndexQuery query;
    query.table = SearchIndex::hasNgrams(kind) ? QStringLiteral("winfun_ngram")
                                               : QStringLiteral("winfun_search");
    query.match = matchAll(found);
    // One token stands for the whole keyword when it has no wildcard and at
    // most three characters: the n-gram index holds each such piece of every
    // text, folded as LIKE folds it.
    bool wildcards = false;
    const auto runs = runsOf(m_filter.keyword, &wildcards);
    query.exact = SearchIndex::hasNgrams(kind) && !wildcards && runs->size() == 1 &&
                  runs->first().size() <= 3;
    return query;
}

std::optional<KeywordSearch::IndexQuery> KeywordSearch::absentQuery(SearchIndex::Kind kind) const
{
    const QString &keyword = m_filter.keyword;
    if (kind != SearchIndex::Kind::NgramAndAbsent || keyword.isEmpty())
        return std::nullopt;
    const QString table = QStringLiteral("winfun_absent");
    // Wildcards alone, "%" and at most one "_": every row but those whose
    // texts are all null (or empty), which lack every letter and digit.
    if (keyword.count(QLatin1Char('%')) + keyword.count(QLatin1Char('_')) == keyword.size() &&
        keyword.count(QLatin1Char('_')) <= 1) {
        return IndexQuery{table, matchAll(absentTerms()), false};
    }
    if (keyword.size() != 1 || keyword.at(0).unicode() >= 128 || !keyword.at(0).isLetterOrNumber())
        return std::nullopt;
    return IndexQuery{table, quoted(keyword.toLower()), true};
}

QStringList KeywordSearch::absentTerms()
{
    return absentTerms(LUMIDEX_ABSENT_ALPHABET);
}

QStringList KeywordSearch::absentTerms(QByteArrayView characters)
{
    QStringList terms;
    for (const char c : characters)
        terms.append(quoted(QString(QLatin1Char(c))));
    return terms;
}

std::optional<KeywordSearch::IndexQuery> KeywordSearch::wordQuery(SearchIndex::Words words) const
{
    const QString &keyword = m_filter.keyword;
    const qsizetype longest =
        words == SearchIndex::Words::Pieces ? LUMIDEX_PIECE_MAX_BYTES : LUMIDEX_WORD_MAX_BYTES;
    // Shorter keywords are answered by the n-gram index alone.
    if (words == SearchIndex::Words::None || keyword.size() < 4 || keyword.size() > longest)
        return std::nullopt;
    for (const QChar c : keyword) {
        if (!lumidex_is_word_byte(c.unicode()))
            return std::nullopt;
    }
    const QString word = quoted(keyword.toLower());
    if (words == SearchIndex::Words::Whole)
        return IndexQuery{SearchIndex::wordTable(words), word, false};
    // A piece that begins with the keyword: exactly the keyword's rows, but
    // where "_" stands for any character, of which it finds only "_".
    return IndexQuery{SearchIndex::wordTable(words), word + QLatin1Char('*'),
                      !keyword.contains(QLatin1Char('_'))};
}

std::optional<KeywordSearch::IndexParts> KeywordSearch::pieceParts() const
{
    const auto query = wordQuery(SearchIndex::Words::Pieces);
    if (!query)
        return std::nullopt;
    const QString piece = m_filter.keyword.toLower();
    IndexParts parts{IndexQuery{query->table, quoted(piece), query->exact}, {}, piece};
    if (piece.size() < LUMIDEX_PIECE_MAX_BYTES) {
        for (const char c : std::string_view(LUMIDEX_PIECE_BYTES))
            parts.others.append(IndexQuery{
                query->table, quoted(piece + QLatin1Char(c)) + QLatin1Char('*'), query->exact});
    }
    return parts;
}

Statement KeywordSearch::indexKeys(const IndexQuery &query, const KeyRange &range)
{
    if (isOneTerm(query.match) && !range.after && !range.last)
        return {QStringLiteral("SELECT " LUMIDEX_PHRASE_KEYS_FUNCTION "(%1) FROM %1"
                               " WHERE %1 MATCH :match LIMIT 1")
                    .arg(query.table),
                {{QStringLiteral(":match"), query.match}}};
    Statement result{
        QStringLiteral("SELECT " LUMIDEX_KEYS_FUNCTION "(rowid) FROM %1 WHERE %1 MATCH :match")
            .arg(query.table),
        {{QStringLiteral(":match"), query.match}}};
    if (range.after) {
        result.sql += QStringLiteral(" AND rowid > :after");
        result.bindings.append({QStringLiteral(":after"), *range.after});
    }
    if (range.last) {
        result.sql += QStringLiteral(" AND rowid <= :last");
        result.bindings.append({QStringLiteral(":last"), *range.last});
    }
    return result;
}

Statement KeywordSearch::indexSample(const IndexQuery &query, qint64 keys,
                                     std::optional<qint64> limit)
{
    Statement result{
        QStringLiteral("SELECT count(*) FROM %1 WHERE %1 MATCH :match AND rowid <= :keys")
            .arg(query.table),
        {{QStringLiteral(":match"), query.match}, {QStringLiteral(":keys"), keys}}};
    if (limit) {
        result.sql =
            QStringLiteral("SELECT count(*) FROM (SELECT rowid FROM %1 WHERE %1 MATCH :match"
                           " AND rowid <= :keys LIMIT :limit)")
                .arg(query.table);
        result.bindings.append({QStringLiteral(":limit"), *limit});
    }
    return result;
}

Statement KeywordSearch::statement(const QString &column) const
{
    return statement(column, nullptr);
}

Statement KeywordSearch::among(const QList<qint64> &keys) const
{
    return statement(QStringLiteral("rowid"), &keys);
}

Statement KeywordSearch::statement(const QString &column, const QList<qint64> *among) const
{
    Statement result;
    QStringList conditions;
    if (among) {
        // The keys as one JSON array, bound as any value is; written without
        // an allocation per key (a search may check 50,000 rows).
        QByteArray list;
        list.reserve(among->size() * 8 + 2);
        list += '[';
        for (const qint64 key : *among) {
            if (list.size() > 1)
                list += ',';
            char digits[24];
            const auto written = std::to_chars(std::begin(digits), std::end(digits), key);
            list.append(digits, written.ptr - digits);
        }
        list += ']';
        conditions.append(QStringLiteral("id IN (SELECT value FROM json_each(:keys))"));
        result.bindings.append({QStringLiteral(":keys"), QString::fromLatin1(list)});
    }
    if (!m_filter.keyword.isEmpty()) {
        conditions.append(QStringLiteral("(name LIKE :pattern OR \"explain\" LIKE :pattern"
                                         " OR other LIKE :pattern OR others LIKE :pattern)"));
        // The keyword goes into the pattern unchanged: "%" and "_" typed by
        // the user act as wildcards, as they always have.
        result.bindings.append(
            {QStringLiteral(":pattern"), QLatin1Char('%') + m_filter.keyword + QLatin1Char('%')});
    }
    if (m_filter.library) {
        conditions.append(QStringLiteral("libsclass=:library"));
        result.bindings.append({QStringLiteral(":library"), *m_filter.library});
    }
    if (m_filter.category) {
        conditions.append(QStringLiteral("class=:category"));
        result.bindings.append({QStringLiteral(":category"), *m_filter.category});
    }
    result.sql = QStringLiteral("SELECT %1 FROM winfun").arg(column);
    if (!conditions.isEmpty())
        result.sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    return result;
}

Statement KeywordSearch::indexCount(const IndexQuery &query, qint64 limit)
{
    return {QStringLiteral("SELECT count(*) FROM (SELECT rowid FROM %1"
                           " WHERE %1 MATCH :match LIMIT :limit)")
                .arg(query.table),
            {{QStringLiteral(":match"), query.match}, {QStringLiteral(":limit"), limit}}};
}
