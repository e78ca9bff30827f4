#pragma once

#include <QSqlDatabase>
#include <QVariantHash>

// The database files the fault cases start from, and access to files and to
// the store's own connection.
namespace Fixtures {

// A short entry with the given name and values over the defaults; unlike
// the shared entry, not marked for NT.
QVariantHash fixtureEntry(const QString &name, const QVariantHash &values = {});
// The two entries most cases start from; Alpha is bookmarked.
QList<QVariantHash> twoEntries();

QByteArray readBytes(const QString &path);
void writeBytes(const QString &path, const QByteArray &bytes);

// The store's own connection to the file, found among Qt's connections.
QSqlDatabase storeConnection();

} // namespace Fixtures
