#pragma once

#include <QSqlDatabase>
#include <QString>

// A Qt SQL connection that this object alone owns: added under a name no
// other connection has, and closed and removed with the object.
class ConnectionHandle
{
public:
    // purpose only goes into the name, for whoever reads Qt's warnings.
    explicit ConnectionHandle(const QString &purpose);
    ~ConnectionHandle();
    ConnectionHandle(const ConnectionHandle &) = delete;
    ConnectionHandle &operator=(const ConnectionHandle &) = delete;

    // Adds the connection with the driver, in place of an earlier one.
    QSqlDatabase &add(const QString &driver);
    QSqlDatabase &database() { return m_db; }
    bool isOpen() const { return m_db.isValid() && m_db.isOpen(); }
    // Closes the connection and removes it; no error when there is none.
    void remove();

private:
    QString m_name;
    QSqlDatabase m_db;
};
