#pragma once

#include "searchfilter.h"
#include "statement.h"

#include <QStringList>

// The search page's search in an SQLite file, as one statement with all its
// bindings: the keyword contained in name, explain, other or others (LIKE,
// "%" and "_" as typed acting as wildcards), the library and category
// filters, and, where the file's trigram index is asked to help, the index
// condition that narrows the rows before the LIKE conditions decide on each.
// The index answers with a superset, so the result is the same either way.
class KeywordSearch
{
public:
    explicit KeywordSearch(const SearchFilter &filter);

    // The index terms of the keyword: every trigram of every run of at least
    // three characters between the wildcards, each quoted for the index.
    // Empty when there is no such run, or the keyword holds text the index
    // cannot judge: then the index is no help.
    const QStringList &indexTerms() const { return m_terms; }
    static QStringList indexTerms(const QString &keyword);
    // The index query that asks for all the terms.
    static QString indexQuery(const QStringList &terms);

    // The search; narrowed through the index when narrowed is true and the
    // keyword has index terms.
    Statement statement(bool narrowed) const;
    // Counts, up to limit, the rows the index finds for the query: how much
    // the index would narrow.
    static Statement indexCount(const QString &query, qint64 limit);

private:
    SearchFilter m_filter;
    QStringList m_terms;
};
