#include "syntheticserver.h"

#include "databasebuilder.h"
#include "databasecopy.h"

#include <QDir>
#include <QSettings>

SyntheticServer::SyntheticServer(const QString &cacheDir)
    : m_cacheDir(cacheDir),
      m_server(QDir(cacheDir).filePath(QStringLiteral("lumidex-bench-postgresql")))
{
    m_server.start(serverSettings());
}

QStringList SyntheticServer::serverSettings()
{
    // Memory for a table of 2 GB, as a server for a team would have; the
    // trigram index of a million rows is built in one go.
    return {QStringLiteral("shared_buffers=2GB"), QStringLiteral("work_mem=64MB"),
            QStringLiteral("maintenance_work_mem=2GB"), QStringLiteral("effective_cache_size=8GB")};
}

DatabaseSettings SyntheticServer::settings(quint64 seed, int count) const
{
    DatabaseSettings settings;
    settings.engine = DatabaseSettings::Engine::PostgreSQL;
    settings.engineName = QStringLiteral("PostgreSQL");
    settings.host = m_server.host();
    settings.port = m_server.port();
    settings.name = QStringLiteral("bench_%1_%2").arg(seed).arg(count);
    settings.user = LocalServer::superuser();
    return settings;
}

QString SyntheticServer::prepare(const QString &fileDir, quint64 seed, int count)
{
    const DatabaseSettings target = settings(seed, count);
    const QString dir =
        QDir(m_cacheDir)
            .filePath(QStringLiteral("lumidex-bench-%1-%2-postgresql").arg(seed).arg(count));
    QDir().mkpath(dir);
    if (m_server.queryValue(QStringLiteral("postgres"),
                            QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = '%1'")
                                .arg(target.name)) == QLatin1String("0"))
        m_server.exec(QStringLiteral("postgres"),
                      {QStringLiteral("CREATE DATABASE %1").arg(target.name)});
    // The tables are there once a copy committed.
    if (m_server.queryValue(target.name, QStringLiteral("SELECT to_regclass('winfun') IS NULL")) ==
        QLatin1String("t")) {
        // The schema grants its rights to the two roles of a team server.
        for (const char *role : {"lumidex_reader", "lumidex_editor"}) {
            if (m_server.queryValue(QStringLiteral("postgres"),
                                    QStringLiteral("SELECT count(*) FROM pg_roles"
                                                   " WHERE rolname = '%1'")
                                        .arg(QLatin1String(role))) == QLatin1String("0"))
                m_server.exec(QStringLiteral("postgres"),
                              {QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(QLatin1String(role))});
        }
        DatabaseBuilder builder(target);
        DatabaseCopy::run(DatabaseSettings::forFile(QDir(fileDir).filePath("lumidex.mdb")),
                          builder);
        builder.commit();
    }
    QSettings ini(QDir(dir).filePath(QStringLiteral("lumidex.ini")), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Database"));
    ini.setValue(QStringLiteral("Engine"), target.engineName);
    ini.setValue(QStringLiteral("Host"), target.host);
    ini.setValue(QStringLiteral("Port"), target.port);
    ini.setValue(QStringLiteral("Name"), target.name);
    ini.setValue(QStringLiteral("User"), target.user);
    ini.endGroup();
    return dir;
}
