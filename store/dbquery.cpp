#include "dbquery.h"

#include "dbconnection.h"
#include "storageengine.h"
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
                             const QString &identityColumn, const QString &versionColumn)
{
    m_table = table;
    m_keyColumn = keyColumn;
    m_identityColumn = identityColumn;
    m_versionColumn = versionColumn;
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

QSqlQuery DbQuery::run(const Statement &statement, bool writing)
{
    QSqlDatabase &db = m_connection.ensureOpen();
    try {
        return statement.run(db);
    } catch (const StoreError &error) {
        throw m_connection.engine().refine(error, writing);
    }
}

void DbQuery::open(const Statement &statement)
{
    close();
    QSqlQuery query = run(statement, false);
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
    return run(statement, true).numRowsAffected();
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

bool DbQuery::checksVersion() const
{
    return !m_versionColumn.isEmpty() && m_record.indexOf(m_versionColumn) >= 0;
}

// The INSERT of the new row, or the UPDATE of the row being edited, with
// the columns that were set. With a version column, either hands back the
// row's key and version as the table now holds them, the UPDATE only when
// it found the row.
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
    // Only where it is needed: SQLite reports a failure to commit a
    // statement that returns rows only once the statement is reset, which
    // Qt's driver does not look at.
    const QString returning =
        checksVersion()
            ? QStringLiteral(" RETURNING %1,%2").arg(quoted(m_keyColumn), quoted(m_versionColumn))
            : QString();
    if (m_state == State::Inserting) {
        result.sql = columns.isEmpty()
                         ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(m_table))
                         : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(quoted(m_table), columns.join(QLatin1Char(',')),
                                    marks.join(QLatin1Char(',')));
        result.sql += returning;
        return result;
    }
    QStringList sets;
    for (qsizetype i = 0; i < columns.size(); ++i)
        sets.append(columns.at(i) + QLatin1Char('=') + marks.at(i));
    result.sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3=:key")
                     .arg(quoted(m_table), sets.join(QLatin1Char(',')), quoted(m_keyColumn));
    result.bindings.append({QStringLiteral(":key"), m_savedRecord.value(m_keyColumn)});
    const StorageEngine &engine = m_connection.engine();
    if (checksIdentity()) {
        result.sql += QStringLiteral(" AND ") +
                      engine.sameValue(m_identityColumn, QStringLiteral(":identity"));
        result.bindings.append(
            {QStringLiteral(":identity"), m_savedRecord.value(m_identityColumn)});
    }
    if (checksVersion()) {
        result.sql += QStringLiteral(" AND %1=:version").arg(quoted(m_versionColumn));
        result.bindings.append({QStringLiteral(":version"), m_savedRecord.value(m_versionColumn)});
    }
    result.sql += returning;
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

    QSqlQuery query = run(writeStatement(), true);
    bool written;
    if (checksVersion()) {
        written = query.next();
        if (!written && query.lastError().isValid())
            throw m_connection.engine().refine(StoreError::from(query.lastError()), true);
        if (written) {
            m_record.setValue(m_keyColumn, query.value(0));
            m_record.setValue(m_versionColumn, query.value(1));
        }
    } else {
        written = m_state == State::Inserting || query.numRowsAffected() == 1;
        if (m_state == State::Inserting)
            m_record.setValue(m_keyColumn, query.lastInsertId());
    }
    if (!written) {
        // Another program removed the row since it was read, or changed it:
        // say which rather than report a write that did not happen.
        if (m_state == State::Editing && checksVersion() && rowStillThere())
            throw StoreError(QStringLiteral("%1: 记录在读出之后已被他人修改，没有写入").arg(m_name),
                             StoreError::Kind::EntryChanged);
        fail(QStringLiteral("找不到要更新的记录，它可能已被其他程序删除"));
    }
    // The query now stands on the written row.
    m_hasRow = true;
    m_modified.clear();
    m_savedRecord = QSqlRecord();
    m_state = State::Browsing;
}

QVariant DbQuery::currentKey()
{
    if (m_table.isEmpty() || m_record.indexOf(m_keyColumn) < 0)
        fail(QStringLiteral("结果不可更新"));
    return value(m_record.indexOf(m_keyColumn));
}

bool DbQuery::rowStillThere()
{
    QSqlQuery query = run(
        {QStringLiteral("SELECT 1 FROM %1 WHERE %2=:key").arg(quoted(m_table), quoted(m_keyColumn)),
         {{QStringLiteral(":key"), m_savedRecord.value(m_keyColumn)}}},
        false);
    return query.next();
}
