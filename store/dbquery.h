#pragma once

#include "dbfield.h"
#include "statement.h"

#include <QSqlRecord>
#include <QString>

class DbConnection;

// A statement with the first row of its result, the current row. A query
// whose result carries the table's key can put its current row into editing,
// or start a new row, and post it back: the row written is the row that was
// read.
class DbQuery
{
public:
    enum class State
    {
        Closed,
        Browsing,
        Inserting,
        Editing
    };

    // The name goes into the query's messages.
    DbQuery(DbConnection &connection, const QString &name);

    // The table that insert() and edit() write to, and its key column. An
    // identity column, when given, must still hold the value it was read
    // with when an edited row is written back: the key of a row that another
    // program removed may have been given to a new row meanwhile. So must a
    // version column, which the engine counts up with every change of the
    // row: an edited row is then written only if nobody changed it since it
    // was read.
    void setUpdateTable(const QString &table, const QString &keyColumn,
                        const QString &identityColumn = QString(),
                        const QString &versionColumn = QString());

    // Closes, then runs the statement; stands on its first row or is empty.
    // The rest of the result is not kept, so that no statement stays open on
    // the file and holds its lock while the user reads.
    void open(const Statement &statement);
    // Runs a statement that returns no rows; returns how many rows it
    // changed.
    int execSql(const Statement &statement);
    // Discards the result, and a row being inserted or edited.
    void close();

    State state() const { return m_state; }
    bool isEmpty() const { return !m_hasRow; }

    DbField fieldByName(const QString &name);
    // The key of the current row; fails when the result does not carry it.
    QVariant currentKey();

    void insert();
    void edit();
    void post();

private:
    friend class DbField;
    QVariant value(int index) const;
    void setValue(int index, const QVariant &value);
    Statement writeStatement() const;
    bool checksIdentity() const;
    bool checksVersion() const;
    bool rowStillThere();
    QSqlQuery run(const Statement &statement, bool writing);
    [[noreturn]] void fail(const QString &message) const;

    DbConnection &m_connection;
    QString m_name;
    QString m_table;
    QString m_keyColumn;
    QString m_identityColumn;
    QString m_versionColumn;

    State m_state = State::Closed;
    bool m_hasRow = false;
    QSqlRecord m_record;      // the current row, as read or as being written
    QSqlRecord m_savedRecord; // the row before insert() or edit()
    QList<bool> m_modified;
};
