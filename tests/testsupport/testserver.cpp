#include "testserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

namespace {
TestServer *running = nullptr;
}

TestServer &TestServer::instance()
{
    if (!running) {
        running = new TestServer;
        qAddPostRoutine(&TestServer::stop);
    }
    return *running;
}

void TestServer::stop()
{
    delete running;
    running = nullptr;
}

TestServer::TestServer() : m_dir(QDir::tempPath() + QStringLiteral("/lumidex-pg-XXXXXX"))
{
    m_server = std::make_unique<LocalServer>(m_dir.path());
    // A test's data need not outlive a crash of the machine.
    m_server->start({QStringLiteral("fsync=off"), QStringLiteral("synchronous_commit=off"),
                     QStringLiteral("full_page_writes=off")});
    addRoles(*m_server);
}

void TestServer::addRoles(LocalServer &server)
{
    QStringList roles = {
        QStringLiteral("CREATE ROLE lumidex_reader NOLOGIN"),
        QStringLiteral("CREATE ROLE lumidex_editor NOLOGIN IN ROLE lumidex_reader"),
    };
    for (const QString &user : {editor(), otherEditor(), reader()}) {
        QString quoted = password(user);
        quoted.replace(QLatin1Char('\''), QLatin1String("''"));
        roles.append(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2' IN ROLE %3")
                         .arg(user, quoted,
                              user == reader() ? QStringLiteral("lumidex_reader")
                                               : QStringLiteral("lumidex_editor")));
    }
    server.exec(QStringLiteral("postgres"), roles);
}

QString TestServer::password(const QString &user)
{
    return QStringLiteral("pw'%1; \\ \"Geheim\"").arg(user);
}

QString TestServer::createDatabase()
{
    const QString name = QStringLiteral("test%1").arg(++m_databases);
    m_server->exec(QStringLiteral("postgres"), {QStringLiteral("CREATE DATABASE %1").arg(name)});
    return name;
}

void TestServer::dropDatabase(const QString &name)
{
    m_server->exec(QStringLiteral("postgres"),
                   {QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name)});
}

DatabaseSettings TestServer::settings(const QString &database, const QString &user) const
{
    return settings(*m_server, database, user);
}

DatabaseSettings TestServer::settings(const LocalServer &server, const QString &database,
                                      const QString &user)
{
    DatabaseSettings settings;
    settings.engine = DatabaseSettings::Engine::PostgreSQL;
    settings.engineName = QStringLiteral("PostgreSQL");
    settings.host = server.host();
    settings.port = server.port();
    settings.name = database;
    settings.user = user;
    if (user != LocalServer::superuser())
        settings.password = password(user);
    return settings;
}

void TestServer::writeSettings(const QString &directory, const DatabaseSettings &settings,
                               const QString &engine)
{
    QSettings ini(QDir(directory).filePath(QStringLiteral("lumidex.ini")), QSettings::IniFormat);
    ini.setValue(QStringLiteral("DatabasePassword"), settings.password);
    ini.beginGroup(QStringLiteral("Database"));
    ini.setValue(QStringLiteral("Engine"), engine);
    ini.setValue(QStringLiteral("Host"), settings.host);
    ini.setValue(QStringLiteral("Port"), settings.port);
    ini.setValue(QStringLiteral("Name"), settings.name);
    ini.setValue(QStringLiteral("User"), settings.user);
    ini.endGroup();
}
