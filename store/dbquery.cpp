#include "dbquery.h"

#include "dbconnection.h"
#include "sqliteengine.h"
#include "storeerror.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

namespace {
QString quoted(const QString &identifier)
{
    QString text = identifier;
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}
} // namespace

DbQuery::DbQuery(DbConnection *connection, QObject *parent)
    : QObject(parent), m_connection(connection)
{
}

DbQuery::~DbQuery() = default;

void DbQuery::setUpdateTable(const QString &table, const QString &keyColumn,
                             const QString &identityColumn)
{
    m_table = table;
    m_keyColumn = keyColumn;
    m_identityColumn = identityColumn;
}

void DbQuery::setSql(const QString &sql)
{
    m_sql = sql;
    m_params.clear();
}

void DbQuery::bindValue(const QString &placeholder, const QVariant &value)
{
    m_params.append({placeholder, value});
}

void DbQuery::close()
{
    m_state = State::Closed;
    m_columns = QSqlRecord();
    m_rows.clear();
    m_names = NameList();
    m_namesOnly = false;
    m_rowIndex = 0;
    m_record = QSqlRecord();
    m_savedRecord = QSqlRecord();
    m_modified.clear();
    m_eof = true;
    m_hadRow = false;
}

void DbQuery::fail(const QString &message)
{
    throw StoreError(message);
}

void DbQuery::open()
{
    close();
    QSqlQuery query = runStatement();

    QSqlRecord columns = query.record();
    const int count = columns.count();
    QList<QVariant> rows;
    while (query.next()) {
        for (int i = 0; i < count; ++i)
            rows.append(query.value(i));
    }
    if (query.lastError().isValid())
        fail(SqliteEngine::message(query.lastError()));

    m_columns = columns;
    m_rows = std::move(rows);
    startBrowsing(!m_rows.isEmpty());
}

void DbQuery::startBrowsing(bool hasRows)
{
    m_record = m_columns;
    m_state = State::Browsing;
    m_hadRow = hasRows;
    m_eof = !m_hadRow;
    loadRow();
}

void DbQuery::openNames()
{
    close();
    NameList names;
    const QString column =
        SqliteEngine::readTexts(m_connection->ensureOpen(), m_sql, m_params, names);

    m_columns = QSqlRecord();
    m_columns.append(QSqlField(column, QMetaType(QMetaType::QString)));
    m_names = std::move(names);
    m_namesOnly = true;
    startBrowsing(!m_names.isEmpty());
}

NameList DbQuery::readNamesToEnd()
{
    NameList names;
    if (m_state != State::Browsing || m_eof)
        return names;
    if (m_namesOnly && m_rowIndex == 0) {
        names = m_names; // shared, not copied
    } else if (m_namesOnly) {
        for (qsizetype row = m_rowIndex; row < m_names.size(); ++row)
            names.append(m_names.at(row));
    } else {
        const DbField field = fieldByName(m_columns.fieldName(0));
        while (!m_eof) {
            names.append(field.asString());
            next();
        }
    }
    m_rowIndex = rowCount() - 1;
    m_eof = true;
    return names;
}

qsizetype DbQuery::rowCount() const
{
    if (m_namesOnly)
        return m_names.size();
    const int count = m_columns.count();
    return count == 0 ? 0 : m_rows.size() / count;
}

void DbQuery::loadRow()
{
    const int count = m_columns.count();
    if (count == 0 || m_eof)
        return;
    if (m_namesOnly) {
        m_record.setValue(0, m_names.at(m_rowIndex).toString());
        return;
    }
    for (int i = 0; i < count; ++i)
        m_record.setValue(i, m_rows.at(m_rowIndex * count + i));
}

void DbQuery::next()
{
    if (m_state != State::Browsing || m_eof)
        return;
    if (m_rowIndex + 1 >= rowCount()) {
        m_eof = true;
        return;
    }
    ++m_rowIndex;
    loadRow();
}

void DbQuery::execSql()
{
    close();
    runStatement();
}

QSqlQuery DbQuery::runStatement()
{
    QSqlQuery query(m_connection->ensureOpen());
    query.setForwardOnly(true);
    if (!query.prepare(m_sql))
        fail(SqliteEngine::message(query.lastError()));
    for (const auto &[name, value] : std::as_const(m_params))
        query.bindValue(name, value);
    if (!query.exec())
        fail(SqliteEngine::message(query.lastError()));
    return query;
}

DbField DbQuery::fieldByName(const QString &name)
{
    const int index = m_record.indexOf(name);
    if (index < 0)
        fail(QStringLiteral("%1: 找不到字段 '%2'").arg(objectName(), name));
    return DbField(this, index);
}

QVariant DbQuery::value(int index) const
{
    // With no row at all every column reads as absent.
    if (m_state == State::Browsing && !m_hadRow)
        return {};
    return m_record.value(index);
}

void DbQuery::requireWriting() const
{
    if (m_state != State::Inserting && m_state != State::Editing)
        throw StoreError(QStringLiteral("%1: 数据集不在插入或编辑状态").arg(objectName()));
}

void DbQuery::setValue(int index, const QVariant &value)
{
    requireWriting();
    m_record.setValue(index, value);
    m_modified[index] = true;
}

void DbQuery::insert()
{
    if (m_state == State::Closed)
        fail(QStringLiteral("%1: 数据集未打开").arg(objectName()));
    if (m_state == State::Inserting || m_state == State::Editing)
        return;
    m_savedRecord = m_record;
    m_record.clearValues();
    m_modified = QList<bool>(m_record.count(), false);
    m_state = State::Inserting;
}

void DbQuery::edit()
{
    if (m_state == State::Inserting || m_state == State::Editing)
        return;
    if (m_state != State::Browsing || m_eof || !m_hadRow)
        fail(QStringLiteral("%1: 没有可编辑的当前记录").arg(objectName()));
    m_savedRecord = m_record;
    m_modified = QList<bool>(m_record.count(), false);
    m_state = State::Editing;
}

bool DbQuery::checksIdentity() const
{
    return !m_identityColumn.isEmpty() && m_savedRecord.indexOf(m_identityColumn) >= 0;
}

void DbQuery::post()
{
    requireWriting();
    if (m_table.isEmpty() || m_record.indexOf(m_keyColumn) < 0)
        fail(QStringLiteral("%1: 结果不可更新").arg(objectName()));

    QStringList columns;
    QList<QVariant> values;
    for (int i = 0; i < m_record.count(); ++i) {
        if (m_modified.value(i)) {
            columns.append(m_record.fieldName(i));
            values.append(m_record.value(i));
        }
    }

    QString sql;
    if (m_state == State::Inserting) {
        QStringList names, marks;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            names.append(quoted(columns.at(i)));
            marks.append(QStringLiteral(":v%1").arg(i));
        }
        sql = columns.isEmpty()
                  ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(m_table))
                  : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(quoted(m_table), names.join(QLatin1Char(',')),
                             marks.join(QLatin1Char(',')));
    } else {
        if (columns.isEmpty()) {
            m_state = State::Browsing;
            return;
        }
        QStringList sets;
        for (qsizetype i = 0; i < columns.size(); ++i)
            sets.append(QStringLiteral("%1=:v%2").arg(quoted(columns.at(i))).arg(i));
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3=:key")
                  .arg(quoted(m_table), sets.join(QLatin1Char(',')), quoted(m_keyColumn));
        if (checksIdentity())
            sql += QStringLiteral(" AND %1 IS :identity").arg(quoted(m_identityColumn));
    }

    QSqlQuery query(m_connection->ensureOpen());
    if (!query.prepare(sql))
        fail(SqliteEngine::message(query.lastError()));
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(QStringLiteral(":v%1").arg(i), values.at(i));
    if (m_state == State::Editing) {
        query.bindValue(QStringLiteral(":key"), m_savedRecord.value(m_keyColumn));
        if (checksIdentity())
            query.bindValue(QStringLiteral(":identity"), m_savedRecord.value(m_identityColumn));
    }
    if (!query.exec())
        fail(SqliteEngine::message(query.lastError()));

    if (m_state == State::Inserting) {
        m_record.setValue(m_keyColumn, query.lastInsertId());
        // The query now stands on the new row.
        m_hadRow = true;
        m_eof = false;
    } else if (query.numRowsAffected() != 1) {
        // Another program removed the row since it was read: say so rather
        // than report a write that did not happen.
        fail(QStringLiteral("%1: 找不到要更新的记录，它可能已被其他程序删除").arg(objectName()));
    }
    m_modified.clear();
    m_savedRecord = QSqlRecord();
    m_state = State::Browsing;
}
