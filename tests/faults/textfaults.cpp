// Texts that could be read as something else: SQL, patterns, control
// characters, bytes that are not UTF-8.

#include "boxanswerer.h"
#include "databaseprobe.h"
#include "fixtures.h"
#include "functionstore.h"
#include "testdatabase.h"
#include "testfaults.h"
#include "text.h"
#include "windowdriver.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Fixtures;
using namespace FaultSuite;

// ---------------------------------------------------------------------------
// Hostile texts

void TestFaults::hostileTexts_data()
{
    QTest::addColumn<QString>("text");
    // Whether the text holds no pattern character, so that a search for it
    // finds exactly the entries that contain it.
    QTest::addColumn<bool>("literal");

    QTest::newRow("sql quote") << QStringLiteral("'; DROP TABLE winfun; --") << true;
    QTest::newRow("sql or") << QStringLiteral("\" OR 1=1 --") << true;
    QTest::newRow("pattern characters") << QStringLiteral("100% of _x_ [a-z]") << false;
    QTest::newRow("control characters") << QStringLiteral("a\x01 b\tc\x1b[31m\x7f d") << true;
    QTest::newRow("nul") << (QStringLiteral("x") + QChar(0) + QStringLiteral("y")) << true;
    QTest::newRow("right to left") << QStringLiteral("\u200F\u202Eabc\u202C\u200E שלום") << true;
    QTest::newRow("outside gbk") << QStringLiteral(
                                        "\U00020000\U0002A6A5 \U0001F600 \u0378\uFFFD\uFEFF ア ㄱ")
                                 << true;
    QTest::newRow("one megabyte")
        << QStringLiteral("很长的文本 line of text, 一行又一行。\n").repeated(40000) << true;
}

void TestFaults::hostileTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, literal);
    const QString group =
        beginCase(QStringLiteral("hostile texts"),
                  {QStringLiteral("read back unchanged"), QStringLiteral("statements changed")});

    TestDatabase db(twoEntries());
    const QString path = db.path();
    BoxAnswerer boxes;
    WindowDriver driver(db.directory());

    // The text in every field of a new entry; the name carries a short part
    // of it, since a name is one line.
    const QString nameText = QStringLiteral("Hx") + QString(text).replace(u'\n', u' ').left(60);
    const QString name = Text::trimmed(nameText);
    WindowDriver::Fields f = WindowDriver::entry(nameText);
    f.explain = text;
    f.declare = QStringLiteral("Declare Function %1 Lib \"user32\" %2").arg(name, text);
    f.others = text + QStringLiteral("\n") + text;
    f.recode = QStringLiteral("\n") + text + QStringLiteral("\n");
    driver.startAdd();
    driver.fill(f);
    // The controls hold the text as given.
    QCOMPARE(driver.fields(), f);
    driver.save();
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(driver.status(), QStringLiteral("当前函数已保存"));

    DatabaseProbe probe(path);
    const auto rows = probe.rows(QStringLiteral("SELECT * FROM winfun ORDER BY id"));
    const bool tableIntact =
        rows.size() == 3 && rows.at(0).value(QStringLiteral("name")) == QStringLiteral("Alpha");
    tally().add(group, QStringLiteral("statements changed"), !tableIntact);
    QVERIFY(tableIntact);
    const QVariantHash &row = rows.at(2);
    QCOMPARE(row.value(QStringLiteral("name")).toString(), name);
    QCOMPARE(row.value(QStringLiteral("explain")).toString(), Text::toStoredLines(f.explain));
    QCOMPARE(row.value(QStringLiteral("declare")).toString(), Text::toStoredLines(f.declare));
    QCOMPARE(row.value(QStringLiteral("others")).toString(), Text::toStoredLines(f.others));
    QCOMPARE(row.value(QStringLiteral("recode")).toString(), Text::toStoredLines(f.recode));

    // Shown again, the entry reads back as stored, trimmed for display.
    QVERIFY(driver.showFromIndex(name));
    QCOMPARE(driver.fields().explain, Text::trimmed(f.explain));
    QCOMPARE(driver.fields().others, Text::trimmed(f.others));
    QCOMPARE(driver.fields().recode, Text::trimmed(f.recode));

    // As a keyword it is searched for, not run. Stored lines end in CR LF,
    // so the keyword is one line of the text.
    driver.search(text.section(u'\n', 0, 0).left(1000));
    QCOMPARE(boxes.count(), 1);
    if (literal)
        QCOMPARE(driver.searchResults(), QStringList{name});
    else
        QVERIFY(driver.searchResults().contains(name));

    // Bookmarking it touches that entry alone.
    QVERIFY(driver.showFromIndex(name));
    driver.addBookmark();
    QCOMPARE(driver.bookmarkNames(), (QStringList{"Alpha", name}));
    QVERIFY(driver.removeBookmark(name));
    QVERIFY(driver.removeBookmark(QStringLiteral("Alpha")));
    QCOMPARE(probe.value(QStringLiteral("SELECT count(*) FROM winfun WHERE sign")).toInt(), 0);
    QCOMPARE(probe.value(QStringLiteral("SELECT count(*) FROM winfun")).toInt(), 3);
    QCOMPARE(boxes.count(), 1);

    // A keyword longer than the engine takes as a pattern is refused with
    // the engine's message, and the program goes on.
    if (text.size() > 100000) {
        driver.search(QString(text).replace(u'\n', u' '));
        QCOMPARE(boxes.count(), 2);
        QCOMPARE(boxes.boxes().last().title, Title);
        QVERIFY2(boxes.boxes().last().text.contains(QLatin1String("pattern too complex")),
                 qPrintable(boxes.boxes().last().text));
    }
    tally().add(group, QStringLiteral("read back unchanged"));
}

void TestFaults::hostileTextsInStore_data()
{
    hostileTexts_data();
}

// The store itself, below the window: the text untrimmed in every column,
// the name included, stored and read back byte for byte.
void TestFaults::hostileTextsInStore()
{
    QFETCH(QString, text);
    const QString group = beginCase(QStringLiteral("hostile texts in the store"),
                                    {QStringLiteral("read back unchanged")});

    TestDatabase db(twoEntries());
    const QString path = db.path();
    FunctionStore store(db.directory(), Password);
    store.OpenStore();
    // The store writes the detail texts; the older notes, which it only
    // reads, come from another program.
    const QList<QString FunctionEntry::*> written = {
        &FunctionEntry::library, &FunctionEntry::description, &FunctionEntry::declaration,
        &FunctionEntry::notes, &FunctionEntry::example};
    const QList<QString FunctionEntry::*> older = {
        &FunctionEntry::returned, &FunctionEntry::parameter, &FunctionEntry::other};
    const QStringList columns = {"libsclass", "explain",  "declare",   "others",
                                 "recode",    "returned", "parameter", "other"};
    FunctionEntry entry;
    entry.name = text;
    for (QString FunctionEntry::*field : written)
        entry.*field = text;
    store.InsertEntry(entry);
    {
        QSqlDatabase db = storeConnection();
        QSqlQuery other(db);
        QVERIFY(other.prepare(QStringLiteral("UPDATE winfun SET returned=:t, parameter=:t, "
                                             "other=:t WHERE id=(SELECT max(id) FROM winfun)")));
        other.bindValue(QStringLiteral(":t"), text);
        QVERIFY(other.exec());
    }

    const auto read = store.OpenEntryByName(text);
    QVERIFY(read);
    QCOMPARE(read->name, text);
    for (QString FunctionEntry::*field : written + older)
        QCOMPARE((*read).*field, text);
    QVERIFY(store.SetBookmark(text));
    const QString keyword = text.section(u'\n', 0, 0).left(1000);
    const NameList found = store.SearchNames(keyword, text, std::nullopt);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.at(0), text);

    DatabaseProbe probe(path);
    const auto rows = probe.snapshot();
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(2).value(QStringLiteral("name")).toByteArray(), text.toUtf8());
    for (const QString &column : columns)
        QCOMPARE(rows.at(2).value(column).toByteArray(), text.toUtf8());
    QCOMPARE(probe.value(QStringLiteral("SELECT count(*) FROM winfun WHERE sign")).toInt(), 2);
    store.ClearBookmark(text);
    QCOMPARE(probe.value(QStringLiteral("SELECT name FROM winfun WHERE sign")).toString(),
             QStringLiteral("Alpha"));
    tally().add(group, QStringLiteral("read back unchanged"));
}

// A lone UTF-16 surrogate (half of a pair) typed or pasted into any field:
// stored as U+FFFD, and the character after it stays.
void TestFaults::loneSurrogates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");

    const QChar lost = QChar::ReplacementCharacter;
    QTest::newRow("high one inside")
        << QStringLiteral("lone") + QChar(0xD800) + QStringLiteral("high")
        << QStringLiteral("lone") + lost + QStringLiteral("high");
    QTest::newRow("low one first")
        << QString(QChar(0xDC00)) + QStringLiteral("low") << QString(lost) + QStringLiteral("low");
    QTest::newRow("pair reversed") << QString(QChar(0xDC00)) + QChar(0xD800) + QStringLiteral("z")
                                   << QString(lost) + lost + QStringLiteral("z");
    QTest::newRow("high one last")
        << QStringLiteral("end") + QChar(0xDBFF) << QStringLiteral("end") + lost;
}

void TestFaults::loneSurrogates()
{
    QFETCH(QString, text);
    QFETCH(QString, stored);
    const QString group = beginCase(QStringLiteral("lone surrogates"),
                                    {QStringLiteral("stored as U+FFFD"), QStringLiteral("found")});
    TestDatabase db(twoEntries());
    BoxAnswerer boxes;
    WindowDriver driver(db.directory());
    DatabaseProbe probe(db.path());
    const auto bytes = [&probe](const char *column) {
        return probe
            .value(QStringLiteral("SELECT CAST(\"%1\" AS BLOB) FROM winfun WHERE id=3")
                       .arg(QLatin1String(column)))
            .toByteArray();
    };

    WindowDriver::Fields f = WindowDriver::entry(QStringLiteral("S") + text);
    f.explain = f.others = f.recode = text;
    f.declare = QStringLiteral("Declare Function S%1 Lib \"user32\" ()").arg(text);
    driver.startAdd();
    driver.fill(f);
    driver.save();
    QCOMPARE(driver.status(), QStringLiteral("当前函数已保存"));
    bool exact = bytes("name") == (QStringLiteral("S") + stored).toUtf8();
    for (const char *column : {"explain", "others", "recode"})
        exact = exact && bytes(column) == stored.toUtf8();

    // A modification and a bookmark find the entry by the name as typed.
    driver.child<QPlainTextEdit>(QStringLiteral("Memo4"))->setPlainText(text + QStringLiteral("+"));
    driver.modify();
    QCOMPARE(driver.status(), QStringLiteral("当前函数已被修改"));
    exact = exact && bytes("explain") == (stored + QStringLiteral("+")).toUtf8();
    driver.addBookmark();
    exact = exact && probe.value(QStringLiteral("SELECT sign FROM winfun WHERE id=3")).toInt() == 1;
    tally().add(group, QStringLiteral("stored as U+FFFD"), exact);
    QVERIFY(exact);

    // The keyword as typed finds it.
    driver.search(text);
    const bool found = driver.searchResults() == QStringList{QStringLiteral("S") + stored};
    tally().add(group, QStringLiteral("found"), found);
    QVERIFY2(found, qPrintable(driver.searchResults().join(u',')));
    QCOMPARE(boxes.count(), 2); // the two confirmations
}

void TestFaults::uneditedModification_data()
{
    hostileTexts_data();
    const std::pair<const char *, QString> awkward[] = {
        {"no-break space", QStringLiteral("no-break\u00A0space")},
        {"lone CR", QStringLiteral("lone\rCR")},
        {"lone LF", QStringLiteral("lone\nLF")},
        {"line separator", QStringLiteral("line\u2028separator")},
        {"paragraph separator", QStringLiteral("paragraph\u2029separator")},
        {"tabs", QStringLiteral("\ttabs\tinside\t")},
        {"trailing blanks", QStringLiteral("trailing blanks  \r\n  ")},
    };
    for (const auto &[name, text] : awkward)
        QTest::newRow(name) << text << true;
}

// Texts another program stored, shown and written back by 修改 without an
// edit: every character stays, except that the display trims the ends.
void TestFaults::uneditedModification()
{
    QFETCH(QString, text);
    const QString group =
        beginCase(QStringLiteral("unedited modification"), {QStringLiteral("bytes kept")});
    TestDatabase db(twoEntries());
    DatabaseProbe probe(db.path());
    const QString declaration = QStringLiteral("Declare Function Unedited Lib \"user32\" ") + text;
    QVERIFY(probe.exec(QStringLiteral("INSERT INTO winfun (name, libsclass, class, win95, winnt,"
                                      " \"explain\", \"declare\", others, recode, sign) VALUES"
                                      " ('Unedited', 'user32', 1, 'Yes', 'No', :t, :d, :t, :t, 0)"),
                       {{QStringLiteral(":t"), text}, {QStringLiteral(":d"), declaration}}));
    const auto before = probe.snapshot();
    BoxAnswerer boxes;
    WindowDriver driver(db.directory());
    QVERIFY(driver.showFromIndex(QStringLiteral("Unedited")));
    driver.modify();
    QCOMPARE(driver.status(), QStringLiteral("当前函数已被修改"));

    auto expected = before;
    for (const char *column : {"explain", "others", "recode"})
        expected[2].insert(QLatin1String(column), Text::trimmed(text).toUtf8());
    expected[2].insert(QStringLiteral("declare"), Text::trimmed(declaration).toUtf8());
    const bool kept = probe.snapshot() == expected;
    tally().add(group, QStringLiteral("bytes kept"), kept);
    QCOMPARE(probe.snapshot(), expected);
}

// Bytes that are not UTF-8, left in the file by another program: shown as
// well as they can be, never rewritten by a write of another column.
void TestFaults::foreignBytes()
{
    const QString group = QStringLiteral("foreign bytes");
    TestDatabase db(twoEntries());
    const QString path = db.path();
    {
        DatabaseProbe probe(path);
        QVERIFY(probe.exec(QStringLiteral(
            "INSERT INTO winfun (name, libsclass, class, win95, winnt, \"explain\", \"declare\","
            " others, returned, parameter, other, recode, sign) VALUES ('Foreign',"
            " CAST(X'75736572FF3332' AS TEXT), 1, CAST(X'596573C3' AS TEXT), 'Yes',"
            " CAST(X'6162FFFE6364' AS TEXT), 'Declare Function Foreign Lib \"user32\" ()', '',"
            " CAST(X'C328' AS TEXT), CAST(X'EDA080' AS TEXT), X'00FF01', CAST(X'E4B8' AS TEXT), "
            "0)")));
        QVERIFY(probe.exec(QStringLiteral(
            "INSERT INTO winfun (name, sign) VALUES (CAST(X'426164FF' AS TEXT), 1)")));
    }
    DatabaseProbe probe(path);
    const auto before = probe.snapshot();
    int tried = 0, unchanged = 0;

    BoxAnswerer boxes;
    WindowDriver driver(db.directory());
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(driver.indexNames().size(), 4);

    // Showing and bookmarking leave every byte of the texts alone.
    ++tried;
    QVERIFY(driver.showFromIndex(QStringLiteral("Foreign")));
    QVERIFY(driver.fields().explain.startsWith(QStringLiteral("ab")));
    driver.addBookmark();
    auto after = probe.snapshot();
    QCOMPARE(after.at(2).value(QStringLiteral("sign")).toInt(), 1);
    after[2].insert(QStringLiteral("sign"), before.at(2).value(QStringLiteral("sign")));
    unchanged += after == before;
    QCOMPARE(after, before);

    // A modification writes what the window shows into the columns it
    // writes, and leaves the older columns, which it never writes, alone.
    ++tried;
    driver.modify();
    QCOMPARE(boxes.count(), 1);
    after = probe.snapshot();
    bool kept = true;
    for (const char *column : {"returned", "parameter", "other", "name"})
        kept = kept && after.at(2).value(QLatin1String(column)) ==
                           before.at(2).value(QLatin1String(column));
    unchanged += kept;
    QVERIFY(kept);
    QCOMPARE(QString::fromUtf8(after.at(2).value(QStringLiteral("explain")).toByteArray()),
             driver.fields().explain);

    // A name that is not UTF-8 is listed; showing it finds nothing to show,
    // and nothing fails.
    ++tried;
    const QStringList names = driver.indexNames();
    const auto odd = std::find_if(names.cbegin(), names.cend(), [](const QString &n) {
        return n.startsWith(QStringLiteral("Bad"));
    });
    QVERIFY(odd != names.cend());
    QVERIFY(driver.showFromIndex(*odd));
    QCOMPARE(boxes.count(), 1);
    unchanged += probe.snapshot().at(3) == before.at(3);
    QCOMPARE(probe.snapshot().at(3), before.at(3));
    QCOMPARE(probe.integrity(), QStringLiteral("ok"));

    tally().add(group, QStringLiteral("tried"), tried);
    tally().add(group, QStringLiteral("bytes kept"), unchanged);
}

// Names longer than a line edit takes by default (32,767 characters): shown,
// bookmarked and modified whole; a new one that long refused with a message
// rather than cut.
void TestFaults::longNames()
{
    const QString group = beginCase(QStringLiteral("long names"),
                                    {QStringLiteral("whole"), QStringLiteral("refused")});
    const QString stored = QStringLiteral("Long") + QString(40000, u'x');
    const QString declaration = QStringLiteral("Declare Function %1 Lib \"user32\" ()");
    TestDatabase db({fixtureEntry(stored, {{QStringLiteral("declare"), declaration.arg(stored)}})});
    const QString path = db.path();
    BoxAnswerer boxes;
    WindowDriver driver(db.directory());
    DatabaseProbe probe(path);

    QVERIFY(driver.showFromIndex(stored));
    QCOMPARE(driver.fields().name, stored);
    QCOMPARE(driver.fields().explain, QStringLiteral("说明 ") + stored);
    driver.addBookmark();
    QCOMPARE(driver.bookmarkNames(), QStringList{stored});
    driver.child<QPlainTextEdit>(QStringLiteral("Memo4"))->setPlainText(QStringLiteral("改过"));
    driver.modify();
    QCOMPARE(driver.status(), QStringLiteral("当前函数已被修改"));
    QVERIFY(driver.removeBookmark(stored));
    QCOMPARE(boxes.count(), 1); // the confirmation
    const auto rows = probe.rows(QStringLiteral("SELECT name, \"explain\", sign FROM winfun"));
    const bool whole = rows.size() == 1 && rows.first().value("name").toString() == stored &&
                       rows.first().value("explain").toString() == QStringLiteral("改过") &&
                       rows.first().value("sign").toInt() == 0;
    tally().add(group, QStringLiteral("whole"), whole);
    QVERIFY(whole);

    // A new name of one character more than the edit's default limit is
    // refused; one of the limit itself is saved.
    for (const int length : {32768, 32767}) {
        // Pasted, as no one types that much.
        const QString name = QStringLiteral("长") + QString(length - 1, u'N');
        WindowDriver::Fields fields = WindowDriver::entry(name);
        driver.startAdd();
        driver.fill(fields);
        QCOMPARE(driver.fields().name, name);
        const int count = boxes.count();
        driver.save();
        if (length == 32768) {
            const bool refused = boxes.count() == count + 1 &&
                                 boxes.last().text.contains(QStringLiteral("函数名过长")) &&
                                 driver.inAddMode();
            tally().add(group, QStringLiteral("refused"), refused);
            QVERIFY2(refused, qPrintable(boxes.last().text.left(100)));
            driver.child<QPushButton>(QStringLiteral("Button8"))->click(); // cancel
        } else {
            QCOMPARE(driver.status(), QStringLiteral("当前函数已保存"));
        }
    }
    QCOMPARE(
        probe.value(QStringLiteral("SELECT max(length(name)) FROM winfun WHERE name LIKE '长%'"))
            .toInt(),
        32767);
}
