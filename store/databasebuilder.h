#pragma once

#include "connectionhandle.h"

#include <memory>
#include <QSqlDatabase>
#include <QVariantHash>

class QSqlQuery;

// Writes a new database file with the program's schema, in one transaction:
// the sample database and imported files are made this way. Nothing is
// visible under the path's name as a database until commit() returns, except
// the file itself, which the caller removes if it gives up.
class DatabaseBuilder
{
public:
    // Fails when the file exists already.
    explicit DatabaseBuilder(const QString &path);
    ~DatabaseBuilder();

    // Values by column name (WinfunColumns); an absent key or a null value
    // stores NULL. Unknown keys are an error.
    void addEntry(const QVariantHash &values);
    void commit();
    qint64 entryCount() const { return m_count; }

private:
    ConnectionHandle m_handle;
    // Prepared once: a million entries are written through it.
    std::unique_ptr<QSqlQuery> m_insert;
    qint64 m_count = 0;
    bool m_committed = false;
};
