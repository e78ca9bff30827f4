#include "databasebuilder.h"

#include "sqliteengine.h"
#include "statement.h"
#include "storeerror.h"
#include "winfuncolumns.h"

#include <QSqlQuery>

DatabaseBuilder::DatabaseBuilder(const QString &path) : m_handle(QStringLiteral("builder"))
{
    SqliteEngine::createNew(m_handle, path);
    QSqlDatabase &db = m_handle.database();
    if (!db.transaction()) {
        const StoreError error = StoreError::from(db.lastError());
        m_handle.remove();
        throw error;
    }
    QStringList names, marks;
    for (const WinfunColumn &column : WinfunColumns::all()) {
        names.append(QLatin1Char('"') + column.name + QLatin1Char('"'));
        marks.append(QLatin1Char(':') + column.name);
    }
    m_insert = std::make_unique<QSqlQuery>(db);
    if (!m_insert->prepare(QStringLiteral("INSERT INTO winfun (%1) VALUES (%2)")
                               .arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))))
        throw StoreError::from(m_insert->lastError());
}

DatabaseBuilder::~DatabaseBuilder()
{
    m_insert.reset();
    if (m_handle.isOpen() && !m_committed)
        m_handle.database().rollback();
}

void DatabaseBuilder::addEntry(const QVariantHash &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const WinfunColumn *column = WinfunColumns::find(it.key());
        if (!column || column->name != it.key())
            throw StoreError(QStringLiteral("未知的列: %1").arg(it.key()));
    }
    QSqlQuery &query = *m_insert;
    for (const WinfunColumn &column : WinfunColumns::all()) {
        QVariant value = values.value(column.name);
        if (column.kind == WinfunColumn::Kind::Boolean && !value.isNull())
            value = value.toBool() ? 1 : 0;
        Statement::bind(query, QLatin1Char(':') + column.name, value);
    }
    if (!query.exec())
        throw StoreError::from(query.lastError());
    ++m_count;
}

void DatabaseBuilder::commit()
{
    if (!m_handle.database().commit())
        throw StoreError::from(m_handle.database().lastError());
    m_committed = true;
}
