#include "testdatabase.h"

#include "connectionhandle.h"
#include "databasebuilder.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

TestDatabase::TestDatabase(const QList<QVariantHash> &entries)
    : m_connection(QStringLiteral("testdatabase"))
{
    build(path(), entries);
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
    if (!db.isValid()) {
        m_connection.add(QStringLiteral("QSQLITE")).setDatabaseName(path());
        if (!db.open())
            qFatal("cannot open the test database: %s", qPrintable(db.lastError().text()));
    }
    return db;
}

QList<QVariantHash> TestDatabase::rows(const QString &sql, const QVariantHash &bindings)
{
    QSqlQuery query(db());
    query.prepare(sql);
    for (auto it = bindings.cbegin(); it != bindings.cend(); ++it)
        query.bindValue(it.key(), it.value());
    if (!query.exec())
        qFatal("test query failed: %s", qPrintable(query.lastError().text()));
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
    const auto found =
        rows(QStringLiteral("SELECT * FROM winfun WHERE name=:n"), {{QStringLiteral(":n"), name}});
    return found.isEmpty() ? QVariantHash() : found.first();
}

int TestDatabase::count(const QString &where)
{
    const QString sql = QStringLiteral("SELECT count(*) AS n FROM winfun") +
                        (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where);
    return rows(sql).first().value(QStringLiteral("n")).toInt();
}

void TestDatabase::exec(const QString &sql, const QVariantHash &bindings)
{
    rows(sql, bindings);
}
