// Another program at work while the window is open: it changes the table,
// removes the file, changes the entry being confirmed, holds a write lock.

#include "boxanswerer.h"
#include "databaseprobe.h"
#include "faultaction.h"
#include "fixtures.h"
#include "testdatabase.h"
#include "testfaults.h"
#include "windowdriver.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Fixtures;
using namespace FaultSuite;

// Another program changes the table while the window is open: the next
// statement runs on the table as it now is.
void TestFaults::schemaChangedMeanwhile_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message"); // "" when showing still works
    QTest::newRow("column dropped") << "ALTER TABLE winfun DROP COLUMN recode"
                                    << "recode";
    QTest::newRow("column added") << "ALTER TABLE winfun ADD COLUMN extra TEXT"
                                  << "";
    QTest::newRow("index added") << "CREATE INDEX winfun_extra ON winfun(libsclass)"
                                 << "";
    QTest::newRow("table renamed") << "ALTER TABLE winfun RENAME TO elsewhere"
                                   << "no such table: winfun";
}

void TestFaults::schemaChangedMeanwhile()
{
    QFETCH(QString, change);
    QFETCH(QString, message);
    const QString group =
        beginCase(QStringLiteral("table changed meanwhile"), {QStringLiteral("shown or reported")});
    TestDatabase db(twoEntries());
    const QString path = db.path();
    BoxAnswerer boxes;
    WindowDriver driver(db.directory());
    QVERIFY(driver.showFromIndex(QStringLiteral("Alpha")));
    {
        DatabaseProbe probe(path);
        QVERIFY2(probe.exec(change), qPrintable(probe.lastError()));
    }
    QVERIFY(driver.showFromIndex(QStringLiteral("Beta")));
    if (message.isEmpty()) {
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(driver.fields().recode, QStringLiteral("例子 Beta"));
    } else {
        QCOMPARE(boxes.count(), 1);
        QVERIFY2(boxes.boxes().last().text.contains(message),
                 qPrintable(boxes.boxes().last().text));
    }
    // The search reads only columns that are still there, from the table if
    // it is still there.
    const int before = boxes.count();
    driver.search(QStringLiteral("Beta"));
    const bool tableGone = change.contains(QLatin1String("RENAME"));
    QCOMPARE(boxes.count(), before + tableGone);
    if (!tableGone)
        QCOMPARE(driver.searchResults(), QStringList{QStringLiteral("Beta")});
    tally().add(group, QStringLiteral("shown or reported"));
}

// The file is removed, or replaced by another (as an import with --replace
// does), while the window is open. Nothing may go to the vanished file,
// where it would be lost, nor touch the file now under that name; the user
// hears what happened, before any confirmation is asked, and keeps what was
// typed.
void TestFaults::fileGoneMeanwhile_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<FaultAction>("action");
    QTest::newRow("moved away, save") << "moved" << FaultAction::Save;
    QTest::newRow("removed, save") << "removed" << FaultAction::Save;
    QTest::newRow("replaced, save") << "replaced" << FaultAction::Save;
    QTest::newRow("replaced, modify") << "replaced" << FaultAction::Modify;
    QTest::newRow("replaced, bookmark") << "replaced" << FaultAction::Bookmark;
    QTest::newRow("replaced, remove bookmark") << "replaced" << FaultAction::Unbookmark;
    QTest::newRow("replaced, show") << "replaced" << FaultAction::Show;
    QTest::newRow("removed, search") << "removed" << FaultAction::Search;
}

void TestFaults::fileGoneMeanwhile()
{
    QFETCH(QString, how);
    QFETCH(FaultAction, action);
    const QString group =
        beginCase(QStringLiteral("file gone"),
                  {QStringLiteral("reported"), QStringLiteral("written to a vanished file"),
                   QStringLiteral("replacement touched"), QStringLiteral("window changed")});

    TestDatabase db(twoEntries());
    const QString path = db.path();
    BoxAnswerer boxes;
    WindowDriver driver(db.directory());
    QVERIFY(FaultActions::prepare(driver, action));
    const auto state = FaultActions::stateOf(driver);
    QList<QVariantHash> before;
    {
        DatabaseProbe probe(path);
        before = probe.snapshot();
    }

    if (how == QLatin1String("removed"))
        QVERIFY(QFile::remove(path));
    else
        QVERIFY(QFile::rename(path, path + QStringLiteral(".old")));
    QByteArray replacement;
    if (how == QLatin1String("replaced")) {
        TestDatabase::build(path, {fixtureEntry(QStringLiteral("Other"))});
        replacement = readBytes(path);
    }
    const int count = boxes.count();
    QVERIFY(FaultActions::perform(driver, action));
    const auto shown = boxes.since(count);
    const bool reported = shown.size() == 1 && shown.last().title == Title &&
                          shown.last().text.contains(QStringLiteral("已被替换或删除"));
    QVERIFY2(reported, qPrintable(shown.isEmpty() ? QString() : shown.last().text));
    tally().add(group, QStringLiteral("reported"));
    // Showing has put the name into the detail area and emptied the status
    // line before it asks the store, as it always does.
    const bool changed = action != FaultAction::Show && !(FaultActions::stateOf(driver) == state);
    tally().add(group, QStringLiteral("window changed"), changed);
    QVERIFY(!changed);

    bool lost = false;
    if (how != QLatin1String("removed")) {
        DatabaseProbe probe(path + QStringLiteral(".old"));
        lost = probe.snapshot() != before;
    }
    tally().add(group, QStringLiteral("written to a vanished file"), lost);
    QVERIFY(!lost);
    const bool touched =
        how == QLatin1String("replaced") ? readBytes(path) != replacement : QFileInfo::exists(path);
    tally().add(group, QStringLiteral("replacement touched"), touched);
    QVERIFY(!touched);
}

// Another program changes the entry while the user reads the confirmation:
// the modification is written into that row or reported, never into
// another row and never as a new entry.
void TestFaults::changedWhileConfirming_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message"); // "" when the modification is stored
    QTest::newRow("entry removed") << "DELETE FROM winfun WHERE name='Beta'"
                                   << "找不到要更新的记录";
    // Names never change here: under another name it is another entry.
    QTest::newRow("entry renamed") << "UPDATE winfun SET name='Beta2' WHERE name='Beta'"
                                   << "找不到要更新的记录";
    QTest::newRow("another entry changed") << "UPDATE winfun SET \"explain\"='x' WHERE name='Alpha'"
                                           << "";
    // The removed entry's key given to a new entry of another name.
    QTest::newRow("key given to another entry")
        << "DELETE FROM winfun WHERE name='Beta'; "
           "INSERT INTO winfun (id, name, \"explain\") VALUES (2, 'Delta', 'delta')"
        << "找不到要更新的记录";
    QTest::newRow("table emptied and refilled")
        << "DELETE FROM winfun; INSERT INTO winfun (name) VALUES ('Beta')"
        << "找不到要更新的记录";
}

void TestFaults::changedWhileConfirming()
{
    QFETCH(QString, change);
    QFETCH(QString, message);
    const QString group = beginCase(QStringLiteral("changed while confirming"),
                                    {QStringLiteral("written into another entry")});
    TestDatabase db(twoEntries());
    const QString path = db.path();
    BoxAnswerer boxes;
    WindowDriver driver(db.directory());
    QVERIFY(driver.showFromIndex(QStringLiteral("Beta")));
    driver.child<QPlainTextEdit>("Memo4")->setPlainText(QStringLiteral("新的说明"));
    const QString status = driver.status();

    DatabaseProbe probe(path);
    boxes.whileNextBoxIsOpen([&] {
        for (const QString &sql : change.split(QStringLiteral("; ")))
            QVERIFY2(probe.exec(sql), qPrintable(probe.lastError()));
    });
    driver.modify();
    const auto after =
        probe.rows(QStringLiteral("SELECT id, name, \"explain\" FROM winfun ORDER BY id"));
    if (message.isEmpty()) {
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(driver.status(), QStringLiteral("当前函数已被修改"));
        QCOMPARE(after.last().value(QStringLiteral("name")).toString(), QStringLiteral("Beta"));
        QCOMPARE(after.last().value(QStringLiteral("explain")).toString(),
                 QStringLiteral("新的说明"));
    } else {
        QCOMPARE(boxes.count(), 2);
        QCOMPARE(boxes.boxes().last().title, Title);
        QVERIFY2(boxes.boxes().last().text.contains(message),
                 qPrintable(boxes.boxes().last().text));
        QCOMPARE(driver.status(), status);
        const bool elsewhere =
            std::any_of(after.cbegin(), after.cend(), [](const QVariantHash &row) {
                return row.value(QStringLiteral("explain")).toString() ==
                       QStringLiteral("新的说明");
            });
        tally().add(group, QStringLiteral("written into another entry"), elsewhere);
        QVERIFY(!elsewhere);
    }
}

// The entry of a bookmark to set or remove cannot be found: another program
// removed it, or its stored name is not the text the window lists (bytes
// that are not UTF-8). Each says so, and the list keeps what is flagged.
void TestFaults::bookmarkNotFound_data()
{
    QTest::addColumn<QString>("change");        // by another program, after the window opened
    QTest::addColumn<QString>("command");       // "add" with the entry shown, or "remove"
    QTest::addColumn<QString>("entry");         // the entry, found in its list by this prefix
    QTest::addColumn<QString>("message");       // empty: no box, the status line says it
    QTest::addColumn<QStringList>("bookmarks"); // listed afterwards
    QTest::addColumn<int>("flagged");           // entries flagged afterwards

    const QString odd = QStringLiteral("Bad");
    QTest::newRow("shown entry removed, add")
        << "DELETE FROM winfun WHERE name='Beta'"
        << "add"
        << "Beta"
        << "书签未能添加，数据库中找不到函数“Beta”" << QStringList{"Alpha", "Bad\uFFFD"} << 2;
    QTest::newRow("shown name not UTF-8, add")
        << ""
        << "add" << odd << "书签未能添加" << QStringList{"Alpha", "Bad\uFFFD"} << 2;
    QTest::newRow("listed name not UTF-8, remove")
        << ""
        << "remove" << odd << "书签未能删除" << QStringList{"Alpha", "Bad\uFFFD"} << 2;
    // Gone with its entry, the bookmark is gone: the item goes, as always.
    QTest::newRow("listed entry removed, remove") << "DELETE FROM winfun WHERE name='Alpha'"
                                                  << "remove"
                                                  << "Alpha"
                                                  << "" << QStringList{"Bad\uFFFD"} << 1;
}

void TestFaults::bookmarkNotFound()
{
    QFETCH(QString, change);
    QFETCH(QString, command);
    QFETCH(QString, entry);
    QFETCH(QString, message);
    QFETCH(QStringList, bookmarks);
    QFETCH(int, flagged);
    const QString group = beginCase(QStringLiteral("bookmark not found"),
                                    {QStringLiteral("reported"), QStringLiteral("list wrong")});
    TestDatabase db(twoEntries());
    const QString path = db.path();
    {
        DatabaseProbe probe(path);
        QVERIFY(probe.exec(QStringLiteral("INSERT INTO winfun (name, sign) VALUES "
                                          "(CAST(X'426164FF' AS TEXT), 1)")));
    }
    BoxAnswerer boxes;
    WindowDriver driver(db.directory());
    const QStringList listed =
        command == QLatin1String("add") ? driver.indexNames() : driver.bookmarkNames();
    const auto found = std::find_if(listed.cbegin(), listed.cend(),
                                    [&](const QString &n) { return n.startsWith(entry); });
    QVERIFY(found != listed.cend());
    if (command == QLatin1String("add"))
        QVERIFY(driver.showFromIndex(*found));
    DatabaseProbe probe(path);
    if (!change.isEmpty())
        QVERIFY2(probe.exec(change), qPrintable(probe.lastError()));
    const QString status = driver.status();

    if (command == QLatin1String("add"))
        driver.addBookmark();
    else
        QVERIFY(driver.removeBookmark(*found));
    if (message.isEmpty()) {
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(driver.status(), QStringLiteral("当前书签已删除"));
    } else {
        const bool reported = boxes.count() == 1 && boxes.last().text.contains(message);
        QVERIFY2(reported, qPrintable(boxes.count() ? boxes.last().text : QString()));
        tally().add(group, QStringLiteral("reported"));
        QCOMPARE(driver.status(), status);
    }
    const bool wrong =
        driver.bookmarkNames() != bookmarks ||
        probe.value(QStringLiteral("SELECT count(*) FROM winfun WHERE sign")).toInt() != flagged;
    tally().add(group, QStringLiteral("list wrong"), wrong);
    QVERIFY(!wrong);
}

// ---------------------------------------------------------------------------
// Another program's write lock

namespace {
const QString WriteLocks = QStringLiteral("write locks");

void declareWriteLocks()
{
    beginCase(WriteLocks,
              {QStringLiteral("reported after the wait"), QStringLiteral("half written"),
               QStringLiteral("list changed early"), QStringLiteral("done on retry")});
}

// Another program's write lock on the file, held by faultwriter until
// release().
class LockHolder
{
public:
    LockHolder(const QString &path, const QString &kind) : m_path(path), m_kind(kind) {}
    bool hold()
    {
        m_process.start(writerPath(), {QStringLiteral("lock"), m_path, m_kind});
        return m_process.waitForReadyRead(10000) && m_process.readLine().trimmed() == "locked";
    }
    bool release()
    {
        m_process.closeWriteChannel();
        return m_process.waitForFinished(10000);
    }

private:
    QString m_path;
    QString m_kind;
    QProcess m_process;
};
} // namespace

void TestFaults::writeLock_data()
{
    QTest::addColumn<FaultAction>("action");
    QTest::addColumn<QString>("lock");
    QTest::newRow("save, reserved") << FaultAction::Save << "IMMEDIATE";
    QTest::newRow("modify, reserved") << FaultAction::Modify << "IMMEDIATE";
    QTest::newRow("bookmark, reserved") << FaultAction::Bookmark << "IMMEDIATE";
    QTest::newRow("remove bookmark, reserved") << FaultAction::Unbookmark << "IMMEDIATE";
    QTest::newRow("modify, exclusive") << FaultAction::Modify << "EXCLUSIVE";
}

void TestFaults::writeLock()
{
    QFETCH(FaultAction, action);
    QFETCH(QString, lock);
    declareWriteLocks();

    TestDatabase db(twoEntries());
    const QString path = db.path();
    LockHolder holder(path, lock);
    BoxAnswerer boxes;
    WindowDriver driver(db.directory());
    QVERIFY(FaultActions::prepare(driver, action));
    const auto state = FaultActions::stateOf(driver);
    DatabaseProbe probe(path);
    const auto stored = probe.snapshot();

    QVERIFY(holder.hold());
    const int count = boxes.count();
    QElapsedTimer timer;
    timer.start();
    QVERIFY(FaultActions::perform(driver, action));
    const qint64 waited = timer.elapsed();
    const auto shown = boxes.since(count);
    const auto failure =
        std::find_if(shown.cbegin(), shown.cend(), [](const auto &b) { return b.title == Title; });
    std::printf("  %s: failed after %lld ms\n", QTest::currentDataTag(), waited);
    QVERIFY(holder.release());

    QVERIFY(failure != shown.cend());
    QVERIFY2(failure->text.contains(QLatin1String("database is locked")),
             qPrintable(failure->text));
    // The program waited for the lock to go, as long as its busy timeout,
    // and only once (not once per statement of the command).
    QVERIFY2(waited >= 4500 && waited < 9000, qPrintable(QString::number(waited)));
    tally().add(WriteLocks, QStringLiteral("reported after the wait"));

    const bool halfWritten = probe.snapshot() != stored;
    tally().add(WriteLocks, QStringLiteral("half written"), halfWritten);
    QVERIFY(!halfWritten);
    QCOMPARE(probe.integrity(), QStringLiteral("ok"));
    const auto after = FaultActions::stateOf(driver);
    const bool early = after.index != state.index || after.bookmarks != state.bookmarks;
    tally().add(WriteLocks, QStringLiteral("list changed early"), early);
    QVERIFY(!early);
    // What was typed is still there, in the mode it was typed in, to be
    // saved again once the lock has gone; the status line is unchanged.
    QCOMPARE(after, state);

    QVERIFY(FaultActions::perform(driver, action));
    QCOMPARE(std::count_if(boxes.boxes().cbegin() + count, boxes.boxes().cend(),
                           [](const auto &b) { return b.title == Title; }),
             1);
    QVERIFY(FaultActions::stored(driver, probe, action));
    tally().add(WriteLocks, QStringLiteral("done on retry"));
}

// Locked while the program starts: the opening fails after the wait and
// start-up says so; the next command opens the file.
void TestFaults::writeLockAtStart()
{
    declareWriteLocks();
    TestDatabase db(twoEntries());
    const QString path = db.path();
    LockHolder holder(path, QStringLiteral("EXCLUSIVE"));
    QVERIFY(holder.hold());
    BoxAnswerer boxes;
    QElapsedTimer timer;
    timer.start();
    WindowDriver driver(db.directory());
    const qint64 waited = timer.elapsed();
    std::printf("  start-up, exclusive: failed after %lld ms\n", waited);
    QVERIFY(holder.release());
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.boxes().first().text, StartupText);
    QVERIFY2(waited >= 4500, qPrintable(QString::number(waited)));
    tally().add(WriteLocks, QStringLiteral("reported after the wait"));
    QCOMPARE(driver.indexNames(), QStringList());
    // Start-up left the filters without a choice; the user picks "all".
    driver.child<QComboBox>("ComboBox2")->setCurrentIndex(0);
    driver.child<QComboBox>("ComboBox3")->setCurrentIndex(0);
    driver.search(QString());
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(driver.searchResults(), (QStringList{"Alpha", "Beta"}));
    tally().add(WriteLocks, QStringLiteral("done on retry"));
}
