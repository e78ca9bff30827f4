#pragma once

#include "connectionhandle.h"

#include <memory>
#include <QSqlDatabase>
#include <QVariantHash>

class PostgresCopy;
class QSqlQuery;
struct DatabaseSettings;

// Writes a new database with the program's schema, in one transaction: the
// sample database, imports and copies are made this way. Nothing is
// visible as a database until commit() returns, except a file itself, which
// the caller removes if it gives up.
//
// On a server the rows go in by COPY and the indexes are made at the end;
// the bookmarks of the entries become those of the user who writes.
class DatabaseBuilder
{
public:
    // A new file; fails when the file exists already.
    explicit DatabaseBuilder(const QString &path);
    // The database the settings name: a new file as above, or the database
    // on a server, which must exist and hold no table winfun yet unless
    // replace is given. Then the old tables are replaced, in the same
    // transaction.
    explicit DatabaseBuilder(const DatabaseSettings &target, bool replace = false);
    ~DatabaseBuilder();

    // Values by column name (WinfunColumns); an absent key or a null value
    // stores NULL. Unknown keys are an error.
    void addEntry(const QVariantHash &values);
    void commit();
    qint64 entryCount() const { return m_count; }

private:
    void startFile(const QString &path);
    void startServer(const DatabaseSettings &target, bool replace);
    void abandon(const QSqlError &error);

    ConnectionHandle m_handle;
    // Prepared once: a million entries are written through it.
    std::unique_ptr<QSqlQuery> m_insert;
    // On a server: the rows of winfun, and the keys of the bookmarked ones.
    std::unique_ptr<PostgresCopy> m_copy;
    QList<qint64> m_bookmarks;
    qint64 m_count = 0;
    bool m_server = false;
    bool m_committed = false;
};
