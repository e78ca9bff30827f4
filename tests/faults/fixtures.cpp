#include "fixtures.h"

#include "testdatabase.h"

#include <QFile>
#include <QRegularExpression>

namespace Fixtures {

QVariantHash fixtureEntry(const QString &name, const QVariantHash &values)
{
    QVariantHash overrides = {{QStringLiteral("winnt"), QStringLiteral("No")}};
    overrides.insert(values);
    return TestDatabase::entry(name, overrides);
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

QSqlDatabase storeConnection()
{
    static const QRegularExpression storeName(QStringLiteral("^lumidex-store-\\d+$"));
    for (const QString &name : QSqlDatabase::connectionNames()) {
        if (storeName.match(name).hasMatch())
            return QSqlDatabase::database(name, false);
    }
    return {};
}

} // namespace Fixtures
