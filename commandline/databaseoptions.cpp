#include "databaseoptions.h"

#include "commandline.h"

namespace {
const QString Server = QStringLiteral("server");
const QString Host = QStringLiteral("host");
const QString Port = QStringLiteral("port");
const QString Name = QStringLiteral("dbname");
const QString User = QStringLiteral("user");
const QString SslMode = QStringLiteral("sslmode");
} // namespace

namespace DatabaseOptions {

void add(CommandLine &commandLine)
{
    commandLine.addOption(
        {Server, QStringLiteral("写入（或读取）PostgreSQL 服务器上的数据库，而不是文件：\n"
                                "lumidex.ini 的 [Database] 所指的服务器。密码取自环境\n"
                                "变量 LUMIDEX_DATABASE_PASSWORD，否则取自 lumidex.ini\n"
                                "的 DatabasePassword。")});
    commandLine.addOption({Host,
                           QStringLiteral("数据库服务器（主机名，或 Unix 套接字所在的文件夹）。"),
                           QStringLiteral("HOST")});
    commandLine.addOption({Port, QStringLiteral("数据库服务器的端口。"), QStringLiteral("PORT")});
    commandLine.addOption({Name, QStringLiteral("服务器上的数据库名。"), QStringLiteral("NAME")});
    commandLine.addOption({User, QStringLiteral("数据库用户。"), QStringLiteral("USER")});
    commandLine.addOption(
        {SslMode, QStringLiteral("SSL 方式（libpq 的 sslmode）。"), QStringLiteral("MODE")});
}

bool serverGiven(const CommandLine &commandLine)
{
    for (const QString &option : {Server, Host, Port, Name, User, SslMode}) {
        if (commandLine.isSet(option))
            return true;
    }
    return false;
}

DatabaseSettings server(const CommandLine &commandLine, const QString &settingsDirectory)
{
    DatabaseSettings settings = DatabaseSettings::read(settingsDirectory, settingsDirectory);
    if (settings.engine != DatabaseSettings::Engine::PostgreSQL) {
        const QString password = settings.password;
        settings = DatabaseSettings();
        settings.password = password;
        settings.name = QStringLiteral("lumidex");
    }
    settings.engine = DatabaseSettings::Engine::PostgreSQL;
    settings.engineName = QStringLiteral("PostgreSQL");
    if (commandLine.isSet(Host))
        settings.host = commandLine.value(Host);
    if (commandLine.isSet(Port))
        settings.port = commandLine.value(Port).toInt();
    if (commandLine.isSet(Name))
        settings.name = commandLine.value(Name);
    if (commandLine.isSet(User))
        settings.user = commandLine.value(User);
    if (commandLine.isSet(SslMode))
        settings.sslMode = commandLine.value(SslMode);
    return settings;
}

} // namespace DatabaseOptions
