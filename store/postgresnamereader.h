#pragma once

#include "namelist.h"
#include "statement.h"

class QSqlDatabase;
struct pg_conn;

// Reads the first column of a statement's rows into one buffer, through the
// connection's own libpq handle, in one round trip: without a QVariant and
// a QString per row, which is what makes a list of a million names cheap.
class PostgresNameReader
{
public:
    // Throws StoreError when db is not an open PostgreSQL connection.
    explicit PostgresNameReader(QSqlDatabase &db);

    // The named placeholders become libpq's numbered ones, the same name the
    // same number. A null reads as empty text.
    NameList read(const Statement &statement);

    // The statement's text with $1, $2, ... for its placeholders, and the
    // placeholders' names in that order.
    static std::pair<QString, QStringList> numbered(const QString &sql);

private:
    pg_conn *m_conn;
};
