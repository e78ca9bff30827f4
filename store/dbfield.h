#pragma once

#include <QString>

class DbQuery;

// One column of a query's current row, found by name. Reads follow the null
// rules of the store: an absent value reads as empty text, 0 or false, and so
// does every column when the result holds no row.
class DbField
{
public:
    DbField(DbQuery *query, int index) : m_query(query), m_index(index) {}

    QString asString() const;
    qint64 asInteger() const;
    bool asBoolean() const;
    bool isNull() const;

    // Only while the query is inserting or editing.
    void setAsString(const QString &value);
    void setAsBoolean(bool value);

private:
    DbQuery *m_query;
    int m_index;
};
