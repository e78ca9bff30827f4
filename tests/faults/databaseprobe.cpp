#include "databaseprobe.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>

DatabaseProbe::DatabaseProbe(const QString &path)
    : m_handle(QStringLiteral("fault-probe")), m_db(m_handle.add(QStringLiteral("QSQLITE")))
{
    m_db.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) +
                         QStringLiteral("?mode=rw"));
    m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
    if (!m_db.open())
        m_error = m_db.lastError().text();
}

QList<QVariantHash> DatabaseProbe::rows(const QString &sql, const QVariantHash &bindings)
{
    QList<QVariantHash> result;
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        m_error = query.lastError().text();
        return result;
    }
    for (auto it = bindings.cbegin(); it != bindings.cend(); ++it)
        query.bindValue(it.key(), it.value());
    if (!query.exec()) {
        m_error = query.lastError().text();
        return result;
    }
    while (query.next()) {
        const QSqlRecord record = query.record();
        QVariantHash row;
        for (int i = 0; i < record.count(); ++i)
            row.insert(record.fieldName(i), query.value(i));
        result.append(row);
    }
    return result;
}

QVariant DatabaseProbe::value(const QString &sql, const QVariantHash &bindings)
{
    const auto found = rows(sql, bindings);
    return found.isEmpty() || found.first().isEmpty() ? QVariant()
                                                      : found.first().constBegin().value();
}

bool DatabaseProbe::exec(const QString &sql, const QVariantHash &bindings)
{
    m_error.clear();
    rows(sql, bindings);
    return m_error.isEmpty();
}

QString DatabaseProbe::integrity()
{
    const QVariant result = value(QStringLiteral("PRAGMA integrity_check"));
    return result.isValid() ? result.toString() : m_error;
}

QList<QVariantHash> DatabaseProbe::snapshot()
{
    // Texts are compared as bytes, so that nothing is hidden by decoding.
    QStringList columns;
    for (const auto &row : rows(QStringLiteral("SELECT name FROM pragma_table_info('winfun')")))
        columns.append(QStringLiteral("CAST(\"%1\" AS BLOB) AS \"%1\"")
                           .arg(row.value(QStringLiteral("name")).toString()));
    if (columns.isEmpty())
        return {};
    return rows(QStringLiteral("SELECT %1 FROM winfun ORDER BY rowid").arg(columns.join(u',')));
}
