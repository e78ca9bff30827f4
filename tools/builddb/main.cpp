// Builds a database file from entries written as UTF-8 JSON Lines, one
// object per entry with the column names as keys. Long texts carry CR LF
// between lines. The new file replaces OUTPUT only once it is complete.

#include "databasebuilder.h"
#include "storeerror.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <filesystem>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        err << "用法: lumidex-builddb OUTPUT.mdb INPUT.jsonl...\n";
        return 2;
    }
    const QString output = args.at(1);
    const QString partial = output + QStringLiteral(".new");
    QFile::remove(partial);
    try {
        {
            DatabaseBuilder builder(partial);
            for (const QString &input : args.mid(2)) {
                QFile file(input);
                if (!file.open(QIODevice::ReadOnly))
                    throw StoreError(QStringLiteral("无法读取 %1").arg(input));
                int lineNumber = 0;
                while (!file.atEnd()) {
                    const QByteArray line = file.readLine().trimmed();
                    ++lineNumber;
                    if (line.isEmpty())
                        continue;
                    QJsonParseError error;
                    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
                    if (!doc.isObject())
                        throw StoreError(QStringLiteral("%1:%2: %3")
                                             .arg(input)
                                             .arg(lineNumber)
                                             .arg(error.errorString()));
                    builder.addEntry(doc.object().toVariantHash());
                }
            }
            builder.commit();
            err << builder.entryCount() << " entries -> " << output << "\n";
        }
        // Replaces the old file in one step, so there is never a moment
        // without a database.
        std::error_code error;
        std::filesystem::rename(QFile::encodeName(partial).toStdString(),
                                QFile::encodeName(output).toStdString(), error);
        if (error)
            throw StoreError(QStringLiteral("无法写入 %1").arg(output));
    } catch (const StoreError &e) {
        QFile::remove(partial);
        err << e.message() << "\n";
        return 1;
    }
    return 0;
}
