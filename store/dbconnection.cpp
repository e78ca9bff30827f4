#include "dbconnection.h"

#include "storageengine.h"

DbConnection::DbConnection(StorageEngine &engine)
    : m_engine(engine), m_handle(QStringLiteral("store"))
{
}

void DbConnection::open()
{
    if (!isOpen())
        m_engine.open(m_handle);
}

QSqlDatabase &DbConnection::ensureOpen()
{
    open();
    m_engine.beforeStatement(m_handle.database());
    return m_handle.database();
}
