// The function store on temporary databases: opening, the name lists, the
// current entry, the search, writes and the null rules.

#include "dbconnection.h"
#include "dbquery.h"
#include "functionstore.h"
#include "storeerror.h"
#include "testdatabase.h"

#include <QDir>
#include <QFile>
#include <QTest>

class TestStore : public QObject
{
    Q_OBJECT

private slots:
    void openFailures_data();
    void openFailures();
    void openRetriesAfterFailure();
    void connectionString();
    void nameLists();
    void openEntryByName();
    void nullReads();
    void search_data();
    void search();
    void insertEntry();
    void updateWritesThatRowOnly();
    void writesWithoutCurrentEntry();
    void bookmarks();
    void failedPostKeepsRow();
};

namespace {
QString text(FunctionStore &store, const char *column)
{
    return store.ADOQuery1()->fieldByName(QLatin1String(column)).asString();
}

QVariantHash e(const QString &name, const QVariantHash &values = {})
{
    return TestDatabase::entry(name, values);
}
} // namespace

void TestStore::openFailures_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("asDirectory");
    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("not a database") << QByteArray(4096, 'x') << false;
    QTest::newRow("empty table header") << QByteArray("SQLite format 3\0garbage", 23) << false;
    QTest::newRow("a directory") << QByteArray() << true;
}

void TestStore::openFailures()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, asDirectory);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lumidex.mdb"));
    if (asDirectory) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("lumidex.mdb")));
    } else if (!content.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    FunctionStore store(dir.path(), QStringLiteral("s3cret-pw"));
    try {
        store.OpenStore();
        QFAIL("OpenStore did not fail");
    } catch (const StoreError &error) {
        QVERIFY(!error.message().isEmpty());
        QVERIFY(!error.message().contains(QLatin1String("s3cret-pw")));
    }
    QVERIFY(!store.ADOConnection1()->isOpen());
    // A missing file is never created empty.
    if (content.isEmpty() && !asDirectory)
        QVERIFY(!QFile::exists(path));
}

void TestStore::openRetriesAfterFailure()
{
    QTemporaryDir dir;
    FunctionStore store(dir.path(), QString());
    QVERIFY_THROWS_EXCEPTION(StoreError, store.OpenStore());
    // Once the file is there, the next operation opens the connection.
    TestDatabase db({e(QStringLiteral("Alpha"))});
    QVERIFY(QFile::copy(db.path(), dir.filePath(QStringLiteral("lumidex.mdb"))));
    store.ListAllNames();
    QCOMPARE(store.readNameList(), QStringList{QStringLiteral("Alpha")});
}

void TestStore::connectionString()
{
    FunctionStore store(QStringLiteral("/opt/lumi dex#1"), QStringLiteral("pw;x"));
    QCOMPARE(store.composeConnectionString(),
             QStringLiteral("DBQ=/opt/lumi dex#1/lumidex.mdb;DefaultDir=;DRIVER={Microsoft Access "
                            "Driver (*.mdb)};DriverId=25;FIL=MS Access;ImplicitCommitSync=Yes;"
                            "MaxBufferSize=512;MaxScanRows=8;PageTimeout=5;SafeTransactions=0;"
                            "Threads=3;UserCommitSync=Yes;PWD=pw;x"));
    // The directory ends with exactly one separator.
    FunctionStore slashed(QStringLiteral("/tmp/"), QString());
    QVERIFY(slashed.composeConnectionString().startsWith(QLatin1String("DBQ=/tmp/lumidex.mdb;")));
}

void TestStore::nameLists()
{
    TestDatabase db({e(QStringLiteral("Beta"), {{"sign", true}}), e(QStringLiteral("alpha")),
                     e(QStringLiteral("Gamma"), {{"sign", true}}), e(QStringLiteral("Beta"))});
    FunctionStore store(db.directory(), QString());
    store.OpenStore();
    store.ListAllNames();
    QStringList all = store.readNameList();
    all.sort();
    QCOMPARE(all, (QStringList{"Beta", "Beta", "Gamma", "alpha"}));
    QVERIFY(!store.hasCurrentEntry());

    store.ListBookmarkedNames();
    QStringList marked = store.readNameList();
    marked.sort();
    QCOMPARE(marked, (QStringList{"Beta", "Gamma"}));
    // A name list carries the name alone.
    QVERIFY_THROWS_EXCEPTION(StoreError, store.ADOQuery1()->fieldByName(QStringLiteral("sign")));
}

void TestStore::openEntryByName()
{
    TestDatabase db({e(QStringLiteral("GetWindowText")), e(QStringLiteral("O'Brien"))});
    FunctionStore store(db.directory(), QString());
    store.OpenStore();

    store.OpenEntryByName(QStringLiteral("getwindowtext"));
    QVERIFY(store.hasCurrentEntry());
    QCOMPARE(text(store, "name"), QStringLiteral("GetWindowText"));

    store.OpenEntryByName(QStringLiteral("O'Brien"));
    QCOMPARE(text(store, "explain"), QStringLiteral("说明 O'Brien"));

    store.OpenEntryByName(QStringLiteral("Missing' OR 1=1 --"));
    QVERIFY(store.ADOQuery1()->isEmpty());
    QVERIFY(!store.hasCurrentEntry());
    // With no row every column reads as absent.
    QCOMPARE(text(store, "declare"), QString());
    QCOMPARE(store.ADOQuery1()->fieldByName(QStringLiteral("class")).asInteger(), 0);
    QCOMPARE(store.ADOQuery1()->fieldByName(QStringLiteral("sign")).asBoolean(), false);
}

void TestStore::nullReads()
{
    TestDatabase db({{{"name", "Bare"}}, {{"name", "Odd"}, {"class", "abc"}, {"sign", 1}}});
    FunctionStore store(db.directory(), QString());
    store.OpenStore();
    store.OpenEntryByName(QStringLiteral("Bare"));
    DbQuery *q = store.ADOQuery1();
    for (const char *column : {"libsclass", "win95", "explain", "others", "returned", "recode"})
        QCOMPARE(q->fieldByName(QLatin1String(column)).asString(), QString());
    QCOMPARE(q->fieldByName(QStringLiteral("class")).asInteger(), 0);
    QCOMPARE(q->fieldByName(QStringLiteral("sign")).asBoolean(), false);

    store.OpenEntryByName(QStringLiteral("Odd"));
    QVERIFY_THROWS_EXCEPTION(StoreError, q->fieldByName(QStringLiteral("class")).asInteger());
    QCOMPARE(q->fieldByName(QStringLiteral("sign")).asBoolean(), true);
    try {
        q->fieldByName(QStringLiteral("nosuch"));
        QFAIL("no error for a missing column");
    } catch (const StoreError &error) {
        QVERIFY(error.message().contains(QLatin1String("nosuch")));
    }
}

void TestStore::search_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QVariant>("library");  // null: no filter
    QTest::addColumn<QVariant>("category"); // null: no filter
    QTest::addColumn<QStringList>("expected");

    const QVariant none;
    const QStringList all = {"CreateFile", "GetTickCount",  "GetWindowText", "OldNotes",
                             "Other'Name", "SetWindowText", "Unfiled"};
    QTest::newRow("nothing given finds all") << QString() << none << none << all;
    QTest::newRow("in name, any case")
        << "windowtext" << none << none << QStringList{"GetWindowText", "SetWindowText"};
    QTest::newRow("in explain") << "毫秒" << none << none << QStringList{"GetTickCount"};
    QTest::newRow("in other") << "旧注释" << none << none << QStringList{"OldNotes"};
    QTest::newRow("in others") << "句柄" << none << none << QStringList{"GetWindowText"};
    QTest::newRow("only in declare") << "Alias" << none << none << QStringList{};
    QTest::newRow("only in recode") << "MsgBox" << none << none << QStringList{};
    QTest::newRow("percent wildcard") << "Get%Text" << none << none << QStringList{"GetWindowText"};
    QTest::newRow("underscore wildcard")
        << "G_tTick" << none << none << QStringList{"GetTickCount"};
    QTest::newRow("apostrophe") << "r'N" << none << none << QStringList{"Other'Name"};
    QTest::newRow("quote") << "\" OR 1=1" << none << none << QStringList{};
    QTest::newRow("library") << QString() << QVariant("user32") << none
                             << QStringList{"GetWindowText", "SetWindowText"};
    QTest::newRow("library with .dll is another text")
        << QString() << QVariant("kernel32.dll") << none << QStringList{};
    QTest::newRow("library case ignored")
        << QString() << QVariant("KERNEL32") << none << QStringList{"CreateFile", "GetTickCount"};
    QTest::newRow("category 0") << QString() << none << QVariant(0) << QStringList{"Other'Name"};
    QTest::newRow("all filters") << "Get" << QVariant("kernel32") << QVariant(2)
                                 << QStringList{"GetTickCount"};
    QTest::newRow("no selection in the filters")
        << QString() << QVariant(QString()) << QVariant(-2) << QStringList{};
}

void TestStore::search()
{
    QFETCH(QString, keyword);
    QFETCH(QVariant, library);
    QFETCH(QVariant, category);
    QFETCH(QStringList, expected);

    TestDatabase db({
        e("GetWindowText", {{"others", "hwnd：窗口句柄"}, {"class", 1}}),
        e("SetWindowText", {{"class", 1}}),
        e("GetTickCount", {{"libsclass", "kernel32"},
                           {"class", 2},
                           {"explain", "返回毫秒数"},
                           {"recode", "MsgBox GetTickCount"}}),
        e("CreateFile", {{"libsclass", "kernel32"}, {"class", 9}}),
        e("OldNotes", {{"libsclass", "gdi32"},
                       {"others", QVariant()},
                       {"other", "旧注释"},
                       {"explain", QVariant()}}),
        e("Other'Name", {{"libsclass", "user32.dll"}, {"class", 0}}),
        e("Unfiled", {{"libsclass", QVariant()}, {"class", -1}}),
    });
    FunctionStore store(db.directory(), QString());
    store.OpenStore();
    store.SearchNames(keyword,
                      library.isNull() ? std::nullopt : std::optional<QString>(library.toString()),
                      category.isNull() ? std::nullopt : std::optional<int>(category.toInt()));
    QStringList found = store.readNameList();
    found.sort();
    QCOMPARE(found, expected);
    QVERIFY(!store.hasCurrentEntry());
    QCOMPARE(db.count(), 7); // nothing a keyword says changes the table
}

void TestStore::insertEntry()
{
    TestDatabase db({e(QStringLiteral("Existing"))});
    FunctionStore store(db.directory(), QString());
    store.OpenStore();
    store.InsertEntry(QStringLiteral("NewOne"));
    DbQuery *q = store.ADOQuery1();
    QCOMPARE(q->state(), DbQuery::State::Inserting);
    q->fieldByName(QStringLiteral("class")).setAsString(QStringLiteral("-1"));
    q->fieldByName(QStringLiteral("explain")).setAsString(QStringLiteral("第一行\r\n  第二行  "));
    q->post();

    QVERIFY(store.hasCurrentEntry());
    QCOMPARE(text(store, "name"), QStringLiteral("NewOne"));
    QCOMPARE(q->fieldByName(QStringLiteral("sign")).asBoolean(), false);

    const QVariantHash row = db.row(QStringLiteral("NewOne"));
    QCOMPARE(row.value("explain").toString(), QStringLiteral("第一行\r\n  第二行  "));
    QCOMPARE(db.rows("SELECT typeof(class) AS t, class FROM winfun WHERE name='NewOne'")
                 .first()
                 .value("t")
                 .toString(),
             QStringLiteral("integer"));
    QCOMPARE(row.value("class").toInt(), -1);
    QCOMPARE(row.value("sign").toInt(), 0);
    for (const char *column : {"returned", "parameter", "other"})
        QVERIFY(row.value(QLatin1String(column)).isNull());
    QCOMPARE(db.count(), 2);
}

void TestStore::updateWritesThatRowOnly()
{
    TestDatabase db(
        {e(QStringLiteral("Twin")), e(QStringLiteral("Twin")), e(QStringLiteral("Other"))});
    FunctionStore store(db.directory(), QString());
    store.OpenStore();
    store.OpenEntryByName(QStringLiteral("twin"));
    const qint64 id = store.ADOQuery1()->fieldByName(QStringLiteral("id")).asInteger();
    store.UpdateCurrentEntry();
    store.ADOQuery1()->fieldByName(QStringLiteral("others")).setAsString(QStringLiteral("改过"));
    store.ADOQuery1()->post();

    const auto rows = db.rows("SELECT id, others FROM winfun WHERE name='Twin' ORDER BY id");
    QCOMPARE(rows.size(), 2);
    for (const QVariantHash &row : rows) {
        const bool written = row.value("id").toLongLong() == id;
        QCOMPARE(row.value("others").toString(),
                 written ? QStringLiteral("改过") : QStringLiteral("参数 Twin"));
    }
    QCOMPARE(db.row(QStringLiteral("Other")).value("others").toString(),
             QStringLiteral("参数 Other"));
}

void TestStore::writesWithoutCurrentEntry()
{
    TestDatabase db({e(QStringLiteral("Alpha"))});
    FunctionStore store(db.directory(), QString());
    store.OpenStore();
    store.OpenEntryByName(QStringLiteral("Nobody"));
    store.UpdateCurrentEntry();
    store.SetBookmark();
    QCOMPARE(store.ADOQuery1()->state(), DbQuery::State::Browsing);
    store.ListAllNames();
    store.SetBookmark();
    QCOMPARE(db.count(), 1);
    QCOMPARE(db.count(QStringLiteral("sign=1")), 0);
}

void TestStore::bookmarks()
{
    TestDatabase db({e(QStringLiteral("Alpha")), e(QStringLiteral("Bob's"))});
    FunctionStore store(db.directory(), QString());
    store.OpenStore();
    store.OpenEntryByName(QStringLiteral("Bob's"));
    store.SetBookmark();
    QCOMPARE(db.count(QStringLiteral("sign=1")), 1);

    store.ClearBookmark(QStringLiteral("Bob's"));
    QCOMPARE(db.count(QStringLiteral("sign=1")), 0);
    // The current entry keeps what was read and written through it.
    QCOMPARE(store.ADOQuery1()->fieldByName(QStringLiteral("sign")).asBoolean(), true);
    store.OpenEntryByName(QStringLiteral("Bob's"));
    QCOMPARE(store.ADOQuery1()->fieldByName(QStringLiteral("sign")).asBoolean(), false);

    store.ClearBookmark(QStringLiteral("Nobody"));
    QCOMPARE(db.count(), 2);
}

void TestStore::failedPostKeepsRow()
{
    TestDatabase db({e(QStringLiteral("Alpha"))});
    db.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON winfun WHEN NEW.name='Refused' "
                           "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"));
    db.exec(QStringLiteral("CREATE TRIGGER refuse_update BEFORE UPDATE ON winfun "
                           "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"));
    FunctionStore store(db.directory(), QString());
    store.OpenStore();

    store.InsertEntry(QStringLiteral("Refused"));
    store.ADOQuery1()->fieldByName(QStringLiteral("explain")).setAsString(QStringLiteral("typed"));
    try {
        store.ADOQuery1()->post();
        QFAIL("post did not fail");
    } catch (const StoreError &error) {
        QVERIFY(error.message().contains(QLatin1String("refused by the test")));
    }
    QCOMPARE(store.ADOQuery1()->state(), DbQuery::State::Inserting);
    QCOMPARE(text(store, "explain"), QStringLiteral("typed"));
    QCOMPARE(db.count(), 1);

    store.OpenEntryByName(QStringLiteral("Alpha"));
    store.UpdateCurrentEntry();
    store.ADOQuery1()->fieldByName(QStringLiteral("explain")).setAsString(QStringLiteral("new"));
    QVERIFY_THROWS_EXCEPTION(StoreError, store.ADOQuery1()->post());
    QCOMPARE(store.ADOQuery1()->state(), DbQuery::State::Editing);
    QCOMPARE(db.row(QStringLiteral("Alpha")).value("explain").toString(),
             QStringLiteral("说明 Alpha"));
}

QTEST_GUILESS_MAIN(TestStore)
#include "tst_store.moc"
