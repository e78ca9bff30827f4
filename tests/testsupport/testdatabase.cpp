#include "testdatabase.h"

#include "databasebuilder.h"
#include "postgresengine.h"
#include "testserver.h"
#include "winfuncolumns.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

TestDatabase::TestDatabase(const QList<QVariantHash> &entries)
    : m_connection(QStringLiteral("testdatabase"))
{
    if (!onServer()) {
        build(path(), entries);
        return;
    }
    TestServer &server = TestServer::instance();
    m_serverName = server.createDatabase();
    {
        DatabaseBuilder builder(server.settings(m_serverName));
        for (const QVariantHash &values : entries)
            builder.addEntry(values);
        builder.commit();
    }
    // The builder's bookmarks are its user's; the window's user is the editor.
    exec(QStringLiteral("UPDATE bookmark SET username = '%1'").arg(TestServer::editor()));
    connectAs(TestServer::editor(), directory());
}

TestDatabase::~TestDatabase()
{
    m_connection.remove();
    if (!m_serverName.isEmpty())
        TestServer::instance().dropDatabase(m_serverName);
}

bool TestDatabase::onServer()
{
    return qEnvironmentVariable("LUMIDEX_TEST_ENGINE")
               .compare(QLatin1String("postgresql"), Qt::CaseInsensitive) == 0;
}

void TestDatabase::build(const QString &path, const QList<QVariantHash> &entries)
{
    DatabaseBuilder builder(path);
    for (const QVariantHash &values : entries)
        builder.addEntry(values);
    builder.commit();
}

void TestDatabase::buildWithSql(const QString &path, const QStringList &statements)
{
    ConnectionHandle handle(QStringLiteral("raw"));
    {
        QSqlDatabase &db = handle.add(QStringLiteral("QSQLITE"));
        db.setDatabaseName(path);
        if (!db.open())
            qFatal("cannot create %s", qPrintable(path));
        QSqlQuery query(db);
        for (const QString &sql : statements) {
            if (!query.exec(sql))
                qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
        }
    }
}

QString TestDatabase::path() const
{
    return m_dir.filePath(QStringLiteral("lumidex.mdb"));
}

DatabaseSettings TestDatabase::settings(const QString &user) const
{
    if (!onServer())
        return DatabaseSettings::forFile(path());
    return TestServer::instance().settings(m_serverName,
                                           user.isEmpty() ? TestServer::editor() : user);
}

void TestDatabase::connectAs(const QString &user, const QString &directory) const
{
    if (onServer())
        TestServer::writeSettings(directory, settings(user));
}

QVariantHash TestDatabase::entry(const QString &name, const QVariantHash &values)
{
    QVariantHash result = {
        {QStringLiteral("name"), name},
        {QStringLiteral("libsclass"), QStringLiteral("user32")},
        {QStringLiteral("class"), 1},
        {QStringLiteral("win95"), QStringLiteral("Yes")},
        {QStringLiteral("winnt"), QStringLiteral("Yes")},
        {QStringLiteral("explain"), QStringLiteral("说明 ") + name},
        {QStringLiteral("declare"),
         QStringLiteral("Declare Function %1 Lib \"user32\" () As Long").arg(name)},
        {QStringLiteral("others"), QStringLiteral("参数 ") + name},
        {QStringLiteral("recode"), QStringLiteral("例子 ") + name},
        {QStringLiteral("sign"), false},
    };
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        result.insert(it.key(), it.value());
    return result;
}

QSqlDatabase &TestDatabase::db()
{
    QSqlDatabase &db = m_connection.database();
    if (db.isValid())
        return db;
    if (onServer())
        return PostgresEngine::connect(m_connection, settings(LocalServer::superuser()));
    m_connection.add(QStringLiteral("QSQLITE")).setDatabaseName(path());
    if (!db.open())
        qFatal("cannot open the test database: %s", qPrintable(db.lastError().text()));
    return db;
}

QString TestDatabase::entries() const
{
    if (!onServer())
        return QStringLiteral("winfun");
    // The columns of the file's table, the editor's bookmark as sign; not the
    // row version, which is no field of an entry.
    QStringList columns = {QStringLiteral("w.id")};
    for (const WinfunColumn &column : WinfunColumns::all()) {
        if (column.written != WinfunColumn::Written::Bookmark)
            columns.append(QStringLiteral("w.\"%1\"").arg(column.name));
    }
    return QStringLiteral("(SELECT %1, EXISTS (SELECT 1 FROM bookmark b WHERE b.entry = w.id"
                          " AND b.username = '%2') AS sign FROM winfun w) AS winfun")
        .arg(columns.join(QStringLiteral(", ")), TestServer::editor());
}

QList<QVariantHash> TestDatabase::rows(const QString &sql, const QVariantHash &bindings)
{
    QSqlQuery query(db());
    if (bindings.isEmpty()) {
        if (!query.exec(sql))
            qFatal("test query failed: %s: %s", qPrintable(sql),
                   qPrintable(query.lastError().text()));
    } else {
        query.prepare(sql);
        for (auto it = bindings.cbegin(); it != bindings.cend(); ++it)
            query.bindValue(it.key(), it.value());
        if (!query.exec())
            qFatal("test query failed: %s: %s", qPrintable(sql),
                   qPrintable(query.lastError().text()));
    }
    QList<QVariantHash> result;
    while (query.next()) {
        QVariantHash row;
        const QSqlRecord record = query.record();
        for (int i = 0; i < record.count(); ++i)
            row.insert(record.fieldName(i), query.value(i));
        result.append(row);
    }
    return result;
}

QVariantHash TestDatabase::row(const QString &name)
{
    const auto found = rows(QStringLiteral("SELECT * FROM %1 WHERE name=:n").arg(entries()),
                            {{QStringLiteral(":n"), name}});
    return found.isEmpty() ? QVariantHash() : found.first();
}

int TestDatabase::count(const QString &where)
{
    const QString sql = QStringLiteral("SELECT count(*) AS n FROM %1").arg(entries()) +
                        (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where);
    return rows(sql).first().value(QStringLiteral("n")).toInt();
}

void TestDatabase::exec(const QString &sql, const QVariantHash &bindings)
{
    rows(sql, bindings);
}

void TestDatabase::refuseWrites(Write write, const QString &message)
{
    QString quoted = message;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    // On the file a bookmark is a change of the entry's row.
    const bool server = onServer();
    const QString operation = write == Write::NewEntry ? QStringLiteral("INSERT")
                              : write == Write::Bookmark && server
                                  ? QStringLiteral("INSERT OR DELETE")
                                  : QStringLiteral("UPDATE");
    m_refusingTable =
        write == Write::Bookmark && server ? QStringLiteral("bookmark") : QStringLiteral("winfun");
    if (!server) {
        exec(QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON winfun "
                            "BEGIN SELECT RAISE(ABORT, '%2'); END")
                 .arg(operation, quoted));
        return;
    }
    exec(QStringLiteral("CREATE OR REPLACE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql"
                        " AS $$BEGIN RAISE EXCEPTION '%1'; END$$")
             .arg(quoted));
    exec(QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON %2 FOR EACH ROW"
                        " EXECUTE FUNCTION refuse()")
             .arg(operation, m_refusingTable));
}

void TestDatabase::allowWrites()
{
    exec(onServer() ? QStringLiteral("DROP TRIGGER refuse ON %1").arg(m_refusingTable)
                    : QStringLiteral("DROP TRIGGER refuse"));
}
