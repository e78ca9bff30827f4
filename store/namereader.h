#pragma once

#include "namelist.h"
#include "statement.h"

class QSqlDatabase;
class StoreError;
struct sqlite3;
struct sqlite3_stmt;

// Reads the names of a statement's rows into one buffer, through the SQLite
// connection's own handle: as UTF-8, without a QVariant and a QString per
// row, which is what makes a list of a million names cheap.
class NameReader
{
public:
    // Throws StoreError when db is not an open SQLite connection.
    explicit NameReader(QSqlDatabase &db);
    explicit NameReader(sqlite3 *handle) : m_handle(handle) {}

    // Values are bound the way Qt's SQLite driver binds them, so that a
    // statement finds the same rows as through Qt. A null reads as empty
    // text. With keys, the first column is each row's key, into keys, and
    // the second its name.
    // About expected rows are made room for at once.
    NameList read(const Statement &statement, QList<qint64> *keys = nullptr,
                  qsizetype expected = 0);
    // The first column of each row, as an integer; a row whose column is a
    // blob holds many, as lumidex_keys() gives them.
    QList<qint64> readKeys(const Statement &statement);

private:
    sqlite3_stmt *prepare(const Statement &statement, int columns);
    StoreError error() const;

    sqlite3 *m_handle;
};
