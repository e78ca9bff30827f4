#include "keywordsearch.h"

#include <QSet>

KeywordSearch::KeywordSearch(const SearchFilter &filter)
    : m_filter(filter), m_terms(indexTerms(filter.keyword))
{
}

Statement KeywordSearch::statement(bool narrowed) const
{
    Statement result;
    QStringList conditions;
    if (narrowed && !m_terms.isEmpty()) {
        conditions.append(QStringLiteral(
            "id IN (SELECT rowid FROM winfun_search WHERE winfun_search MATCH :match)"));
        result.bindings.append({QStringLiteral(":match"), indexQuery(m_terms)});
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
    result.sql = QStringLiteral("SELECT name FROM winfun");
    if (!conditions.isEmpty())
        result.sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    return result;
}

Statement KeywordSearch::indexCount(const QString &query, qint64 limit)
{
    return {QStringLiteral("SELECT count(*) FROM (SELECT rowid FROM winfun_search"
                           " WHERE winfun_search MATCH :match LIMIT :limit)"),
            {{QStringLiteral(":match"), query}, {QStringLiteral(":limit"), limit}}};
}

QString KeywordSearch::indexQuery(const QStringList &terms)
{
    return terms.join(QLatin1String(" AND "));
}

QStringList KeywordSearch::indexTerms(const QString &keyword)
{
    // The keyword as characters (code points), as LIKE and the tokenizer count
    // them. A NUL would end the LIKE pattern early, and a lone surrogate is
    // read differently by the two: leave such keywords to the scan.
    // Each character is kept as the place where it starts in the keyword.
    QList<qsizetype> starts;
    QList<bool> wildcards;
    for (qsizetype i = 0; i < keyword.size(); ++i) {
        const QChar c = keyword.at(i);
        starts.append(i);
        wildcards.append(c == QLatin1Char('%') || c == QLatin1Char('_'));
        if (c.isHighSurrogate() && i + 1 < keyword.size() && keyword.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate() || c.isNull())
            return {};
    }
    starts.append(keyword.size());

    // Each trigram of each run as an FTS string, all of them required. A
    // string in quotes is never read as query syntax (AND, NEAR, "-", "*"),
    // and a quote inside it is doubled. Any subset of the trigrams still
    // finds every matching row, so a pasted page of text stops at a few.
    constexpr qsizetype MaxTerms = 16;
    QStringList terms;
    QSet<QString> seen;
    qsizetype runStart = 0;
    const qsizetype count = wildcards.size();
    for (qsizetype i = 0; i <= count && terms.size() < MaxTerms; ++i) {
        if (i < count && !wildcards.at(i))
            continue;
        for (qsizetype t = runStart; t + 3 <= i && terms.size() < MaxTerms; ++t) {
            QString term = keyword.mid(starts.at(t), starts.at(t + 3) - starts.at(t));
            if (seen.contains(term))
                continue;
            seen.insert(term);
            term.replace(QLatin1Char('"'), QLatin1String("\"\""));
            terms.append(QLatin1Char('"') + term + QLatin1Char('"'));
        }
        runStart = i + 1;
    }
    return terms;
}
