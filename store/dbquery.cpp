#include "dbquery.h"

#include "dbconnection.h"
#include "storeerror.h"

namespace {
QString quoted(const QString &identifier)
{
    QString text = identifier;
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}
} // namespace

DbQuery::DbQuery(DbConnection &connection, const QString &name)
    : m_connection(connection), m_name(name)
{
}

void DbQuery::setUpdateTable(const QString &table, const QString &keyColumn,
                             const QString &identityColumn)
{
    m_table = table;
    m_keyColumn = keyColumn;
    m_identityColumn = identityColumn;
}

void DbQuery::close()
{
    m_state = State::Closed;
    m_hasRow = false;
    m_record = QSqlRecord();
    m_savedRecord = QSqlRecord();
    m_modified.clear();
}

void DbQuery::fail(const QString &message) const
{
    throw StoreError(QStringLiteral("%1: %2").arg(m_name, message));
}

void DbQuery::open(const Statement &statement)
{
    close();
    QSqlQuery query = statement.run(m_connection.ensureOpen());
    QSqlRecord record = query.record();
    const bool hasRow = query.next();
    if (hasRow) {
        for (int i = 0; i < record.count(); ++i)
            record.setValue(i, query.value(i));
    } else if (query.lastError().isValid()) {
        throw StoreError::from(query.lastError());
    }
    m_record = record;
    m_hasRow = hasRow;
    m_state = State::Browsing;
}

int DbQuery::execSql(const Statement &statement)
{
    close();
    return statement.run(m_connection.ensureOpen()).numRowsAffected();
}

DbField DbQuery::fieldByName(const QString &name)
{
    const int index = m_record.indexOf(name);
    if (index < 0)
        fail(QStringLiteral("找不到字段 '%1'").arg(name));
    return DbField(this, index);
}

QVariant DbQuery::value(int index) const
{
    // With no row at all every column reads as absent.
    if (m_state == State::Browsing && !m_hasRow)
        return {};
    return m_record.value(index);
}

void DbQuery::setValue(int index, const QVariant &value)
{
    if (m_state != State::Inserting && m_state != State::Editing)
        fail(QStringLiteral("数据集不在插入或编辑状态"));
    m_record.setValue(index, value);
    m_modified[index] = true;
}

void DbQuery::insert()
{
    if (m_state == State::Closed)
        fail(QStringLiteral("数据集未打开"));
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
    if (m_state != State::Browsing || !m_hasRow)
        fail(QStringLiteral("没有可编辑的当前记录"));
    m_savedRecord = m_record;
    m_modified = QList<bool>(m_record.count(), false);
    m_state = State::Editing;
}

bool DbQuery::checksIdentity() const
{
    return !m_identityColumn.isEmpty() && m_savedRecord.indexOf(m_identityColumn) >= 0;
}

// The INSERT of the new row, or the UPDATE of the row being edited, with
// the columns that were set.
Statement DbQuery::writeStatement() const
{
    Statement result;
    QStringList columns, marks;
    for (int i = 0; i < m_record.count(); ++i) {
        if (!m_modified.value(i))
            continue;
        const QString mark = QStringLiteral(":v%1").arg(columns.size());
        columns.append(quoted(m_record.fieldName(i)));
        marks.append(mark);
        result.bindings.append({mark, m_record.value(i)});
    }
    if (m_state == State::Inserting) {
        result.sql = columns.isEmpty()
                         ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(m_table))
                         : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(quoted(m_table), columns.join(QLatin1Char(',')),
                                    marks.join(QLatin1Char(',')));
        return result;
    }
    QStringList sets;
    for (qsizetype i = 0; i < columns.size(); ++i)
        sets.append(columns.at(i) + QLatin1Char('=') + marks.at(i));
    result.sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3=:key")
                     .arg(quoted(m_table), sets.join(QLatin1Char(',')), quoted(m_keyColumn));
    result.bindings.append({QStringLiteral(":key"), m_savedRecord.value(m_keyColumn)});
    if (checksIdentity()) {
        result.sql += QStringLiteral(" AND %1 IS :identity").arg(quoted(m_identityColumn));
        result.bindings.append(
            {QStringLiteral(":identity"), m_savedRecord.value(m_identityColumn)});
    }
    return result;
}

void DbQuery::post()
{
    if (m_state != State::Inserting && m_state != State::Editing)
        fail(QStringLiteral("数据集不在插入或编辑状态"));
    if (m_table.isEmpty() || m_record.indexOf(m_keyColumn) < 0)
        fail(QStringLiteral("结果不可更新"));
    if (m_state == State::Editing && !m_modified.contains(true)) {
        m_state = State::Browsing;
        return;
    }

    const QSqlQuery query = writeStatement().run(m_connection.ensureOpen());
    if (m_state == State::Inserting) {
        m_record.setValue(m_keyColumn, query.lastInsertId());
        // The query now stands on the new row.
        m_hasRow = true;
    } else if (query.numRowsAffected() != 1) {
        // Another program removed the row since it was read: say so rather
        // than report a write that did not happen.
        fail(QStringLiteral("找不到要更新的记录，它可能已被其他程序删除"));
    }
    m_modified.clear();
    m_savedRecord = QSqlRecord();
    m_state = State::Browsing;
}
