// lumidex-copydb: copies a database file to a PostgreSQL server, or the
// server's database to a file, every entry field for field.

#include "commandline.h"
#include "databasebuilder.h"
#include "databasecopy.h"
#include "databaseoptions.h"
#include "datalocation.h"
#include "replacementfile.h"
#include "storeerror.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    CommandLine commandLine(QStringLiteral(
        "把数据库文件 FILE.mdb 复制到 PostgreSQL 服务器上（--to-server），或把服务器上的\n"
        "数据库复制成文件 FILE.mdb（--from-server）：每个函数的每个字段原样复制，书签是\n"
        "执行复制的数据库用户的书签。复制在一个事务中完成：失败时目标不变。服务器由\n"
        "lumidex.ini 的 [Database] 或下面的选项给出。\n"
        "\n"
        "退出码: 0 成功，1 复制失败（目标未作改动），2 命令行有误。"));
    commandLine.addOption(
        {QStringLiteral("to-server"), QStringLiteral("把 FILE.mdb 复制到服务器。")});
    commandLine.addOption(
        {QStringLiteral("from-server"), QStringLiteral("把服务器上的数据库复制成 FILE.mdb。")});
    commandLine.addOption(
        {QStringLiteral("replace"),
         QStringLiteral("目标已有数据库时取代它（服务器上的表，或已有的文件）。")});
    DatabaseOptions::add(commandLine);
    commandLine.addArgument(QStringLiteral("FILE.mdb"), QStringLiteral("数据库文件。"));
    if (const std::optional<int> exitCode = commandLine.process())
        return *exitCode;
    const bool toServer = commandLine.isSet(QStringLiteral("to-server"));
    if (toServer == commandLine.isSet(QStringLiteral("from-server")))
        return commandLine.fail(QStringLiteral("请给出 --to-server 或 --from-server 之一。"));
    const bool replace = commandLine.isSet(QStringLiteral("replace"));
    const QString file = commandLine.arguments().first();
    const DatabaseSettings server =
        DatabaseOptions::server(commandLine, DataLocation::ofProgram().settingsDirectory());

    QTextStream out(stdout);
    QTextStream err(stderr);
    try {
        if (toServer) {
            if (!QFileInfo::exists(file))
                throw StoreError(QStringLiteral("文件 %1 不存在").arg(file));
            DatabaseBuilder builder(server, replace);
            const qint64 count = DatabaseCopy::run(DatabaseSettings::forFile(file), builder);
            builder.commit();
            out << "已把 " << count << " 个函数从 " << file << " 复制到 " << server.describe()
                << "\n";
            return 0;
        }
        if (QFileInfo::exists(file) && !replace)
            throw StoreError(
                QStringLiteral("文件 %1 已存在，未作改动。如要替换它，请加上 --replace").arg(file));
        // The copy replaces the file only once it is complete.
        ReplacementFile replacement(file);
        qint64 count = 0;
        {
            DatabaseBuilder builder(replacement.path());
            count = DatabaseCopy::run(server, builder);
            builder.commit();
        }
        replacement.place(replace ? ReplacementFile::Existing::Replace
                                  : ReplacementFile::Existing::Keep);
        out << "已把 " << count << " 个函数从 " << server.describe() << " 复制到 " << file << "\n";
    } catch (const StoreError &e) {
        err << "lumidex-copydb: " << e.message() << "\n";
        return 1;
    }
    return 0;
}
