// Moving a database between a file and a server with the tools: the copy
// there and back loses nothing, the builder and the importer write to a
// server, and what a server cannot take is refused with the target unchanged.

#include "databasebuilder.h"
#include "databasesettings.h"
#include "entryimporter.h"
#include "functionstore.h"
#include "importerror.h"
#include "importjob.h"
#include "tablereader.h"
#include "testdatabase.h"
#include "testserver.h"
#include "winfuncolumns.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run
{
    int exitCode;
    QString out;
    QString err;
};

// A tool beside the test, given the server of the settings on its command
// line and the password in the environment.
Run tool(const QString &program, const DatabaseSettings &server, const QStringList &args)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LUMIDEX_DATABASE_PASSWORD"), server.password);
    process.setProcessEnvironment(environment);
    process.start(QDir(QCoreApplication::applicationDirPath()).filePath(program),
                  QStringList{"--host", server.host, "--port", QString::number(server.port),
                              "--dbname", server.name, "--user", server.user} +
                      args);
    if (!process.waitForFinished(300000))
        qFatal("%s did not finish", qPrintable(program));
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// Every entry of a file, each column's value and SQLite type, by name.
QMap<QString, QStringList> contents(const QString &path)
{
    ConnectionHandle handle(QStringLiteral("contents"));
    QSqlDatabase &db = handle.add(QStringLiteral("QSQLITE"));
    db.setDatabaseName(path);
    if (!db.open())
        qFatal("cannot open %s", qPrintable(path));
    // The bookmark by its meaning: a null flag is no bookmark, on a server too.
    QStringList select;
    for (const WinfunColumn &column : WinfunColumns::all())
        select << (column.kind == WinfunColumn::Kind::Boolean
                       ? QStringLiteral("quote(coalesce(\"%1\", 0))")
                       : QStringLiteral("quote(\"%1\")"))
                      .arg(column.name);
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT %1 FROM winfun").arg(select.join(", "))))
        qFatal("%s", qPrintable(query.lastError().text()));
    QMap<QString, QStringList> result;
    while (query.next()) {
        QStringList values;
        for (int i = 0; i < select.size(); ++i)
            values.append(query.value(i).toString());
        result.insert(values.first(), values);
    }
    return result;
}

// A source table held in memory, as the importer reads one.
class RowsReader : public TableReader
{
public:
    RowsReader(const QStringList &columns, const QList<QVariantList> &rows)
        : m_columns(columns), m_rows(rows)
    {
    }
    QStringList tableNames() const override { return {QStringLiteral("winfun")}; }
    void openTable(const QString &) override { m_next = 0; }
    QStringList columnNames() const override { return m_columns; }
    qint64 rowCount() const override { return m_rows.size(); }
    bool readRow(QVariantHash &row) override
    {
        if (m_next == m_rows.size())
            return false;
        row.clear();
        for (int i = 0; i < m_columns.size(); ++i)
            row.insert(m_columns.at(i), m_rows.at(m_next).value(i));
        ++m_next;
        return true;
    }

private:
    QStringList m_columns;
    QList<QVariantList> m_rows;
    int m_next = 0;
};

} // namespace

class TestTools : public QObject
{
    Q_OBJECT

private slots:
    void copyThereAndBack_data();
    void copyThereAndBack();
    void copyRefusals();
    void builderOnServer();
    void importOnServer();
};

void TestTools::copyThereAndBack_data()
{
    QTest::addColumn<QList<QVariantHash>>("entries"); // empty: the sample database
    QTest::newRow("the sample database") << QList<QVariantHash>();
    QTest::newRow("values at their edges") << QList<QVariantHash>{
        TestDatabase::entry("Plain"),
        TestDatabase::entry("O'Brien\\x", {{"sign", true}}),
        {{"name", "Bare"}},
        TestDatabase::entry("Lines", {{"explain", "\r\n  两行  \r\n\r\n"},
                                      {"others", ""},
                                      {"returned", " R "},
                                      {"parameter", "\tP"},
                                      {"other", "旧\\n注释"},
                                      {"class", -1},
                                      {"libsclass", " USER32 "},
                                      {"win95", "yes "},
                                      {"winnt", ""}}),
        TestDatabase::entry(
            "Big", {{"class", 9223372036854775807LL}, {"recode", QString(70000, QChar(0x6587))}}),
    };
}

void TestTools::copyThereAndBack()
{
    QFETCH(QList<QVariantHash>, entries);
    QTemporaryDir dir;
    QString source = QDir(QCoreApplication::applicationDirPath()).filePath("lumidex.mdb");
    if (!entries.isEmpty()) {
        source = dir.filePath("source.mdb");
        TestDatabase::build(source, entries);
    }
    TestServer &server = TestServer::instance();
    const DatabaseSettings target = server.settings(server.createDatabase());

    const Run there = tool("lumidex-copydb", target, {"--to-server", source});
    QVERIFY2(there.exitCode == 0, qPrintable(there.err));
    const QString back = dir.filePath("back.mdb");
    const Run andBack = tool("lumidex-copydb", target, {"--from-server", back});
    QVERIFY2(andBack.exitCode == 0, qPrintable(andBack.err));

    const auto before = contents(source);
    const auto after = contents(back);
    QVERIFY(!before.isEmpty());
    QCOMPARE(after.keys(), before.keys());
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QCOMPARE(after.value(it.key()), it.value());

    // On the server the program sees them too, the copier's bookmarks its own.
    FunctionStore store(target);
    store.OpenStore();
    QCOMPARE(store.ListAllNames().size(), before.size());
    qsizetype marked = 0;
    for (const QStringList &values : before)
        marked += values.last() == QLatin1String("1");
    QCOMPARE(store.ListBookmarkedNames().size(), marked);
}

// What the server cannot take leaves it as it was: tables there already
// (until --replace), names that differ only in the case of ASCII letters,
// which a file may hold and a server may not. A file that exists is kept too.
void TestTools::copyRefusals()
{
    QTemporaryDir dir;
    const QString first = dir.filePath("first.mdb"), twins = dir.filePath("twins.mdb");
    TestDatabase::build(first, {TestDatabase::entry("Alpha")});
    TestDatabase::build(twins, {TestDatabase::entry("Twin"), TestDatabase::entry("TWIN")});
    TestServer &server = TestServer::instance();
    const DatabaseSettings target = server.settings(server.createDatabase());
    QCOMPARE(tool("lumidex-copydb", target, {"--to-server", first}).exitCode, 0);

    Run run = tool("lumidex-copydb", target, {"--to-server", twins});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("已有表 winfun")), qPrintable(run.err));
    run = tool("lumidex-copydb", target, {"--to-server", "--replace", twins});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("函数名不得重复")) && run.err.contains("twin"),
             qPrintable(run.err));
    FunctionStore store(target);
    store.OpenStore();
    QCOMPARE(store.ListAllNames().at(0), QStringLiteral("Alpha"));
    QCOMPARE(store.ListAllNames().size(), 1);

    run = tool("lumidex-copydb", target, {"--from-server", twins});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("已存在")), qPrintable(run.err));
    QCOMPARE(contents(twins).size(), 2);
    QCOMPARE(tool("lumidex-copydb", target, {"--to-server"}).exitCode, 2);
    QCOMPARE(tool("lumidex-copydb", target, {"--to-server", "--from-server", first}).exitCode, 2);
}

// lumidex-builddb writes the entries of JSON Lines to a server, replacing
// what was there in one step.
void TestTools::builderOnServer()
{
    QTemporaryDir dir;
    QFile jsonl(dir.filePath("entries.jsonl"));
    QVERIFY(jsonl.open(QIODevice::WriteOnly));
    jsonl.write("{\"name\": \"FromJson\", \"explain\": \"\\u8bf4\\u660e\", \"sign\": true}\n"
                "{\"name\": \"Second\", \"class\": 3}\n");
    jsonl.close();
    TestServer &server = TestServer::instance();
    const DatabaseSettings target = server.settings(server.createDatabase());
    for (int i = 0; i < 2; ++i) {
        const Run run = tool("lumidex-builddb", target, {jsonl.fileName()});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    }
    FunctionStore store(target);
    store.OpenStore();
    QCOMPARE(store.ListAllNames().size(), 2);
    QCOMPARE(store.OpenEntryByName("fromjson")->description, QStringLiteral("说明"));
    QCOMPARE(store.ListBookmarkedNames().size(), 1);
    QCOMPARE(store.OpenEntryByName("Second")->category, 3);
}

// The importer's rows go to a server as they go to a file.
void TestTools::importOnServer()
{
    const QStringList columns = {"NAME", "explain", "class", "Sign", "libsclass", "others"};
    const QList<QVariantList> rows = {
        {"GetDC", "获取设备场景。\r\n第二行", 3LL, true, "user32", "  空格  \r\n"},
        {"Sleep", QVariant(), "7.00", "True", QVariant(), QVariant()},
    };
    TestServer &server = TestServer::instance();
    const DatabaseSettings target = server.settings(server.createDatabase());
    QTemporaryDir dir;
    const QString file = dir.filePath("lumidex.mdb");
    for (ImportJob job : {ImportJob(target, false), ImportJob(file, false)}) {
        RowsReader reader(columns, rows);
        QCOMPARE(job.run(reader).rows, 2);
    }
    const QString back = dir.filePath("back.mdb");
    QCOMPARE(tool("lumidex-copydb", target, {"--from-server", back}).exitCode, 0);
    QCOMPARE(contents(back), contents(file));
    // Imported once, the server's tables are not replaced without asking.
    RowsReader again(columns, rows);
    QVERIFY_THROWS_EXCEPTION(ImportError, ImportJob(target, false).run(again));
}

QTEST_GUILESS_MAIN(TestTools)
#include "tst_tools.moc"
