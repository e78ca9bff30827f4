#pragma once

#include "connectionhandle.h"

#include <QString>

class QSqlDatabase;
class StorageEngine;

// The database connection: its connection string, and the engine that opens
// it. Opening never asks the user anything; it succeeds or throws
// StoreError.
class DbConnection
{
public:
    explicit DbConnection(StorageEngine &engine);

    // Kept as given. It holds the password, so it goes into no message.
    void setConnectionString(const QString &text) { m_connectionString = text; }
    QString connectionString() const { return m_connectionString; }

    void open();
    void close() { m_handle.remove(); }
    bool isOpen() const { return m_handle.isOpen(); }

    // The connection, opened again if an earlier attempt failed, and ready
    // for the next statement.
    QSqlDatabase &ensureOpen();
    StorageEngine &engine() { return m_engine; }

private:
    StorageEngine &m_engine;
    QString m_connectionString;
    ConnectionHandle m_handle;
};
