#include "databasesettings.h"

#include "connectionhandle.h"
#include "postgresengine.h"
#include "sqliteengine.h"
#include "storeerror.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

const QString SettingsFileName = QStringLiteral("lumidex.ini");
const QString DatabaseFileName = QStringLiteral("lumidex.mdb");

// Settings naming an engine the program does not have: every opening fails
// and says so, as for any database that cannot be opened.
// Its statements are the file's, never run.
class UnknownEngine : public SqliteEngine
{
public:
    explicit UnknownEngine(const QString &name) : SqliteEngine(QString()), m_name(name) {}
    void open(ConnectionHandle &) override
    {
        throw StoreError(
            QStringLiteral("lumidex.ini 的 [Database] 中 Engine=%1 不是本程序支持的数据库"
                           "（支持 PostgreSQL，或不设 Engine 而用数据库文件）")
                .arg(m_name),
            StoreError::Kind::Unavailable);
    }

private:
    QString m_name;
};

} // namespace

DatabaseSettings DatabaseSettings::forFile(const QString &path, const QString &password)
{
    DatabaseSettings settings;
    settings.file = path;
    settings.password = password;
    return settings;
}

QString DatabaseSettings::readPassword(const QString &settingsDirectory)
{
    if (qEnvironmentVariableIsSet("LUMIDEX_DATABASE_PASSWORD"))
        return qEnvironmentVariable("LUMIDEX_DATABASE_PASSWORD");
    const QString ini = QDir(settingsDirectory).filePath(SettingsFileName);
    if (!QFileInfo::exists(ini))
        return {};
    return QSettings(ini, QSettings::IniFormat)
        .value(QStringLiteral("DatabasePassword"))
        .toString();
}

DatabaseSettings DatabaseSettings::read(const QString &settingsDirectory,
                                        const QString &databaseDirectory)
{
    DatabaseSettings settings = forFile(QDir(databaseDirectory).filePath(DatabaseFileName),
                                        readPassword(settingsDirectory));
    const QString ini = QDir(settingsDirectory).filePath(SettingsFileName);
    if (!QFileInfo::exists(ini))
        return settings;
    QSettings file(ini, QSettings::IniFormat);
    file.beginGroup(QStringLiteral("Database"));
    settings.engineName = file.value(QStringLiteral("Engine")).toString().trimmed();
    if (settings.engineName.isEmpty())
        return settings;
    settings.engine =
        settings.engineName.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0
            ? Engine::PostgreSQL
            : Engine::Unknown;
    settings.host = file.value(QStringLiteral("Host")).toString();
    settings.port = file.value(QStringLiteral("Port"), 5432).toInt();
    settings.name = file.value(QStringLiteral("Name"), QStringLiteral("lumidex")).toString();
    settings.user = file.value(QStringLiteral("User")).toString();
    settings.sslMode = file.value(QStringLiteral("SslMode")).toString();
    return settings;
}

QString DatabaseSettings::describe() const
{
    if (!isServer())
        return file;
    return QStringLiteral("服务器 %1 端口 %2 上的数据库 %3（用户 %4）")
        .arg(host.isEmpty() ? QStringLiteral("localhost") : host)
        .arg(port)
        .arg(name, user);
}

std::unique_ptr<StorageEngine> DatabaseSettings::makeEngine() const
{
    switch (engine) {
    case Engine::File:
        return std::make_unique<SqliteEngine>(file);
    case Engine::PostgreSQL:
        return std::make_unique<PostgresEngine>(*this);
    case Engine::Unknown:
        break;
    }
    return std::make_unique<UnknownEngine>(engineName);
}
