#include "dbconnection.h"

#include "connectionstring.h"
#include "sqliteengine.h"
#include "storeerror.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QSqlQuery>

namespace {
QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("lumidex-%1").arg(counter.fetchAndAddRelaxed(1));
}
} // namespace

DbConnection::DbConnection(QObject *parent) : QObject(parent), m_name(nextConnectionName()) {}

DbConnection::~DbConnection()
{
    close();
}

void DbConnection::open()
{
    if (isOpen())
        return;
    // SQLite files carry no password: PWD is read and left unused here. The
    // connection string is never put into a message, since it holds it.
    const ConnectionString parsed = ConnectionString::parse(m_connectionString);
    m_db = SqliteEngine::openExisting(m_name, parsed.databaseFile());
}

void DbConnection::close()
{
    if (!m_db.isValid())
        return;
    m_db.close();
    m_db = QSqlDatabase();
    SqliteEngine::remove(m_name);
}

bool DbConnection::isOpen() const
{
    return m_db.isValid() && m_db.isOpen();
}

QSqlDatabase &DbConnection::ensureOpen()
{
    open();
    // Another program may have changed the tables since our last statement.
    // SQLite notices only when a statement runs, and then prepares it anew
    // with other columns, which Qt's driver does not expect: it copies the
    // row with the column count of the first preparation, past the end of
    // its buffer. A statement that reads the schema brings it up to date
    // before the caller's statement is prepared.
    // Its failure (a lock that did not go) is the caller's failure: waiting
    // again for the caller's statement would double the wait.
    QSqlQuery refresh(m_db);
    if (!refresh.exec(QStringLiteral("SELECT 1 FROM sqlite_master LIMIT 1")))
        throw StoreError(SqliteEngine::message(refresh.lastError()));
    return m_db;
}
