#include "databasebuilder.h"

#include "sqliteengine.h"
#include "storeerror.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QSqlQuery>

namespace {
QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("lumidex-builder-%1").arg(counter.fetchAndAddRelaxed(1));
}
} // namespace

const QStringList &DatabaseBuilder::columns()
{
    static const QStringList names = {
        QStringLiteral("name"),      QStringLiteral("libsclass"), QStringLiteral("class"),
        QStringLiteral("win95"),     QStringLiteral("winnt"),     QStringLiteral("explain"),
        QStringLiteral("declare"),   QStringLiteral("others"),    QStringLiteral("returned"),
        QStringLiteral("parameter"), QStringLiteral("other"),     QStringLiteral("recode"),
        QStringLiteral("sign"),
    };
    return names;
}

DatabaseBuilder::DatabaseBuilder(const QString &path) : m_connectionName(nextConnectionName())
{
    m_db = SqliteEngine::createNew(m_connectionName, path);
    if (!m_db.transaction()) {
        const QString text = SqliteEngine::message(m_db.lastError());
        m_db = QSqlDatabase();
        SqliteEngine::remove(m_connectionName);
        throw StoreError(text);
    }
    QStringList names, marks;
    for (const QString &column : columns()) {
        names.append(QLatin1Char('"') + column + QLatin1Char('"'));
        marks.append(QLatin1Char(':') + column);
    }
    m_insert = std::make_unique<QSqlQuery>(m_db);
    if (!m_insert->prepare(QStringLiteral("INSERT INTO winfun (%1) VALUES (%2)")
                               .arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))))
        throw StoreError(SqliteEngine::message(m_insert->lastError()));
}

DatabaseBuilder::~DatabaseBuilder()
{
    m_insert.reset();
    if (m_db.isValid() && !m_committed)
        m_db.rollback();
    m_db = QSqlDatabase();
    SqliteEngine::remove(m_connectionName);
}

void DatabaseBuilder::addEntry(const QVariantHash &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (!columns().contains(it.key()))
            throw StoreError(QStringLiteral("未知的列: %1").arg(it.key()));
    }
    QSqlQuery &query = *m_insert;
    for (const QString &column : columns()) {
        QVariant value = values.value(column);
        if (column == QLatin1String("sign") && !value.isNull())
            value = value.toBool() ? 1 : 0;
        query.bindValue(QLatin1Char(':') + column, value);
    }
    if (!query.exec())
        throw StoreError(SqliteEngine::message(query.lastError()));
    ++m_count;
}

void DatabaseBuilder::commit()
{
    if (!m_db.commit())
        throw StoreError(SqliteEngine::message(m_db.lastError()));
    m_committed = true;
}
