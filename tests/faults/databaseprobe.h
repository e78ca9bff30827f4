#pragma once

#include "connectionhandle.h"

#include <QSqlDatabase>
#include <QVariantHash>

// A connection of the suite's own to a database file, to look at what the
// program left in it. It never creates a file.
class DatabaseProbe
{
public:
    explicit DatabaseProbe(const QString &path);

    bool isOpen() const { return m_db.isOpen(); }
    QString lastError() const { return m_error; }

    // Rows of a statement, or an empty list with lastError() set.
    QList<QVariantHash> rows(const QString &sql, const QVariantHash &bindings = {});
    QVariant value(const QString &sql, const QVariantHash &bindings = {});
    bool exec(const QString &sql, const QVariantHash &bindings = {});

    // "ok" when the file is sound.
    QString integrity();
    // Every column of every row, texts as their stored bytes, in key order.
    QList<QVariantHash> snapshot();

private:
    ConnectionHandle m_handle;
    QSqlDatabase &m_db;
    QString m_error;
};
