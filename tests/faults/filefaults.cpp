// The file as the program finds it: bad files, entries it cannot read whole,
// awkward paths.

#include "badfile.h"
#include "boxanswerer.h"
#include "databasebuilder.h"
#include "databaseprobe.h"
#include "faultaction.h"
#include "fixtures.h"
#include "ordinaryuser.h"
#include "testdatabase.h"
#include "testfaults.h"
#include "windowdriver.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Fixtures;
using namespace FaultSuite;

// ---------------------------------------------------------------------------
// Bad files

namespace {

// What start-up shows: its own box, the default handler's box with the
// engine's message, or nothing.
enum class StartBox
{
    None,
    Startup,
    Handler
};

struct BadFileCase
{
    const char *tag;
    BadFile file;
    StartBox atStart;
    const char *startMessage;
    // What the user does next, and the engine's message it must give ("" for
    // none).
    FaultAction then;
    const char *thenMessage;
};

using A = FaultAction;
using B = BadFile;
using S = StartBox;
const BadFileCase BadFileCases[] = {
    {"missing", B::Missing, S::Startup, "", A::Search, "unable to open"},
    {"empty", B::Empty, S::Handler, "no such table: winfun", A::Search, "no such table: winfun"},
    {"a folder", B::Folder, S::Startup, "", A::Search, "unable to open"},
    {"dangling link", B::Dangling, S::Startup, "", A::Search, "unable to open"},
    {"a pipe", B::Fifo, S::Startup, "", A::Search, "disk I/O error"},
    {"random bytes", B::Random, S::Startup, "", A::Search, "file is not a database"},
    {"truncated", B::Truncated, S::Startup, "", A::Search, "malformed"},
    {"jet header", B::Jet, S::Startup, "", A::Search, "file is not a database"},
    {"access file", B::Access, S::Startup, "", A::Search, "file is not a database"},
    {"no winfun", B::NoWinfun, S::Handler, "no such table: winfun", A::Show, ""},
    {"no name column", B::NoName, S::Handler, "no such column: name", A::Search,
     "no such column: name"},
    {"no recode column", B::NoRecode, S::None, "", A::Show, "recode"},
    {"text in class", B::TextClass, S::None, "", A::Show, "'kernel' "},
    {"huge number in class", B::HugeClass, S::None, "", A::Show, ""},
    {"number in win95", B::NumberWin95, S::None, "", A::Show, ""},
    {"null everywhere", B::Nulls, S::None, "", A::Show, ""},
    {"no key column, bookmark", B::NoId, S::None, "", A::Bookmark, "结果不可更新"},
    {"no key column, save", B::NoId, S::None, "", A::Save, "结果不可更新"},
    {"read-only file, save", B::ReadOnlyFile, S::None, "", A::Save,
     "attempt to write a readonly database"},
    {"read-only file, bookmark", B::ReadOnlyFile, S::None, "", A::Bookmark,
     "attempt to write a readonly database"},
    {"read-only directory, save", B::ReadOnlyDir, S::None, "", A::Save,
     "attempt to write a readonly database"},
    {"read-only directory, remove bookmark", B::ReadOnlyDir, S::None, "", A::Unbookmark,
     "attempt to write a readonly database"},
};

bool startShown(const BadFileCase &c, const QList<BoxAnswerer::Box> &boxes)
{
    if (c.atStart == StartBox::None || boxes.size() != 1)
        return false;
    const auto &box = boxes.first();
    if (c.atStart == StartBox::Startup)
        return box.text == StartupText && box.title == StartupCaption;
    return box.title == Title && box.text.contains(QString::fromUtf8(c.startMessage));
}

} // namespace

void TestFaults::badFiles_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(std::size(BadFileCases)); ++i)
        QTest::newRow(BadFileCases[i].tag) << i;
}

void TestFaults::badFiles()
{
    QFETCH(int, index);
    const BadFileCase &c = BadFileCases[index];
    const QString group = QStringLiteral("bad files");

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lumidex.mdb"));
    QString skipped;
    if (!BadFiles::make(c.file, dir.path(), path, &skipped))
        QSKIP(qPrintable(skipped));
    const QString readOnly = BadFiles::readOnlyTarget(c.file, dir.path(), path);
    // A pipe is never read here: reading it would wait for a writer.
    const auto contents = [&path] {
        return QFileInfo(path).isFile() ? readBytes(path) : QByteArray();
    };
    const bool existed = QFileInfo::exists(path);
    const QByteArray before = contents();

    tally().add(group, QStringLiteral("tried"));
    const bool startExpected = c.atStart != StartBox::None;
    const bool thenExpected = *c.thenMessage != 0;
    int reported = 0;
    QStringList shownTexts;
    {
        std::optional<OrdinaryUser> user;
        if (!readOnly.isEmpty()) {
            user.emplace();
            if (!OrdinaryUser::cannotWrite(readOnly)) {
                user.reset();
                QFile::setPermissions(dir.path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                QSKIP("cannot take away write access here: running with rights that "
                      "ignore file permissions");
            }
        }

        BoxAnswerer boxes;
        WindowDriver driver(dir.path());
        const auto startBoxes = boxes.boxes();
        reported += startShown(c, startBoxes);
        QVERIFY2(startBoxes.size() == (startExpected ? 1 : 0),
                 qPrintable(startBoxes.isEmpty() ? QStringLiteral("no box")
                                                 : printable(startBoxes.first().text)));

        // The program goes on: the next command runs, and fails only with a
        // message of the engine, changing nothing in the window.
        const int count = boxes.count();
        QVERIFY(FaultActions::prepare(driver, c.then));
        const auto state = FaultActions::stateOf(driver);
        QVERIFY(FaultActions::perform(driver, c.then));
        if (c.then != FaultAction::Show && c.then != FaultAction::Search)
            QCOMPARE(FaultActions::stateOf(driver), state);
        if (c.file == BadFile::HugeClass)
            QCOMPARE(driver.fields().category, -1);

        const auto thenBoxes = boxes.since(count);
        const auto failures = std::count_if(thenBoxes.cbegin(), thenBoxes.cend(),
                                            [](const auto &b) { return b.title == Title; });
        if (thenExpected) {
            reported +=
                failures == 1 &&
                std::any_of(thenBoxes.cbegin(), thenBoxes.cend(), [&](const auto &b) {
                    return b.title == Title && b.text.contains(QString::fromUtf8(c.thenMessage));
                });
        }
        QVERIFY2(failures == (thenExpected ? 1 : 0),
                 qPrintable(thenBoxes.isEmpty() ? QStringLiteral("no box")
                                                : printable(thenBoxes.last().text)));
        // A window that went away, or an exception that escaped the default
        // handler, would end the run here.
        tally().add(group, QStringLiteral("crashed"), !driver.window()->isVisible());
        QVERIFY(driver.window()->isVisible());
        for (const auto &box : boxes.boxes())
            shownTexts.append(printable(box.text));
    }
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Nothing was written: a missing file stays missing, any other is
    // unchanged to the byte.
    const bool damaged = QFileInfo::exists(path) != existed || contents() != before;
    tally().add(group, QStringLiteral("damaged"), damaged);
    QVERIFY(!damaged);
    QVERIFY2(reported == int(startExpected) + int(thenExpected),
             qPrintable(shownTexts.join(QStringLiteral(" | "))));
    tally().add(group, QStringLiteral("reported"));
}

// An entry that cannot be read must not leave its name over another entry's
// texts: a modification would then write those texts into it.
void TestFaults::unreadableEntryIsNotOverwritten_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("text in class") << "class";
    QTest::newRow("missing column") << "column";
}

void TestFaults::unreadableEntryIsNotOverwritten()
{
    QFETCH(QString, fault);
    const QString group = beginCase(QStringLiteral("entry shown part way"),
                                    {QStringLiteral("other texts written into it")});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lumidex.mdb"));
    if (fault == QLatin1String("class")) {
        TestDatabase::build(path,
                            {fixtureEntry(QStringLiteral("Good")),
                             fixtureEntry(QStringLiteral("Odd"),
                                          {{QStringLiteral("class"), QStringLiteral("seven")}})});
    } else {
        // No column "other": an entry with empty others reads it.
        TestDatabase::buildWithSql(
            path, {QStringLiteral("CREATE TABLE winfun (id INTEGER PRIMARY KEY, name TEXT,"
                                  " libsclass TEXT, class INTEGER, win95 TEXT, winnt TEXT,"
                                  " \"explain\" TEXT, \"declare\" TEXT, others TEXT,"
                                  " returned TEXT, parameter TEXT, recode TEXT, sign BOOLEAN)"),
                   QStringLiteral("INSERT INTO winfun VALUES (1, 'Good', 'user32', 1, 'Yes', 'Yes',"
                                  " 'good text', 'Declare Function Good Lib \"user32\" ()',"
                                  " 'good notes', '', '', 'good example', 0)"),
                   QStringLiteral("INSERT INTO winfun VALUES (2, 'Odd', 'gdi32', 2, 'No', 'No',"
                                  " 'odd text', 'Declare Function Odd Lib \"gdi32\" ()',"
                                  " '', 'odd returned', '', 'odd example', 0)")});
    }
    BoxAnswerer boxes;
    WindowDriver driver(dir.path());
    QCOMPARE(boxes.count(), 0);
    QVERIFY(driver.showFromIndex(QStringLiteral("Good")));
    const auto good = driver.fields();
    QVERIFY(driver.showFromIndex(QStringLiteral("Odd")));
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.boxes().last().title, Title);

    // The name of Odd now stands over texts that are partly Good's: a
    // modification must not write them into Odd.
    DatabaseProbe probe(path);
    const auto before = probe.snapshot();
    driver.modify();
    QCOMPARE(boxes.count(), 1); // no confirmation: nothing is about to be written
    QCOMPARE(driver.status(), QStringLiteral("当前函数未能完整读出，未修改"));
    const bool overwritten = probe.snapshot() != before;
    tally().add(group, QStringLiteral("other texts written into it"), overwritten);
    QVERIFY(!overwritten);

    // Once an entry is shown whole again, modifying works as before.
    QVERIFY(driver.showFromIndex(QStringLiteral("Good")));
    QCOMPARE(driver.fields(), good);
    driver.modify();
    QCOMPARE(boxes.count(), 2); // the confirmation
    QCOMPARE(driver.status(), QStringLiteral("当前函数已被修改"));
    QCOMPARE(probe.snapshot().at(1), before.at(1));
}

// ---------------------------------------------------------------------------
// Awkward paths

void TestFaults::awkwardPaths_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("chinese and spaces") << QStringLiteral("函数 数据 库");
    QTest::newRow("hash") << QStringLiteral("build#2");
    QTest::newRow("percent") << QStringLiteral("100%25 done%");
    QTest::newRow("question mark") << QStringLiteral("why?mode=ro");
    QTest::newRow("semicolon") << QStringLiteral("a;PWD=b");
    QTest::newRow("braces") << QStringLiteral("{x}}y");
    QTest::newRow("semicolon and brace") << QStringLiteral("{a;PWD=b}c");
    QTest::newRow("all together") << QStringLiteral("中文 #1 %41;x");
}

void TestFaults::awkwardPaths()
{
    QFETCH(QString, folder);
    const QString group =
        beginCase(QStringLiteral("awkward paths"),
                  {QStringLiteral("opened and saved"), QStringLiteral("stray files")});

    QTemporaryDir base;
    QVERIFY(QDir(base.path()).mkdir(folder));
    const QString directory = QDir(base.path()).filePath(folder);
    const QString path = QDir(directory).filePath(QStringLiteral("lumidex.mdb"));
    TestDatabase::build(path, twoEntries());
    {
        BoxAnswerer boxes;
        WindowDriver driver(directory);
        QVERIFY2(boxes.count() == 0,
                 qPrintable(boxes.count() ? boxes.boxes().first().text : QString()));
        QCOMPARE(driver.indexNames(), (QStringList{"Alpha", "Beta"}));
        driver.startAdd();
        driver.fill(WindowDriver::entry(QStringLiteral("Gamma")));
        driver.save();
        QCOMPARE(driver.status(), QStringLiteral("当前函数已保存"));
        driver.addBookmark();
        QCOMPARE(boxes.count(), 1); // the confirmation alone
    }
    {
        BoxAnswerer boxes;
        WindowDriver driver(directory);
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(driver.indexNames(), (QStringList{"Alpha", "Beta", "Gamma"}));
        QCOMPARE(driver.bookmarkNames(), (QStringList{"Alpha", "Gamma"}));
    }
    // A name cut at a character that means something in a URI would have
    // left a file of its own beside the folder.
    const QStringList stray = QDir(base.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    tally().add(group, QStringLiteral("stray files"), int(stray.size()) - 1);
    QCOMPARE(stray, QStringList{folder});
    QCOMPARE(QDir(directory).entryList(QDir::Files), QStringList{"lumidex.mdb"});
    tally().add(group, QStringLiteral("opened and saved"));
}
