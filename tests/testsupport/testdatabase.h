#pragma once

#include "connectionhandle.h"

#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QVariantHash>

// A database file "lumidex.mdb" with the program's schema in a temporary
// directory, filled with the given entries, and a connection of its own to
// look into it.
class TestDatabase
{
public:
    explicit TestDatabase(const QList<QVariantHash> &entries = {});

    QString directory() const { return m_dir.path(); }
    QString path() const;

    // A short entry with the given name and values over the defaults.
    static QVariantHash entry(const QString &name, const QVariantHash &values = {});
    // Writes a database with the program's schema and the given entries at
    // any path, as the program's tools write it.
    static void build(const QString &path, const QList<QVariantHash> &entries);
    // A database made with plain SQL, as another program would leave it.
    static void buildWithSql(const QString &path, const QStringList &statements);

    // Runs a statement on the file with its own connection; returns the rows.
    QList<QVariantHash> rows(const QString &sql, const QVariantHash &bindings = {});
    QVariantHash row(const QString &name);
    int count(const QString &where = QString());
    void exec(const QString &sql, const QVariantHash &bindings = {});

private:
    QSqlDatabase &db();

    QTemporaryDir m_dir;
    ConnectionHandle m_connection;
};
