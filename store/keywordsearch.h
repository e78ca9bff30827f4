#pragma once

#include "searchfilter.h"
#include "searchindex.h"
#include "statement.h"

#include <optional>
#include <QStringList>

// The search page's search in an SQLite file, as statements with all their
// bindings: the keyword contained in name, explain, other or others (LIKE,
// "%" and "_" as typed acting as wildcards) and the library and category
// filters, on every row or on given rows; and the queries that ask the search
// indexes for the keyword's rows. An index that answers with a superset
// leaves the decision to the LIKE conditions on each of its rows; the n-gram
// index answers a keyword of up to three characters without wildcards
// exactly, and then decides alone. The result is the same either way.
class KeywordSearch
{
public:
    explicit KeywordSearch(const SearchFilter &filter);

    struct IndexQuery
    {
        QString table;
        QString match;
        // The index's rows are exactly the rows whose texts contain the
        // keyword.
        bool exact = false;
    };
    // The query that asks the index of that kind for the keyword's rows;
    // none when the index cannot help.
    std::optional<IndexQuery> indexQuery(SearchIndex::Kind kind) const;
    // The query that asks the index of that kind for the rows whose texts
    // lack the keyword: for a single ASCII letter or digit, where the index
    // keeps what each row lacks, exactly; for a keyword of wildcards alone
    // that only empty texts lack, the rows that lack every letter and digit,
    // a superset; none otherwise.
    std::optional<IndexQuery> absentQuery(SearchIndex::Kind kind) const;
    // The terms of the absent-letter index, each quoted: a row lacks every
    // letter and digit when it has them all. Or those of the given letters
    // (in lower case) and digits alone.
    static QStringList absentTerms();
    static QStringList absentTerms(QByteArrayView characters);
    // The query that asks the word index of that kind for the keyword's
    // rows, for a keyword of four or more letters, digits and underscores:
    // with whole words, the rows that hold it as a word of its own; with
    // pieces, the rows that hold it, exactly when it has no "_" (a wildcard),
    // and a subset otherwise. None for other keywords.
    std::optional<IndexQuery> wordQuery(SearchIndex::Words words) const;
    // Index queries that find the rows of one query together: ranged,
    // whose list may be long and can be read in ranges of keys, and others,
    // each read whole.
    struct IndexParts
    {
        IndexQuery ranged;
        QList<IndexQuery> others = {};
        // With pieces: the keyword's own piece, in lower case.
        QString piece = {};
    };
    // The pieces index's query for the keyword (wordQuery) as parts: the
    // keyword's own piece, and for each byte a piece may hold, the pieces
    // that go on with it. FTS5 merges the lists of all the pieces a prefix
    // begins at once, and the more there are the more often it copies each
    // list; a part's pieces are fewer. None where the pieces index has no
    // query for the keyword.
    std::optional<IndexParts> pieceParts() const;
    // The keys of the rows the index finds for the query; with a range, of
    // those with keys above after (when given) up to last (when given).
    struct KeyRange
    {
        std::optional<qint64> after;
        std::optional<qint64> last;
    };
    static Statement indexKeys(const IndexQuery &query, const KeyRange &range = {});
    // Counts the rows the index finds for the query among those with keys
    // up to the given one, no more than limit if given: a sample of how
    // many it finds.
    static Statement indexSample(const IndexQuery &query, qint64 keys,
                                 std::optional<qint64> limit = std::nullopt);

    // The index terms of a keyword, each quoted for the index: for the
    // trigram index every trigram of every run of at least three characters
    // between the wildcards; for the n-gram index also the runs of one or
    // two characters. Empty when the keyword holds text the index cannot
    // judge.
    static QStringList terms(SearchIndex::Kind kind, const QString &keyword);
    // The index query that asks for all the terms.
    static QString matchAll(const QStringList &terms);

    // The plain search, giving the column named of each row found; the
    // index's queries are asked on their own (indexKeys).
    Statement statement(const QString &column = QStringLiteral("name")) const;
    // The keys of the rows among these that the search finds, each row
    // checked.
    Statement among(const QList<qint64> &keys) const;
    // Counts, up to limit, the rows the index finds for the query: how much
    // the index would narrow.
    static Statement indexCount(const IndexQuery &query, qint64 limit);

private:
    Statement statement(const QString &column, const QList<qint64> *among) const;

    SearchFilter m_filter;
};
