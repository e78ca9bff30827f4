// The function store on temporary databases: opening, the name lists, the
// entry read as a value, the search, writes and the null rules.

#include "databasebuilder.h"
#include "functionstore.h"
#include "storeerror.h"
#include "testdatabase.h"

#include <QDir>
#include <QFile>
#include <QTest>

class TestFunctionStore : public QObject
{
    Q_OBJECT

private slots:
    void openFailures_data();
    void openFailures();
    void openRetriesAfterFailure();
    void connectionString_data();
    void connectionString();
    void nameLists();
    void allNamesInListOrder();
    void openEntryByName();
    void nullReads();
    void oddValues_data();
    void oddValues();
    void missingColumn();
    void search_data();
    void search();
    void insertEntry();
    void updateWritesThatRowOnly();
    void updateOfVanishedRow();
    void writesWithoutCurrentEntry();
    void bookmarks();
    void failedWritesStoreNothing();
    void exactCharacters_data();
    void exactCharacters();
};

namespace {
QVariantHash e(const QString &name, const QVariantHash &values = {})
{
    return TestDatabase::entry(name, values);
}

QStringList sorted(const NameList &names)
{
    QStringList result;
    for (qsizetype i = 0; i < names.size(); ++i)
        result.append(names.at(i));
    result.sort();
    return result;
}

} // namespace

void TestFunctionStore::openFailures_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("asDirectory");
    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("not a database") << QByteArray(4096, 'x') << false;
    QTest::newRow("empty table header") << QByteArray("SQLite format 3\0garbage", 23) << false;
    QTest::newRow("a directory") << QByteArray() << true;
}

void TestFunctionStore::openFailures()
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
    // Nothing was left open: the next operation tries again, and fails alike.
    QVERIFY_THROWS_EXCEPTION(StoreError, store.ListAllNames());
    // A missing file is never created empty.
    if (content.isEmpty() && !asDirectory)
        QVERIFY(!QFile::exists(path));
}

void TestFunctionStore::openRetriesAfterFailure()
{
    QTemporaryDir dir;
    FunctionStore store(dir.path(), QString());
    QVERIFY_THROWS_EXCEPTION(StoreError, store.OpenStore());
    // Once the file is there, the next operation opens the connection.
    TestDatabase db({e(QStringLiteral("Alpha"))});
    QVERIFY(QFile::copy(db.path(), dir.filePath(QStringLiteral("lumidex.mdb"))));
    QCOMPARE(sorted(store.ListAllNames()), QStringList{QStringLiteral("Alpha")});
}

void TestFunctionStore::connectionString_data()
{
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("file"); // as the string names it

    QTest::newRow("blank and hash") << "/opt/lumi dex#1"
                                    << "/opt/lumi dex#1/lumidex.mdb";
    QTest::newRow("one separator at the end") << "/tmp/"
                                              << "/tmp/lumidex.mdb";
    // Inserted unchanged, without quotes or braces.
    QTest::newRow("semicolon and brace") << "/x;PWD=y}z"
                                         << "/x;PWD=y}z/lumidex.mdb";
    QTest::newRow("leading brace") << "{a}"
                                   << "{a}/lumidex.mdb";
}

void TestFunctionStore::connectionString()
{
    QFETCH(QString, directory);
    QFETCH(QString, file);
    FunctionStore store(directory, QStringLiteral("pw;x"));
    QCOMPARE(store.composeConnectionString(),
             QStringLiteral("DBQ=") + file +
                 QStringLiteral(";DefaultDir=;DRIVER={Microsoft Access "
                                "Driver (*.mdb)};DriverId=25;FIL=MS Access;ImplicitCommitSync=Yes;"
                                "MaxBufferSize=512;MaxScanRows=8;PageTimeout=5;SafeTransactions=0;"
                                "Threads=3;UserCommitSync=Yes;PWD=pw;x"));
}

void TestFunctionStore::nameLists()
{
    TestDatabase db({e(QStringLiteral("Beta"), {{"sign", true}}), e(QStringLiteral("alpha")),
                     e(QStringLiteral("Gamma"), {{"sign", true}}), e(QStringLiteral("Beta"))});
    FunctionStore store(db.directory(), QString());
    store.OpenStore();
    QCOMPARE(sorted(store.ListAllNames()), (QStringList{"Beta", "Beta", "Gamma", "alpha"}));
    QCOMPARE(sorted(store.ListBookmarkedNames()), (QStringList{"Beta", "Gamma"}));
}

void TestFunctionStore::allNamesInListOrder()
{
    // Names the file's own order (letter case folded in ASCII, ties by key)
    // puts otherwise than the list: letter case alone, a zero byte, beyond
    // ASCII, the signs between the capitals and the small letters.
    QStringList names = {"getdc",
                         "GetDC",
                         "GETDC",
                         "GetDCEx",
                         "Get_DC",
                         "Get[DC",
                         "getDc2",
                         QStringLiteral("x") + QChar(0) + QStringLiteral("b"),
                         QStringLiteral("x") + QChar(0) + QStringLiteral("aa"),
                         QStringLiteral("GetWindowText") + QChar(0) + QStringLiteral("b"),
                         QStringLiteral("GetWindowText") + QChar(0) + QStringLiteral("aa"),
                         "Äb",
                         "äa",
                         "ab",
                         "ǅx",
                         "ǆ",
                         "中文",
                         "Zulu",
                         "zulu"};
    // Among many names in order, as in a real file: a few out of place are
    // put right one by one, many would have the whole list sorted anew.
    for (int i = 0; i < 100; ++i)
        names.append(QStringLiteral("Name%1").arg(i, 3, 10, QLatin1Char('0')));
    QList<QVariantHash> entries;
    for (const QString &name : names)
        entries.append(e(name));
    TestDatabase db(entries);
    FunctionStore store(db.directory(), QString());
    store.OpenStore();
    const NameList listed = store.ListAllNames();
    QStringList rows;
    for (qsizetype i = 0; i < listed.size(); ++i)
        rows.append(listed.at(i));
    QStringList expected = names;
    std::stable_sort(expected.begin(), expected.end(), [](const QString &a, const QString &b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a.compare(b, Qt::CaseSensitive) < 0;
    });
    QCOMPARE(rows, expected);
}

void TestFunctionStore::openEntryByName()
{
    TestDatabase db(
        {e(QStringLiteral("GetWindowText"),
           {{"libsclass", " User32 "}, {"class", 7}, {"win95", "Yes"}, {"winnt", "No"}}),
         e(QStringLiteral("O'Brien"), {{"sign", true}})});
    FunctionStore store(db.directory(), QString());
    store.OpenStore();

    const auto entry = store.OpenEntryByName(QStringLiteral("getwindowtext"));
    QVERIFY(entry);
    QCOMPARE(entry->name, QStringLiteral("GetWindowText"));
    QCOMPARE(entry->library, QStringLiteral(" User32 ")); // as stored
    QCOMPARE(entry->category, 7);
    QCOMPARE(entry->win95, true);
    QCOMPARE(entry->winnt, false);
    QCOMPARE(entry->description, QStringLiteral("说明 GetWindowText"));
    QCOMPARE(entry->declaration,
             QStringLiteral("Declare Function GetWindowText Lib \"user32\" () As Long"));
    QCOMPARE(entry->notes, QStringLiteral("参数 GetWindowText"));
    QCOMPARE(entry->example, QStringLiteral("例子 GetWindowText"));
    QCOMPARE(entry->bookmarked, false);
    QVERIFY(entry->unreadable.isEmpty());

    const auto quoted = store.OpenEntryByName(QStringLiteral("O'Brien"));
    QVERIFY(quoted);
    QCOMPARE(quoted->description, QStringLiteral("说明 O'Brien"));
    QCOMPARE(quoted->bookmarked, true);

    QVERIFY(!store.OpenEntryByName(QStringLiteral("Missing' OR 1=1 --")));
}

void TestFunctionStore::nullReads()
{
    TestDatabase db({{{"name", "Bare"}}});
    FunctionStore store(db.directory(), QString());
    store.OpenStore();
    const auto entry = store.OpenEntryByName(QStringLiteral("Bare"));
    QVERIFY(entry);
    for (QString FunctionEntry::*field :
         {&FunctionEntry::library, &FunctionEntry::description, &FunctionEntry::declaration,
          &FunctionEntry::notes, &FunctionEntry::returned, &FunctionEntry::parameter,
          &FunctionEntry::other, &FunctionEntry::example})
        QCOMPARE(entry->read(field), QString());
    QCOMPARE(entry->read(&FunctionEntry::category), 0);
    QCOMPARE(entry->read(&FunctionEntry::win95), false);
    QCOMPARE(entry->read(&FunctionEntry::bookmarked), false);
}

// Values another program may have written: a flag and a category of another
// kind than the program writes, in a table that does not convert them.
void TestFunctionStore::oddValues_data()
{
    QTest::addColumn<QString>("sign");        // an SQL literal
    QTest::addColumn<QString>("category");    // an SQL literal
    QTest::addColumn<QVariant>("bookmarked"); // null: unreadable
    QTest::addColumn<QVariant>("number");     // null: unreadable

    const QVariant unreadable;
    QTest::newRow("True, a whole real") << "'True'"
                                        << "4.0" << QVariant(true) << QVariant(4);
    QTest::newRow("FALSE, a real rounded up") << "'FALSE'"
                                              << "2.6" << QVariant(false) << QVariant(3);
    QTest::newRow("blank-padded 1, a real rounded down")
        << "' 1 '"
        << "-1.4" << QVariant(true) << QVariant(-1);
    QTest::newRow("empty text, a number as text") << "''"
                                                  << "' 12 '" << QVariant(false) << QVariant(12);
    QTest::newRow("a real flag, beyond the integers")
        << "0.5"
        << "1e300" << QVariant(true) << QVariant(Q_INT64_C(9223372036854775807));
    QTest::newRow("a word, a word") << "'yes'"
                                    << "'seven'" << unreadable << unreadable;
}

void TestFunctionStore::oddValues()
{
    QFETCH(QString, sign);
    QFETCH(QString, category);
    QFETCH(QVariant, bookmarked);
    QFETCH(QVariant, number);
    QTemporaryDir dir;
    TestDatabase::buildWithSql(
        dir.filePath(QStringLiteral("lumidex.mdb")),
        {QStringLiteral("CREATE TABLE winfun (id INTEGER PRIMARY KEY, name, libsclass,"
                        " class, win95, winnt, \"explain\", \"declare\", others, returned,"
                        " parameter, other, recode, sign)"),
         QStringLiteral("INSERT INTO winfun (name, class, sign) VALUES ('Odd', %1, %2)")
             .arg(category, sign)});
    FunctionStore store(dir.path(), QString());
    store.OpenStore();
    const auto entry = store.OpenEntryByName(QStringLiteral("Odd"));
    QVERIFY(entry);
    if (bookmarked.isNull())
        QVERIFY_THROWS_EXCEPTION(StoreError, entry->read(&FunctionEntry::bookmarked));
    else
        QCOMPARE(entry->read(&FunctionEntry::bookmarked), bookmarked.toBool());
    if (number.isNull())
        QVERIFY_THROWS_EXCEPTION(StoreError, entry->read(&FunctionEntry::category));
    else
        QCOMPARE(entry->read(&FunctionEntry::category), number.toLongLong());
    // The other fields read as ever.
    QCOMPARE(entry->read(&FunctionEntry::name), QStringLiteral("Odd"));
}

void TestFunctionStore::missingColumn()
{
    QTemporaryDir dir;
    TestDatabase::buildWithSql(
        dir.filePath(QStringLiteral("lumidex.mdb")),
        {QStringLiteral("CREATE TABLE winfun (id INTEGER PRIMARY KEY, name TEXT,"
                        " others TEXT, sign BOOLEAN)"),
         QStringLiteral("INSERT INTO winfun (name, others) VALUES ('Short', 'n')")});
    FunctionStore store(dir.path(), QString());
    store.OpenStore();
    const auto entry = store.OpenEntryByName(QStringLiteral("Short"));
    QVERIFY(entry);
    QCOMPARE(entry->read(&FunctionEntry::notes), QStringLiteral("n"));
    try {
        entry->read(&FunctionEntry::example);
        QFAIL("no error for a missing column");
    } catch (const StoreError &error) {
        QVERIFY2(error.message().contains(QLatin1String("recode")), qPrintable(error.message()));
    }
}

void TestFunctionStore::search_data()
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

void TestFunctionStore::search()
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
    const NameList found = store.SearchNames(
        keyword, library.isNull() ? std::nullopt : std::optional<QString>(library.toString()),
        category.isNull() ? std::nullopt : std::optional<int>(category.toInt()));
    QCOMPARE(sorted(found), expected);
    QCOMPARE(db.count(), 7); // nothing a keyword says changes the table
}

void TestFunctionStore::insertEntry()
{
    TestDatabase db({e(QStringLiteral("Existing"))});
    FunctionStore store(db.directory(), QString());
    store.OpenStore();
    FunctionEntry entry;
    entry.name = QStringLiteral("NewOne");
    entry.library = QStringLiteral("gdi32");
    entry.category = -1;
    entry.win95 = true;
    entry.description = QStringLiteral("第一行\r\n  第二行  ");
    entry.declaration = QStringLiteral("Declare");
    entry.notes = QStringLiteral("参数");
    entry.example = QStringLiteral("例子");
    // Never written by an insert: the older notes and the bookmark.
    entry.other = QStringLiteral("不写");
    entry.bookmarked = true;
    store.InsertEntry(entry);

    const QVariantHash row = db.row(QStringLiteral("NewOne"));
    const QVariantHash expected = {
        {"libsclass", "gdi32"},
        {"class", -1},
        {"win95", "Yes"},
        {"winnt", "No"},
        {"explain", entry.description},
        {"declare", "Declare"},
        {"others", "参数"},
        {"recode", "例子"},
        {"sign", 0},
    };
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(row.value(it.key()).toString(), it.value().toString());
    QCOMPARE(db.rows("SELECT typeof(class) AS t FROM winfun WHERE name='NewOne'")
                 .first()
                 .value("t")
                 .toString(),
             QStringLiteral("integer"));
    for (const char *column : {"returned", "parameter", "other"})
        QVERIFY(row.value(QLatin1String(column)).isNull());
    QCOMPARE(db.count(), 2);

    // The new entry is the current entry: a modification writes into it.
    entry.notes = QStringLiteral("改过");
    store.UpdateCurrentEntry(entry);
    QCOMPARE(db.row(QStringLiteral("NewOne")).value("others").toString(), QStringLiteral("改过"));
    QCOMPARE(db.count(), 2);
}

void TestFunctionStore::updateWritesThatRowOnly()
{
    TestDatabase db(
        {e(QStringLiteral("Twin")), e(QStringLiteral("Twin")), e(QStringLiteral("Other"))});
    FunctionStore store(db.directory(), QString());
    store.OpenStore();
    auto entry = store.OpenEntryByName(QStringLiteral("twin"));
    QVERIFY(entry);
    entry->name = QStringLiteral("Renamed"); // never written by a modification
    entry->notes = QStringLiteral("改过");
    entry->bookmarked = true;
    store.UpdateCurrentEntry(*entry);

    const auto rows = db.rows("SELECT others, sign FROM winfun WHERE name='Twin' ORDER BY id");
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).value("others").toString() + rows.at(1).value("others").toString(),
             QStringLiteral("改过参数 Twin"));
    QCOMPARE(db.count(QStringLiteral("sign")), 0);
    QCOMPARE(db.row(QStringLiteral("Other")).value("others").toString(),
             QStringLiteral("参数 Other"));
}

// The entry went away after it was read: the write says so, and neither
// writes into another row nor creates one.
void TestFunctionStore::updateOfVanishedRow()
{
    TestDatabase db({e(QStringLiteral("Alpha")), e(QStringLiteral("Beta"))});
    FunctionStore store(db.directory(), QString());
    store.OpenStore();
    auto entry = store.OpenEntryByName(QStringLiteral("Alpha"));
    QVERIFY(entry);
    // Another row under the same key: the key alone does not find the entry.
    db.exec(QStringLiteral("DELETE FROM winfun WHERE name='Alpha'"));
    db.exec(QStringLiteral("UPDATE winfun SET id=1 WHERE name='Beta'"));
    entry->notes = QStringLiteral("改过");
    try {
        store.UpdateCurrentEntry(*entry);
        QFAIL("the write did not fail");
    } catch (const StoreError &error) {
        QVERIFY2(error.message().contains(QStringLiteral("找不到要更新的记录")),
                 qPrintable(error.message()));
    }
    QCOMPARE(db.count(), 1);
    QCOMPARE(db.row(QStringLiteral("Beta")).value("others").toString(),
             QStringLiteral("参数 Beta"));
}

void TestFunctionStore::writesWithoutCurrentEntry()
{
    TestDatabase db({e(QStringLiteral("Alpha"))});
    FunctionStore store(db.directory(), QString());
    store.OpenStore();
    FunctionEntry entry = *store.OpenEntryByName(QStringLiteral("Alpha"));
    entry.notes = QStringLiteral("改过");
    QVERIFY(!store.OpenEntryByName(QStringLiteral("Nobody")));
    store.UpdateCurrentEntry(entry);
    QVERIFY(!store.SetBookmark(QStringLiteral("Nobody")));
    // A list ends the current entry too.
    store.OpenEntryByName(QStringLiteral("Alpha"));
    store.ListAllNames();
    store.UpdateCurrentEntry(entry);
    QCOMPARE(db.count(), 1);
    QCOMPARE(db.count(QStringLiteral("sign")), 0);
    QCOMPARE(db.row(QStringLiteral("Alpha")).value("others").toString(),
             QStringLiteral("参数 Alpha"));
}

void TestFunctionStore::bookmarks()
{
    TestDatabase db({e(QStringLiteral("Alpha")), e(QStringLiteral("Bob's"))});
    FunctionStore store(db.directory(), QString());
    store.OpenStore();
    QVERIFY(store.SetBookmark(QStringLiteral("Bob's")));
    QCOMPARE(db.count(QStringLiteral("sign")), 1);
    QVERIFY(!store.SetBookmark(QStringLiteral("Bob's"))); // set already

    store.ClearBookmark(QStringLiteral("Bob's"));
    QCOMPARE(db.count(QStringLiteral("sign")), 0);
    // The flag is read afresh, so the cleared bookmark can be set again.
    QVERIFY(store.SetBookmark(QStringLiteral("Bob's")));
    QCOMPARE(db.count(QStringLiteral("sign")), 1);

    store.ClearBookmark(QStringLiteral("Nobody"));
    QCOMPARE(db.count(), 2);
    QCOMPARE(db.count(QStringLiteral("sign")), 1);
}

void TestFunctionStore::failedWritesStoreNothing()
{
    TestDatabase db({e(QStringLiteral("Alpha"))});
    db.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON winfun WHEN NEW.name='Refused' "
                           "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"));
    db.exec(QStringLiteral("CREATE TRIGGER refuse_update BEFORE UPDATE ON winfun "
                           "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"));
    FunctionStore store(db.directory(), QString());
    store.OpenStore();

    FunctionEntry entry;
    entry.name = QStringLiteral("Refused");
    entry.description = QStringLiteral("typed");
    try {
        store.InsertEntry(entry);
        QFAIL("the insert did not fail");
    } catch (const StoreError &error) {
        QVERIFY(error.message().contains(QLatin1String("refused by the test")));
    }
    QCOMPARE(db.count(), 1);
    // The next write starts afresh.
    entry.name = QStringLiteral("Taken");
    store.InsertEntry(entry);
    QCOMPARE(db.row(QStringLiteral("Taken")).value("explain").toString(), QStringLiteral("typed"));

    FunctionEntry alpha = *store.OpenEntryByName(QStringLiteral("Alpha"));
    alpha.description = QStringLiteral("new");
    QVERIFY_THROWS_EXCEPTION(StoreError, store.UpdateCurrentEntry(alpha));
    QVERIFY_THROWS_EXCEPTION(StoreError, store.SetBookmark(QStringLiteral("Alpha")));
    QCOMPARE(db.row(QStringLiteral("Alpha")).value("explain").toString(),
             QStringLiteral("说明 Alpha"));
    QCOMPARE(db.count(QStringLiteral("sign")), 0);
}

namespace {
QString units(std::initializer_list<char16_t> codes)
{
    QString text;
    for (const char16_t code : codes)
        text += QChar(code);
    return text;
}
} // namespace

void TestFunctionStore::exactCharacters_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("stored");

    const QChar lost = QChar::ReplacementCharacter;
    QTest::newRow("lone high surrogate")
        << QStringLiteral("lone") + QChar(0xD800) + QStringLiteral("high")
        << QStringLiteral("lone") + lost + QStringLiteral("high");
    QTest::newRow("lone low surrogate") << QStringLiteral("a") + QChar(0xDC00) + QStringLiteral("b")
                                        << QStringLiteral("a") + lost + QStringLiteral("b");
    QTest::newRow("high surrogate at the end")
        << QStringLiteral("end") + QChar(0xDBFF) << QStringLiteral("end") + lost;
    QTest::newRow("two highs, one low")
        << units({0xD800, 0xD800, 0xDC00, u'x'}) << lost + QStringLiteral("\U00010000x");
    QTest::newRow("pair reversed")
        << units({0xDC00, 0xD800, u'z'}) << QString(lost) + lost + QStringLiteral("z");
    const QString awkward = QStringLiteral("a\u00A0b\rc\nd\u2028e\u2029f\t g  \U0001F600");
    QTest::newRow("awkward but well formed") << awkward << awkward;
}

// Every write of the store, and the builder's, stores the characters it was
// given; a lookup by the same text finds them.
void TestFunctionStore::exactCharacters()
{
    QFETCH(QString, given);
    QFETCH(QString, stored);
    TestDatabase db({e(QStringLiteral("Alpha"))});
    FunctionStore store(db.directory(), QString());
    store.OpenStore();
    const auto bytes = [&db](const char *column, const QString &where) {
        return db
            .rows(QStringLiteral("SELECT CAST(\"%1\" AS BLOB) AS b FROM winfun WHERE %2")
                      .arg(QLatin1String(column), where))
            .value(0)
            .value(QStringLiteral("b"))
            .toByteArray();
    };

    FunctionEntry entry;
    entry.name = QStringLiteral("N") + given;
    entry.library = entry.description = entry.declaration = entry.example = given;
    store.InsertEntry(entry);
    const QString added = QStringLiteral("id=2");
    for (const char *column : {"libsclass", "explain", "declare", "recode"})
        QCOMPARE(bytes(column, added), stored.toUtf8());
    QCOMPARE(bytes("name", added), (QStringLiteral("N") + stored).toUtf8());

    entry.notes = given;
    store.UpdateCurrentEntry(entry);
    QCOMPARE(bytes("others", added), stored.toUtf8());

    // Looked up by the text it was given, the entry is found.
    QVERIFY(store.OpenEntryByName(entry.name));
    QVERIFY(store.SetBookmark(entry.name));
    QCOMPARE(db.count(QStringLiteral("sign=1")), 1);
    QCOMPARE(sorted(store.SearchNames(given, std::nullopt, std::nullopt)),
             QStringList{QStringLiteral("N") + stored});
    store.ClearBookmark(entry.name);
    QCOMPARE(db.count(QStringLiteral("sign=1")), 0);

    // The database builder, which the sample database and imports go through.
    const QString built = QDir(db.directory()).filePath(QStringLiteral("built.mdb"));
    {
        DatabaseBuilder builder(built);
        builder.addEntry({{QStringLiteral("name"), given}, {QStringLiteral("explain"), given}});
        builder.commit();
    }
    db.exec(QStringLiteral("ATTACH DATABASE :file AS built"), {{QStringLiteral(":file"), built}});
    QCOMPARE(db.rows(QStringLiteral("SELECT CAST(name AS BLOB) AS n, CAST(\"explain\" AS BLOB) AS x"
                                    " FROM built.winfun"))
                 .value(0),
             (QVariantHash{{QStringLiteral("n"), stored.toUtf8()},
                           {QStringLiteral("x"), stored.toUtf8()}}));
}

QTEST_GUILESS_MAIN(TestFunctionStore)
#include "tst_functionstore.moc"
