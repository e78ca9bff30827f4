// Builds a database file from entries written as UTF-8 JSON Lines, one
// object per entry with the column names as keys. Long texts carry CR LF
// between lines. The new file replaces OUTPUT only once it is complete; on a
// server, the new tables replace the old ones in one transaction.

#include "commandline.h"
#include "databasebuilder.h"
#include "databaseoptions.h"
#include "datalocation.h"
#include "jsonentry.h"
#include "replacementfile.h"
#include "storeerror.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace {

// The entries of one input file; a line that is not an entry stops the
// build with the file and the line named.
void addEntries(DatabaseBuilder &builder, const QString &input)
{
    QFile file(input);
    if (!file.open(QIODevice::ReadOnly))
        throw StoreError(QStringLiteral("无法读取 %1：%2").arg(input, file.errorString()));
    int lineNumber = 0;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        ++lineNumber;
        if (line.isEmpty())
            continue;
        try {
            QJsonParseError error;
            const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
            if (error.error != QJsonParseError::NoError)
                throw StoreError(error.errorString());
            if (!doc.isObject())
                throw StoreError(QStringLiteral("这一行不是 JSON 对象"));
            builder.addEntry(JsonEntry::values(doc.object()));
        } catch (const StoreError &e) {
            throw StoreError(
                QStringLiteral("%1:%2: %3").arg(input).arg(lineNumber).arg(e.message()));
        }
    }
    if (file.error() != QFileDevice::NoError)
        throw StoreError(QStringLiteral("无法读取 %1：%2").arg(input, file.errorString()));
}

// The entries of every input, committed; their number.
qint64 build(DatabaseBuilder &builder, const QStringList &inputs)
{
    for (const QString &input : inputs)
        addEntries(builder, input);
    builder.commit();
    return builder.entryCount();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    CommandLine commandLine(QStringLiteral(
        "把以 UTF-8 JSON Lines 写成的函数资料（每行一个条目，以列名为键）建成数据库文件\n"
        "OUTPUT.mdb。新文件完整写好后才取代已有的 OUTPUT.mdb。\n"
        "\n"
        "加上 --server 等选项时写入数据库服务器，不给 OUTPUT.mdb：服务器上已有的函数表\n"
        "在同一事务中被取代。\n"
        "\n"
        "退出码: 0 成功，1 建库失败（OUTPUT.mdb 未作改动），2 命令行有误。"));
    DatabaseOptions::add(commandLine);
    commandLine.addArgument(QStringLiteral("OUTPUT.mdb"),
                            QStringLiteral("要建成的数据库文件；写入服务器时不给。"));
    commandLine.addArgument(QStringLiteral("INPUT.jsonl"),
                            QStringLiteral("函数资料，可以给出多个文件。"),
                            CommandLine::Arity::ZeroOrMore);
    if (const std::optional<int> exitCode = commandLine.process())
        return *exitCode;
    QTextStream err(stderr);
    QStringList files = commandLine.arguments();
    // On a server there is no OUTPUT.mdb: every argument is an input.
    const bool onServer = DatabaseOptions::serverGiven(commandLine);
    if (!onServer && files.size() < 2)
        return commandLine.fail(QStringLiteral("缺少参数 INPUT.jsonl。"));
    try {
        QString target;
        qint64 entries = 0;
        if (onServer) {
            const DatabaseSettings server =
                DatabaseOptions::server(commandLine, DataLocation::ofProgram().settingsDirectory());
            DatabaseBuilder builder(server, true);
            entries = build(builder, files);
            target = server.describe();
        } else {
            target = files.takeFirst();
            // Written beside OUTPUT and moved onto it in one step, so there is
            // never a moment without a database, nor one with half of it.
            ReplacementFile file(target);
            {
                DatabaseBuilder builder(file.path());
                entries = build(builder, files);
            }
            file.place(ReplacementFile::Existing::Replace);
        }
        err << "已写入 " << entries << " 个条目到 " << target << "\n";
    } catch (const StoreError &e) {
        err << "lumidex-builddb: " << e.message() << "\n";
        return 1;
    }
    return 0;
}
