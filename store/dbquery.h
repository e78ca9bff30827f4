#pragma once

#include "dbfield.h"
#include "namelist.h"

#include <QObject>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

class DbConnection;

// A statement with its result, read forward row by row. A query whose result
// carries the table's key can put its current row into editing, or start a
// new row, and post it back: the row written is the row that was read.
class DbQuery : public QObject
{
    Q_OBJECT
public:
    enum class State
    {
        Closed,
        Browsing,
        Inserting,
        Editing
    };

    DbQuery(DbConnection *connection, QObject *parent = nullptr);
    ~DbQuery() override;

    // The table that insert() and edit() write to, and its key column. An
    // identity column, when given, must still hold the value it was read
    // with when an edited row is written back: the key of a row that another
    // program removed may have been given to a new row meanwhile.
    void setUpdateTable(const QString &table, const QString &keyColumn,
                        const QString &identityColumn = QString());

    // Replaces the statement and forgets the parameters bound to the old one.
    void setSql(const QString &sql);
    void bindValue(const QString &placeholder, const QVariant &value);

    // Closes, then runs the statement; stands on the first row or is empty.
    void open();
    // Like open(), for a statement whose rows are names: only the first column
    // is kept, all its texts in one buffer, so that a list of a million names
    // is read quickly and held compactly.
    void openNames();
    // The first column from the current row to the end, which leaves the
    // query past its last row.
    NameList readNamesToEnd();
    // Runs a statement that returns no rows.
    void execSql();
    // Discards the result, and a row being inserted or edited.
    void close();

    State state() const { return m_state; }
    bool isActive() const { return m_state != State::Closed; }
    bool eof() const { return m_eof; }
    bool isEmpty() const { return !m_hadRow; }
    void next();

    DbField fieldByName(const QString &name);
    bool hasField(const QString &name) const { return m_record.indexOf(name) >= 0; }

    void insert();
    void edit();
    void post();

private:
    friend class DbField;
    QVariant value(int index) const;
    void setValue(int index, const QVariant &value);
    void loadRow();
    // Prepares the statement, binds its parameters and runs it.
    QSqlQuery runStatement();
    // Stands on the first row of the result just read, or is empty.
    void startBrowsing(bool hasRows);
    qsizetype rowCount() const;
    void requireWriting() const;
    bool checksIdentity() const;
    [[noreturn]] void fail(const QString &message);

    DbConnection *m_connection;
    QString m_sql;
    QList<std::pair<QString, QVariant>> m_params;
    QString m_table;
    QString m_keyColumn;
    QString m_identityColumn;

    State m_state = State::Closed;
    // The whole result is fetched when the query opens, so that no statement
    // stays open on the file and holds its lock while the user reads.
    QSqlRecord m_columns;
    QList<QVariant> m_rows; // row after row, m_columns.count() values each
    NameList m_names;       // instead of m_rows, after openNames()
    bool m_namesOnly = false;
    qsizetype m_rowIndex = 0;
    QSqlRecord m_record;      // the current row, as read or as being written
    QSqlRecord m_savedRecord; // the row before insert() or edit()
    QList<bool> m_modified;
    bool m_eof = true;
    bool m_hadRow = false;
};
