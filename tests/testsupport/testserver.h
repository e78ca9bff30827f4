#pragma once

#include "databasesettings.h"
#include "localserver.h"

#include <QTemporaryDir>

#include <memory>

// The PostgreSQL server of one test run: started on first use in a
// temporary folder, stopped when the application object goes. It has the
// two group roles of a team server and three users in them, each with a
// password of its own, and a database per test.
class TestServer
{
public:
    static TestServer &instance();

    // Members of lumidex_editor, and of lumidex_reader only.
    static QString editor() { return QStringLiteral("alice"); }
    static QString otherEditor() { return QStringLiteral("bob"); }
    static QString reader() { return QStringLiteral("carol"); }
    // Passwords with the characters that a connection string would take
    // for its own: quotes, a semicolon, a blank, a backslash.
    static QString password(const QString &user);

    const LocalServer &server() const { return *m_server; }
    LocalServer &server() { return *m_server; }

    // A new, empty database.
    QString createDatabase();
    void dropDatabase(const QString &name);
    // The database as the user reaches it, with the user's password; the
    // superuser needs none.
    DatabaseSettings settings(const QString &database,
                              const QString &user = LocalServer::superuser()) const;
    static DatabaseSettings settings(const LocalServer &server, const QString &database,
                                     const QString &user);

    // The group roles of a team server and the three users, on any server.
    static void addRoles(LocalServer &server);
    // lumidex.ini in the directory, naming the database of the settings with
    // the engine spelt as given.
    static void writeSettings(const QString &directory, const DatabaseSettings &settings,
                              const QString &engine = QStringLiteral("PostgreSQL"));

private:
    TestServer();
    static void stop();

    QTemporaryDir m_dir;
    std::unique_ptr<LocalServer> m_server;
    int m_databases = 0;
};
