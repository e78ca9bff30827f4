#pragma once

#include <QObject>
#include <QSqlDatabase>

// The database connection: set its connection string, then open it. Opening
// never asks the user anything; it succeeds or throws StoreError.
class DbConnection : public QObject
{
    Q_OBJECT
public:
    explicit DbConnection(QObject *parent = nullptr);
    ~DbConnection() override;

    void setConnectionString(const QString &text) { m_connectionString = text; }
    QString connectionString() const { return m_connectionString; }

    void open();
    void close();
    bool isOpen() const;

    // Opens the connection again if an earlier attempt failed.
    QSqlDatabase &ensureOpen();
    QSqlDatabase &database() { return m_db; }

private:
    QString m_connectionString;
    QString m_name;
    QSqlDatabase m_db;
};
