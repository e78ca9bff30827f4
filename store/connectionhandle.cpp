#include "connectionhandle.h"

#include <QAtomicInt>

ConnectionHandle::ConnectionHandle(const QString &purpose)
{
    static QAtomicInt counter;
    m_name = QStringLiteral("lumidex-%1-%2").arg(purpose).arg(counter.fetchAndAddRelaxed(1));
}

ConnectionHandle::~ConnectionHandle()
{
    remove();
}

QSqlDatabase &ConnectionHandle::add(const QString &driver)
{
    remove();
    m_db = QSqlDatabase::addDatabase(driver, m_name);
    return m_db;
}

void ConnectionHandle::remove()
{
    if (!m_db.isValid())
        return;
    m_db.close();
    // Qt removes a connection only once no handle to it is left.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}
