#pragma once

#include <QByteArray>
#include <QStringList>
#include <QVariantList>

class QSqlDatabase;
struct pg_conn;

// Rows sent into a table of a PostgreSQL server with COPY ... FROM STDIN,
// through the connection's own libpq handle: a million rows in the time
// that row-by-row inserts take for a few thousand. The copy belongs to the
// transaction the connection is in.
class PostgresCopy
{
public:
    // Starts the copy into those columns. Throws StoreError.
    PostgresCopy(QSqlDatabase &db, const QString &table, const QStringList &columns);
    // A copy not finished is ended as failed: none of its rows is stored.
    ~PostgresCopy();
    PostgresCopy(const PostgresCopy &) = delete;
    PostgresCopy &operator=(const PostgresCopy &) = delete;

    // One value per column; a null QVariant stores NULL, a bool true or
    // false, anything else its text.
    void addRow(const QVariantList &values);
    // Sends the rest and ends the copy; throws StoreError with the server's
    // message when it refused a row.
    void finish();

private:
    void send();
    [[noreturn]] void fail();

    pg_conn *m_conn;
    QByteArray m_buffer;
    bool m_open = false;
};
