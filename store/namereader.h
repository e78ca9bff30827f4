#pragma once

#include "namelist.h"
#include "statement.h"

class QSqlDatabase;
struct sqlite3;

// Reads the first column of a statement's rows into one buffer, through the
// SQLite connection's own handle: without a QVariant and a QString per row,
// which is what makes a list of a million names cheap.
class NameReader
{
public:
    // Throws StoreError when db is not an open SQLite connection.
    explicit NameReader(QSqlDatabase &db);

    // Values are bound the way Qt's SQLite driver binds them, so that a
    // statement finds the same rows as through Qt. A null reads as empty
    // text.
    NameList read(const Statement &statement);

private:
    sqlite3 *m_handle;
};
