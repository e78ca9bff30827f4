#include "functionstore.h"

#include "dbconnection.h"
#include "dbquery.h"
#include "sqliteengine.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {
const QString DatabaseFileName = QStringLiteral("lumidex.mdb");

// Attributes of the original Access driver; kept so that the string has the
// same shape for every engine, ignored by SQLite.
const QString DriverAttributes = QStringLiteral(
    ";DefaultDir=;DRIVER={Microsoft Access Driver (*.mdb)};DriverId=25;FIL=MS Access;"
    "ImplicitCommitSync=Yes;MaxBufferSize=512;MaxScanRows=8;PageTimeout=5;SafeTransactions=0;"
    "Threads=3;UserCommitSync=Yes;PWD=");
} // namespace

FunctionStore::FunctionStore(const QString &databaseDirectory, const QString &password,
                             QObject *parent)
    : QObject(parent), m_directory(databaseDirectory), m_password(password),
      m_connection(new DbConnection(this)), m_query1(new DbQuery(m_connection, this)),
      m_query2(new DbQuery(m_connection, this))
{
    m_connection->setObjectName(QStringLiteral("ADOConnection1"));
    m_query1->setObjectName(QStringLiteral("ADOQuery1"));
    m_query2->setObjectName(QStringLiteral("ADOQuery2"));
    // Names never change once stored: a row under the same key with another
    // name is another entry.
    m_query1->setUpdateTable(QStringLiteral("winfun"), QStringLiteral("id"),
                             QStringLiteral("name"));
}

FunctionStore::~FunctionStore()
{
    // Queries first, then the connection.
    delete m_query1;
    delete m_query2;
    delete m_connection;
}

QString FunctionStore::readDatabasePassword(const QString &directory)
{
    if (qEnvironmentVariableIsSet("LUMIDEX_DATABASE_PASSWORD"))
        return qEnvironmentVariable("LUMIDEX_DATABASE_PASSWORD");
    const QString ini = QDir(directory).filePath(QStringLiteral("lumidex.ini"));
    if (!QFileInfo::exists(ini))
        return {};
    return QSettings(ini, QSettings::IniFormat)
        .value(QStringLiteral("DatabasePassword"))
        .toString();
}

QString FunctionStore::composeConnectionString() const
{
    QString directory = QDir::toNativeSeparators(m_directory);
    if (!directory.endsWith(QDir::separator()))
        directory += QDir::separator();
    QString file = directory + DatabaseFileName;
    // A semicolon would end the attribute inside the path, so such a path is
    // braced, as connection strings do it ("}" doubled inside).
    if (file.contains(QLatin1Char(';')) || file.startsWith(QLatin1Char('{')))
        file = QLatin1Char('{') + file.replace(QLatin1Char('}'), QLatin1String("}}")) +
               QLatin1Char('}');
    return QStringLiteral("DBQ=") + file + DriverAttributes + m_password;
}

void FunctionStore::OpenStore()
{
    m_connection->setConnectionString(composeConnectionString());
    m_searchIndex.reset();
    m_connection->open();
}

bool FunctionStore::usesSearchIndex()
{
    if (!m_searchIndex)
        m_searchIndex = SqliteEngine::hasSearchIndex(m_connection->ensureOpen());
    return *m_searchIndex;
}

void FunctionStore::runRowStatement(const QString &sql)
{
    m_query1->close();
    m_query1->setSql(sql);
}

void FunctionStore::ListAllNames()
{
    runRowStatement(QStringLiteral("SELECT name FROM winfun"));
    m_query1->openNames();
}

void FunctionStore::ListBookmarkedNames()
{
    runRowStatement(QStringLiteral("SELECT name FROM winfun WHERE sign=1"));
    m_query1->openNames();
}

void FunctionStore::OpenEntryByName(const QString &name)
{
    runRowStatement(QStringLiteral("SELECT * FROM winfun WHERE name=:name"));
    m_query1->bindValue(QStringLiteral(":name"), name);
    m_query1->open();
}

void FunctionStore::SearchNames(const QString &keyword, const std::optional<QString> &library,
                                const std::optional<int> &category)
{
    QStringList conditions;
    // The index only narrows the rows: the LIKE conditions below decide, on
    // each row the index finds, exactly as they do on every row without it.
    QString indexQuery;
    if (!keyword.isEmpty() && usesSearchIndex()) {
        const QStringList terms = SqliteEngine::searchIndexTerms(keyword);
        if (SqliteEngine::searchIndexNarrows(m_connection->ensureOpen(), terms))
            indexQuery = SqliteEngine::searchIndexQuery(terms);
    }
    if (!indexQuery.isEmpty())
        conditions.append(SqliteEngine::searchIndexCondition());
    if (!keyword.isEmpty()) {
        conditions.append(QStringLiteral("(name LIKE :pattern OR \"explain\" LIKE :pattern"
                                         " OR other LIKE :pattern OR others LIKE :pattern)"));
    }
    if (library)
        conditions.append(QStringLiteral("libsclass=:library"));
    if (category)
        conditions.append(QStringLiteral("class=:category"));

    QString sql = QStringLiteral("SELECT name FROM winfun");
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));

    runRowStatement(sql);
    // The keyword goes into the pattern unchanged: "%" and "_" typed by the
    // user act as wildcards, as they always have.
    if (!indexQuery.isEmpty())
        m_query1->bindValue(QStringLiteral(":match"), indexQuery);
    if (!keyword.isEmpty())
        m_query1->bindValue(QStringLiteral(":pattern"),
                            QLatin1Char('%') + keyword + QLatin1Char('%'));
    if (library)
        m_query1->bindValue(QStringLiteral(":library"), *library);
    if (category)
        m_query1->bindValue(QStringLiteral(":category"), *category);
    m_query1->openNames();
}

void FunctionStore::InsertEntry(const QString &name)
{
    // An empty result that carries every column: the new row is started
    // without reading the table.
    runRowStatement(QStringLiteral("SELECT * FROM winfun WHERE 0"));
    m_query1->open();
    m_query1->insert();
    m_query1->fieldByName(QStringLiteral("name")).setAsString(name);
}

bool FunctionStore::hasCurrentEntry() const
{
    const auto state = m_query1->state();
    if (state == DbQuery::State::Inserting || state == DbQuery::State::Editing)
        return true;
    // Name lists carry the name alone: they hold no entry. An entry of a
    // table without the key is still an entry; writing it fails and says so.
    return state == DbQuery::State::Browsing && !m_query1->isEmpty() && !m_query1->eof() &&
           m_query1->hasField(QStringLiteral("sign"));
}

void FunctionStore::UpdateCurrentEntry()
{
    if (!hasCurrentEntry())
        return;
    m_query1->edit();
}

void FunctionStore::SetBookmark()
{
    if (!hasCurrentEntry())
        return;
    m_query1->edit();
    m_query1->fieldByName(QStringLiteral("sign")).setAsBoolean(true);
    m_query1->post();
}

void FunctionStore::ClearBookmark(const QString &name)
{
    m_query2->close();
    m_query2->setSql(QStringLiteral("UPDATE winfun SET sign=0 WHERE name=:name"));
    m_query2->bindValue(QStringLiteral(":name"), name);
    m_query2->execSql();
}

NameList FunctionStore::readNames()
{
    return m_query1->readNamesToEnd();
}

QStringList FunctionStore::readNameList()
{
    QStringList names;
    if (m_query1->eof())
        return names;
    const DbField field = m_query1->fieldByName(QStringLiteral("name"));
    while (!m_query1->eof()) {
        names.append(field.asString());
        m_query1->next();
    }
    return names;
}
