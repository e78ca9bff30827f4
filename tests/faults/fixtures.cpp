#include "fixtures.h"

#include "databasebuilder.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace Fixtures {

QVariantHash fixtureEntry(const QString &name, const QVariantHash &values)
{
    QVariantHash result = {
        {QStringLiteral("name"), name},
        {QStringLiteral("libsclass"), QStringLiteral("user32")},
        {QStringLiteral("class"), 1},
        {QStringLiteral("win95"), QStringLiteral("Yes")},
        {QStringLiteral("winnt"), QStringLiteral("No")},
        {QStringLiteral("explain"), QStringLiteral("说明 ") + name},
        {QStringLiteral("declare"),
         QStringLiteral("Declare Function %1 Lib \"user32\" () As Long").arg(name)},
        {QStringLiteral("others"), QStringLiteral("参数 ") + name},
        {QStringLiteral("recode"), QStringLiteral("例子 ") + name},
        {QStringLiteral("sign"), false},
    };
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        result.insert(it.key(), it.value());
    return result;
}

void buildDatabase(const QString &path, const QList<QVariantHash> &entries)
{
    DatabaseBuilder builder(path);
    for (const QVariantHash &entry : entries)
        builder.addEntry(entry);
    builder.commit();
}

QList<QVariantHash> twoEntries()
{
    return {fixtureEntry(QStringLiteral("Alpha"), {{QStringLiteral("sign"), true}}),
            fixtureEntry(QStringLiteral("Beta"))};
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

void buildWithSql(const QString &path, const QStringList &statements)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(path);
        if (!db.open())
            qFatal("cannot create %s", qPrintable(path));
        QSqlQuery query(db);
        for (const QString &sql : statements) {
            if (!query.exec(sql))
                qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
}

QSqlDatabase storeConnection()
{
    static const QRegularExpression storeName(QStringLiteral("^lumidex-\\d+$"));
    for (const QString &name : QSqlDatabase::connectionNames()) {
        if (storeName.match(name).hasMatch())
            return QSqlDatabase::database(name, false);
    }
    return {};
}

} // namespace Fixtures
