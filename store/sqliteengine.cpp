#include "sqliteengine.h"

#include "storeerror.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

namespace SqliteEngine {

namespace {

// Long enough to ride out another program's short write, short enough that
// the user hears of a lock that does not go away.
constexpr int BusyTimeoutMs = 5000;

QSqlDatabase open(const QString &connectionName, const QString &path, const char *mode)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    // A URI keeps "#", "%" and "?" in a path from being read as URI syntax,
    // and mode=rw keeps a missing file from being created empty.
    db.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) +
                       QStringLiteral("?mode=") + QLatin1String(mode));
    db.setConnectOptions(
        QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
    if (!db.open()) {
        const QString text = message(db.lastError());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw StoreError(text);
    }
    return db;
}

void exec(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        throw StoreError(message(query.lastError()));
}

} // namespace

QString message(const QSqlError &error)
{
    const QString text = error.databaseText();
    return text.isEmpty() ? error.text() : text;
}

QSqlDatabase openExisting(const QString &connectionName, const QString &path)
{
    QSqlDatabase db = open(connectionName, path, "rw");
    // A file that is not a database opens without complaint and fails only at
    // its first statement, so ask it something now.
    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
        const QString text = message(probe.lastError());
        probe = QSqlQuery();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw StoreError(text);
    }
    return db;
}

QSqlDatabase createNew(const QString &connectionName, const QString &path)
{
    if (QFileInfo::exists(path))
        throw StoreError(QStringLiteral("文件已存在: %1").arg(path));
    QSqlDatabase db = open(connectionName, path, "rwc");
    createSchema(db);
    return db;
}

void createSchema(QSqlDatabase &db)
{
    // name and libsclass compare without regard to letter case. The integer
    // key keeps each row's identity stable, so the row being edited is the
    // row written back.
    exec(db, QStringLiteral("CREATE TABLE winfun ("
                            " id INTEGER PRIMARY KEY,"
                            " name TEXT COLLATE NOCASE,"
                            " libsclass TEXT COLLATE NOCASE,"
                            " class INTEGER,"
                            " win95 TEXT,"
                            " winnt TEXT,"
                            " \"explain\" TEXT,"
                            " \"declare\" TEXT,"
                            " others TEXT,"
                            " returned TEXT,"
                            " parameter TEXT,"
                            " other TEXT,"
                            " recode TEXT,"
                            " sign BOOLEAN DEFAULT 0)"));
    exec(db, QStringLiteral("CREATE INDEX winfun_name ON winfun(name)"));
}

void remove(const QString &connectionName)
{
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

} // namespace SqliteEngine
