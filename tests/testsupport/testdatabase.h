#pragma once

#include "connectionhandle.h"
#include "databasesettings.h"

#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QVariantHash>

// A database with the program's schema, filled with the given entries, and
// a connection of its own to look into it. The engine is the test's
// parameter: the environment variable LUMIDEX_TEST_ENGINE=postgresql puts
// it on the test run's server (TestServer), where the window reaches it as
// the editor through lumidex.ini in directory(); else it is the file
// "lumidex.mdb" in directory().
class TestDatabase
{
public:
    explicit TestDatabase(const QList<QVariantHash> &entries = {});
    ~TestDatabase();

    // Whether the test runs on the server.
    static bool onServer();

    QString directory() const { return m_dir.path(); }
    // The database file; only on the file engine.
    QString path() const;
    // The database as the user reaches it (on the file, the user is
    // ignored).
    DatabaseSettings settings(const QString &user = QString()) const;
    // Writes lumidex.ini into the directory so that the program reaches the
    // database as that user; on the file engine nothing.
    void connectAs(const QString &user, const QString &directory) const;
    // The database's name on the server.
    QString serverName() const { return m_serverName; }

    // A short entry with the given name and values over the defaults.
    static QVariantHash entry(const QString &name, const QVariantHash &values = {});
    // Writes a database file with the program's schema and the given entries
    // at any path, as the program's tools write it.
    static void build(const QString &path, const QList<QVariantHash> &entries);
    // A database file made with plain SQL, as another program would leave it.
    static void buildWithSql(const QString &path, const QStringList &statements);

    // Runs a statement with its own connection (on the server as its
    // superuser); returns the rows.
    QList<QVariantHash> rows(const QString &sql, const QVariantHash &bindings = {});
    // An entry's columns, and its bookmark flag as sign (on the server, the
    // editor's bookmark).
    QVariantHash row(const QString &name);
    // Entries, with sign as in row().
    int count(const QString &where = QString());
    void exec(const QString &sql, const QVariantHash &bindings = {});
    // Makes the engine refuse every write of that kind with the given
    // message, until allowWrites().
    enum class Write
    {
        NewEntry,
        Modification,
        Bookmark // setting and clearing one
    };
    void refuseWrites(Write write, const QString &message);
    void allowWrites();

private:
    QSqlDatabase &db();
    // The entries as row() and count() see them.
    QString entries() const;

    QTemporaryDir m_dir;
    QString m_serverName;
    QString m_refusingTable;
    ConnectionHandle m_connection;
};
