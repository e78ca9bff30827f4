// The program under faults: bad database files, awkward paths, another
// program's write lock, a full disk, a writer killed mid-run, hostile texts.
// Each fault must give the user a clear message, leave the program usable
// and leave the file intact. The figures per group are printed at the end.

#include "application.h"
#include "boxanswerer.h"
#include "databasebuilder.h"
#include "databaseprobe.h"
#include "dbquery.h"
#include "faulttally.h"
#include "fixtures.h"
#include "functionstore.h"
#include "ordinaryuser.h"
#include "smalldisk.h"
#include "testdatabase.h"
#include "tform1.h"
#include "text.h"
#include "windowdriver.h"
#include "writerentry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>

using namespace Fixtures;

namespace {

const QString Title = QStringLiteral("Lumidex 中文帮助阅览器");
const QString StartupText = QStringLiteral("系统提示:打开ACCESS数据库错误。");
const QString StartupCaption = QStringLiteral("错误");
// Distinctive enough that any trace of it in a message is found.
const QString Password = QStringLiteral("Zq7#pw;Secret-4711");

QStringList &logLines()
{
    static QStringList lines;
    return lines;
}

QtMessageHandler previousHandler = nullptr;

void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    logLines().append(text);
    // The offscreen platform says the first for every window; the test
    // runner says the second for every click whose handler failed, which
    // here is the point.
    if (text.contains(QLatin1String("propagateSizeHints")) ||
        text.contains(QLatin1String("not accepted by receiving widget")))
        return;
    if (previousHandler)
        previousHandler(type, context, text);
}

FaultTally &tally()
{
    static FaultTally counts;
    return counts;
}

QString printable(const QString &text)
{
    // Keeps messages with control characters readable in failure output.
    QString shown;
    for (QChar c : text)
        shown += c.unicode() < 32 ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'))
                                  : QString(c);
    return shown.left(200);
}

} // namespace

class TestFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void badFiles_data();
    void badFiles();
    void unreadableEntryIsNotOverwritten_data();
    void unreadableEntryIsNotOverwritten();
    void schemaChangedMeanwhile_data();
    void schemaChangedMeanwhile();
    void fileGoneMeanwhile_data();
    void fileGoneMeanwhile();
    void changedWhileConfirming_data();
    void changedWhileConfirming();
    void awkwardPaths_data();
    void awkwardPaths();
    void writeLock_data();
    void writeLock();
    void fullDisk_data();
    void fullDisk();
    void killedWriter();
    void killedWriterReadOnlyAfter();
    void hostileTexts_data();
    void hostileTexts();
    void hostileTextsInStore_data();
    void hostileTextsInStore();
    void foreignBytes();
    void passwordNeverShown();
    void cleanupTestCase();

private:
    QString writerPath() const;
};

QString TestFaults::writerPath() const
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("faultwriter"));
}

void TestFaults::initTestCase()
{
    // Installed here, over the test runner's own handler, which it passes on to.
    previousHandler = qInstallMessageHandler(recordMessage);
    QVERIFY2(QFileInfo::exists(writerPath()), qPrintable(writerPath()));
    tally().declare(QStringLiteral("bad files"),
                    {QStringLiteral("tried"), QStringLiteral("reported"), QStringLiteral("crashed"),
                     QStringLiteral("damaged")});
}

// ---------------------------------------------------------------------------
// Bad files

void TestFaults::badFiles_data()
{
    QTest::addColumn<QString>("file");
    // What start-up shows: "startup" (its own box), "handler" (the default
    // handler's box with the engine's message) or "" (no box).
    QTest::addColumn<QString>("atStart");
    QTest::addColumn<QString>("startMessage");
    // What the user does next, and the engine's message it must give ("" for
    // none).
    QTest::addColumn<QString>("then");
    QTest::addColumn<QString>("thenMessage");

    QTest::newRow("missing") << "missing" << "startup" << "" << "search" << "unable to open";
    QTest::newRow("empty") << "empty" << "handler" << "no such table: winfun" << "search"
                           << "no such table: winfun";
    QTest::newRow("a folder") << "folder" << "startup" << "" << "search" << "unable to open";
    QTest::newRow("dangling link") << "dangling" << "startup" << "" << "search" << "unable to open";
    QTest::newRow("a pipe") << "fifo" << "startup" << "" << "search" << "disk I/O error";
    QTest::newRow("random bytes") << "random" << "startup" << "" << "search"
                                  << "file is not a database";
    QTest::newRow("truncated") << "truncated" << "startup" << "" << "search" << "malformed";
    QTest::newRow("jet header") << "jet" << "startup" << "" << "search" << "file is not a database";
    QTest::newRow("access file") << "access" << "startup" << "" << "search"
                                 << "file is not a database";
    QTest::newRow("no winfun") << "nowinfun" << "handler" << "no such table: winfun" << "show"
                               << "";
    QTest::newRow("no name column") << "noname" << "handler" << "no such column: name" << "search"
                                    << "no such column: name";
    QTest::newRow("no recode column") << "norecode" << "" << "" << "show" << "recode";
    QTest::newRow("text in class") << "textclass" << "" << "" << "show" << "'kernel' ";
    QTest::newRow("huge number in class") << "hugeclass" << "" << "" << "show" << "";
    QTest::newRow("number in win95") << "numberwin95" << "" << "" << "show" << "";
    QTest::newRow("null everywhere") << "nulls" << "" << "" << "show" << "";
    QTest::newRow("no key column, bookmark") << "noid" << "" << "" << "bookmark" << "结果不可更新";
    QTest::newRow("no key column, save") << "noid" << "" << "" << "save" << "结果不可更新";
    QTest::newRow("read-only file, save") << "readonlyfile" << "" << "" << "save"
                                          << "attempt to write a readonly database";
    QTest::newRow("read-only file, bookmark") << "readonlyfile" << "" << "" << "bookmark"
                                              << "attempt to write a readonly database";
    QTest::newRow("read-only directory, save") << "readonlydir" << "" << "" << "save"
                                               << "attempt to write a readonly database";
    QTest::newRow("read-only directory, remove bookmark")
        << "readonlydir" << "" << "" << "unbookmark" << "attempt to write a readonly database";
}

void TestFaults::badFiles()
{
    QFETCH(QString, file);
    QFETCH(QString, atStart);
    QFETCH(QString, startMessage);
    QFETCH(QString, then);
    QFETCH(QString, thenMessage);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lumidex.mdb"));
    const QString group = QStringLiteral("bad files");
    bool readOnly = false;

    if (file == QLatin1String("empty")) {
        writeBytes(path, {});
    } else if (file == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("lumidex.mdb")));
    } else if (file == QLatin1String("dangling")) {
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone.mdb")), path));
    } else if (file == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else if (file == QLatin1String("random")) {
        QByteArray bytes(8192, Qt::Uninitialized);
        QRandomGenerator generator(8);
        for (char &c : bytes)
            c = char(generator.bounded(256));
        writeBytes(path, bytes);
    } else if (file == QLatin1String("truncated")) {
        QList<QVariantHash> entries;
        for (int i = 0; i < 400; ++i)
            entries.append(fixtureEntry(QStringLiteral("Entry%1").arg(i),
                                        {{QStringLiteral("explain"), QString(500, u'长')}}));
        TestDatabase::build(path, entries);
        const QByteArray whole = readBytes(path);
        writeBytes(path, whole.left(whole.size() / 2));
    } else if (file == QLatin1String("jet")) {
        QByteArray bytes("\x00\x01\x00\x00Standard Jet DB\x00", 20);
        bytes.append(2048 - bytes.size(), '\0');
        writeBytes(path, bytes);
    } else if (file == QLatin1String("access")) {
        const QString packaged =
            QStringLiteral("/usr/share/doc/fp-units-db/3.2.2/examples/odbc/testodbc.mdb.gz");
        if (!QFileInfo::exists(packaged))
            QSKIP("no Access file installed (fp-units-db)");
        QProcess gunzip;
        gunzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), packaged});
        QVERIFY(gunzip.waitForFinished());
        writeBytes(path, gunzip.readAllStandardOutput());
    } else if (file == QLatin1String("nowinfun")) {
        buildWithSql(path, {QStringLiteral("CREATE TABLE other (name TEXT)"),
                            QStringLiteral("INSERT INTO other VALUES ('Alpha')")});
    } else if (file == QLatin1String("noname")) {
        buildWithSql(path, {QStringLiteral("CREATE TABLE winfun (id INTEGER PRIMARY KEY, title TEXT)"),
                            QStringLiteral("INSERT INTO winfun (title) VALUES ('Alpha')")});
    } else if (file == QLatin1String("norecode")) {
        buildWithSql(path,
                     {QStringLiteral("CREATE TABLE winfun (id INTEGER PRIMARY KEY, name TEXT,"
                                     " libsclass TEXT, class INTEGER, win95 TEXT, winnt TEXT,"
                                     " \"explain\" TEXT, \"declare\" TEXT, others TEXT,"
                                     " returned TEXT, parameter TEXT, other TEXT, sign BOOLEAN)"),
                      QStringLiteral("INSERT INTO winfun (name, others) VALUES ('Alpha', 'x')")});
    } else if (file == QLatin1String("noid")) {
        // Every column the program reads and writes, but no key to find a
        // row again by.
        buildWithSql(path,
                     {QStringLiteral("CREATE TABLE winfun (name TEXT, libsclass TEXT, class INTEGER,"
                                     " win95 TEXT, winnt TEXT, \"explain\" TEXT, \"declare\" TEXT,"
                                     " others TEXT, returned TEXT, parameter TEXT, other TEXT,"
                                     " recode TEXT, sign BOOLEAN DEFAULT 0)"),
                      QStringLiteral("INSERT INTO winfun (name, sign) VALUES ('Alpha', 1)"),
                      QStringLiteral("INSERT INTO winfun (name, sign) VALUES ('Beta', 0)")});
    } else if (file == QLatin1String("textclass")) {
        TestDatabase::build(path,
                            {fixtureEntry(QStringLiteral("Alpha"),
                                          {{QStringLiteral("class"), QStringLiteral("kernel")}})});
    } else if (file == QLatin1String("hugeclass")) {
        // Far beyond any integer: no known category, like any other number
        // outside the table.
        TestDatabase::build(
            path, {fixtureEntry(QStringLiteral("Alpha"), {{QStringLiteral("class"), 1e300}})});
    } else if (file == QLatin1String("numberwin95")) {
        TestDatabase::build(
            path, {fixtureEntry(QStringLiteral("Alpha"),
                                {{QStringLiteral("win95"), 1}, {QStringLiteral("winnt"), 2.5}})});
    } else if (file == QLatin1String("nulls")) {
        DatabaseBuilder builder(path);
        builder.addEntry({});
        builder.commit();
    } else if (file == QLatin1String("readonlyfile") || file == QLatin1String("readonlydir")) {
        TestDatabase::build(path, twoEntries());
        readOnly = true;
        const bool fileOnly = file == QLatin1String("readonlyfile");
        QFile::setPermissions(path, fileOnly ? QFile::ReadOwner | QFile::ReadOther
                                             : QFile::ReadOwner | QFile::WriteOwner |
                                                   QFile::ReadOther | QFile::WriteOther);
        QFile::setPermissions(dir.path(),
                              QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
                                  QFile::ExeOther |
                                  (fileOnly ? QFile::WriteOwner | QFile::WriteOther
                                            : QFileDevice::Permissions()));
    }
    // A pipe is never read here: reading it would wait for a writer.
    const auto contents = [&path] {
        return QFileInfo(path).isFile() ? readBytes(path) : QByteArray();
    };
    const bool existed = QFileInfo::exists(path);
    const QByteArray before = contents();

    tally().add(group, QStringLiteral("tried"));
    int reported = 0, expected = 0;
    QStringList shownTexts;
    {
        std::optional<OrdinaryUser> user;
        if (readOnly) {
            user.emplace();
            if (!OrdinaryUser::cannotWrite(file == QLatin1String("readonlyfile") ? path
                                                                                : dir.path())) {
                user.reset();
                QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                      QFile::ExeOwner);
                QSKIP("cannot take away write access here: running with rights that "
                      "ignore file permissions");
            }
        }

        BoxAnswerer boxes;
        WindowDriver driver(dir.path());
        const auto startBoxes = boxes.boxes();
        if (!atStart.isEmpty()) {
            ++expected;
            if (startBoxes.size() == 1) {
                const auto &box = startBoxes.first();
                if (atStart == QLatin1String("startup"))
                    reported += box.text == StartupText && box.title == StartupCaption;
                else
                    reported += box.title == Title && box.text.contains(startMessage);
            }
        }
        QVERIFY2(startBoxes.size() == (atStart.isEmpty() ? 0 : 1),
                 qPrintable(startBoxes.isEmpty() ? QStringLiteral("no box")
                                                 : printable(startBoxes.first().text)));

        // The program goes on: the next command runs, and fails only with a
        // message of the engine.
        const int count = boxes.count();
        if (then == QLatin1String("search")) {
            driver.search(QStringLiteral("a"));
        } else if (then == QLatin1String("show")) {
            const QStringList names = driver.indexNames();
            if (!names.isEmpty())
                QVERIFY(driver.showFromIndex(names.first()));
            if (file == QLatin1String("hugeclass"))
                QCOMPARE(driver.fields().category, -1);
        } else if (then == QLatin1String("save")) {
            driver.startAdd();
            driver.fill(WindowDriver::entry(QStringLiteral("Gamma")));
            const auto typed = driver.fields();
            driver.save();
            QCOMPARE(driver.fields(), typed);
            QVERIFY(!driver.indexNames().contains(QStringLiteral("Gamma")));
        } else if (then == QLatin1String("bookmark")) {
            QVERIFY(driver.showFromIndex(QStringLiteral("Beta")));
            driver.addBookmark();
            QCOMPARE(driver.bookmarkNames(), QStringList{QStringLiteral("Alpha")});
        } else if (then == QLatin1String("unbookmark")) {
            QVERIFY(driver.removeBookmark(QStringLiteral("Alpha")));
            QCOMPARE(driver.bookmarkNames(), QStringList{QStringLiteral("Alpha")});
        }
        const auto thenBoxes = boxes.since(count);
        const auto failures = std::count_if(thenBoxes.cbegin(), thenBoxes.cend(),
                                            [](const auto &b) { return b.title == Title; });
        if (!thenMessage.isEmpty()) {
            ++expected;
            reported += failures == 1 && std::any_of(thenBoxes.cbegin(), thenBoxes.cend(),
                                                     [&](const auto &b) {
                                                         return b.title == Title &&
                                                                b.text.contains(thenMessage);
                                                     });
        }
        QVERIFY2(failures == (thenMessage.isEmpty() ? 0 : 1),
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
    QVERIFY2(reported == expected, qPrintable(shownTexts.join(QStringLiteral(" | "))));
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
    const QString group = QStringLiteral("entry shown part way");
    tally().declare(group, {QStringLiteral("tried"), QStringLiteral("other texts written into it")});
    tally().add(group, QStringLiteral("tried"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lumidex.mdb"));
    if (fault == QLatin1String("class")) {
        TestDatabase::build(path,
                            {fixtureEntry(QStringLiteral("Good")),
                             fixtureEntry(QStringLiteral("Odd"),
                                          {{QStringLiteral("class"), QStringLiteral("seven")}})});
    } else {
        // No column "other": an entry with empty others reads it.
        buildWithSql(path,
                     {QStringLiteral("CREATE TABLE winfun (id INTEGER PRIMARY KEY, name TEXT,"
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

// Another program changes the table while the window is open: the next
// statement runs on the table as it now is.
void TestFaults::schemaChangedMeanwhile_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message"); // "" when showing still works
    QTest::newRow("column dropped") << "ALTER TABLE winfun DROP COLUMN recode" << "recode";
    QTest::newRow("column added") << "ALTER TABLE winfun ADD COLUMN extra TEXT" << "";
    QTest::newRow("index added") << "CREATE INDEX winfun_extra ON winfun(libsclass)" << "";
    QTest::newRow("table renamed") << "ALTER TABLE winfun RENAME TO elsewhere"
                                   << "no such table: winfun";
}

void TestFaults::schemaChangedMeanwhile()
{
    QFETCH(QString, change);
    QFETCH(QString, message);
    const QString group = QStringLiteral("table changed meanwhile");
    tally().declare(group, {QStringLiteral("tried"), QStringLiteral("shown or reported")});
    tally().add(group, QStringLiteral("tried"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lumidex.mdb"));
    TestDatabase::build(path, twoEntries());
    BoxAnswerer boxes;
    WindowDriver driver(dir.path());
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
        QVERIFY2(boxes.boxes().last().text.contains(message), qPrintable(boxes.boxes().last().text));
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

// The file is removed, or replaced by another, while the window is open.
// A write must not go to the vanished file, where it would be lost, and must
// not touch the file now under that name.
void TestFaults::fileGoneMeanwhile_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("moved away") << "moved";
    QTest::newRow("removed") << "removed";
    QTest::newRow("replaced") << "replaced";
}

void TestFaults::fileGoneMeanwhile()
{
    QFETCH(QString, how);
    const QString group = QStringLiteral("file gone");
    tally().declare(group, {QStringLiteral("tried"), QStringLiteral("reported"),
                            QStringLiteral("written to a vanished file"),
                            QStringLiteral("replacement touched")});
    tally().add(group, QStringLiteral("tried"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lumidex.mdb"));
    TestDatabase::build(path, twoEntries());
    BoxAnswerer boxes;
    WindowDriver driver(dir.path());
    driver.startAdd();
    driver.fill(WindowDriver::entry(QStringLiteral("Gamma")));
    const auto typed = driver.fields();

    if (how == QLatin1String("removed"))
        QVERIFY(QFile::remove(path));
    else
        QVERIFY(QFile::rename(path, path + QStringLiteral(".old")));
    QByteArray replacement;
    if (how == QLatin1String("replaced")) {
        TestDatabase::build(path, {fixtureEntry(QStringLiteral("Other"))});
        replacement = readBytes(path);
    }
    driver.save();
    const auto shown = boxes.boxes();
    const bool reported = shown.size() == 2 && shown.last().title == Title;
    QVERIFY2(reported, qPrintable(shown.last().text));
    std::printf("  %s: %s\n", QTest::currentDataTag(), qPrintable(shown.last().text));
    tally().add(group, QStringLiteral("reported"));
    QCOMPARE(driver.fields(), typed);
    QVERIFY(driver.inAddMode());
    QVERIFY(!driver.indexNames().contains(QStringLiteral("Gamma")));

    bool lost = false;
    if (how != QLatin1String("removed")) {
        DatabaseProbe old(path + QStringLiteral(".old"));
        lost = old.value(QStringLiteral("SELECT count(*) FROM winfun")).toInt() != 2;
    }
    tally().add(group, QStringLiteral("written to a vanished file"), lost);
    QVERIFY(!lost);
    const bool touched = how == QLatin1String("replaced") ? readBytes(path) != replacement
                                                          : QFileInfo::exists(path);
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
    QTest::newRow("entry removed") << "DELETE FROM winfun WHERE name='Beta'" << "找不到要更新的记录";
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
        << "DELETE FROM winfun; INSERT INTO winfun (name) VALUES ('Beta')" << "找不到要更新的记录";
}

void TestFaults::changedWhileConfirming()
{
    QFETCH(QString, change);
    QFETCH(QString, message);
    const QString group = QStringLiteral("changed while confirming");
    tally().declare(group, {QStringLiteral("tried"), QStringLiteral("written into another entry")});
    tally().add(group, QStringLiteral("tried"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lumidex.mdb"));
    TestDatabase::build(path, twoEntries());
    BoxAnswerer boxes;
    WindowDriver driver(dir.path());
    QVERIFY(driver.showFromIndex(QStringLiteral("Beta")));
    driver.child<QPlainTextEdit>("Memo4")->setPlainText(QStringLiteral("新的说明"));
    const QString status = driver.status();

    DatabaseProbe probe(path);
    boxes.whileNextBoxIsOpen([&] {
        for (const QString &sql : change.split(QStringLiteral("; ")))
            QVERIFY2(probe.exec(sql), qPrintable(probe.lastError()));
    });
    driver.modify();
    const auto after = probe.rows(QStringLiteral("SELECT id, name, \"explain\" FROM winfun ORDER BY id"));
    if (message.isEmpty()) {
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(driver.status(), QStringLiteral("当前函数已被修改"));
        QCOMPARE(after.last().value(QStringLiteral("name")).toString(), QStringLiteral("Beta"));
        QCOMPARE(after.last().value(QStringLiteral("explain")).toString(), QStringLiteral("新的说明"));
    } else {
        QCOMPARE(boxes.count(), 2);
        QCOMPARE(boxes.boxes().last().title, Title);
        QVERIFY2(boxes.boxes().last().text.contains(message), qPrintable(boxes.boxes().last().text));
        QCOMPARE(driver.status(), status);
        const bool elsewhere = std::any_of(after.cbegin(), after.cend(), [](const QVariantHash &row) {
            return row.value(QStringLiteral("explain")).toString() == QStringLiteral("新的说明");
        });
        tally().add(group, QStringLiteral("written into another entry"), elsewhere);
        QVERIFY(!elsewhere);
    }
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
    QTest::newRow("all together") << QStringLiteral("中文 #1 %41;x");
}

void TestFaults::awkwardPaths()
{
    QFETCH(QString, folder);
    const QString group = QStringLiteral("awkward paths");
    tally().declare(group, {QStringLiteral("tried"), QStringLiteral("opened and saved"),
                            QStringLiteral("stray files")});
    tally().add(group, QStringLiteral("tried"));

    QTemporaryDir base;
    QVERIFY(QDir(base.path()).mkdir(folder));
    const QString directory = QDir(base.path()).filePath(folder);
    const QString path = QDir(directory).filePath(QStringLiteral("lumidex.mdb"));
    TestDatabase::build(path, twoEntries());
    {
        BoxAnswerer boxes;
        WindowDriver driver(directory);
        QVERIFY2(boxes.count() == 0, qPrintable(boxes.count() ? boxes.boxes().first().text : QString()));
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

// ---------------------------------------------------------------------------
// Another program's write lock

void TestFaults::writeLock_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("lock");
    QTest::newRow("save, reserved") << "save" << "IMMEDIATE";
    QTest::newRow("modify, reserved") << "modify" << "IMMEDIATE";
    QTest::newRow("bookmark, reserved") << "bookmark" << "IMMEDIATE";
    QTest::newRow("remove bookmark, reserved") << "unbookmark" << "IMMEDIATE";
    QTest::newRow("modify, exclusive") << "modify" << "EXCLUSIVE";
    QTest::newRow("start-up, exclusive") << "start" << "EXCLUSIVE";
}

void TestFaults::writeLock()
{
    QFETCH(QString, action);
    QFETCH(QString, lock);
    const QString group = QStringLiteral("write locks");
    tally().declare(group, {QStringLiteral("tried"), QStringLiteral("reported after the wait"),
                            QStringLiteral("half written"), QStringLiteral("list changed early"),
                            QStringLiteral("done on retry")});
    tally().add(group, QStringLiteral("tried"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lumidex.mdb"));
    TestDatabase::build(path, twoEntries());
    QProcess holder;
    const auto lockFile = [&] {
        holder.start(writerPath(), {QStringLiteral("lock"), path, lock});
        return holder.waitForReadyRead(10000) && holder.readLine().trimmed() == "locked";
    };
    const auto unlockFile = [&] {
        holder.closeWriteChannel();
        return holder.waitForFinished(10000);
    };

    if (action == QLatin1String("start")) {
        // Locked while the program starts: the opening fails after the wait
        // and start-up says so; the next command opens the file.
        QVERIFY(lockFile());
        BoxAnswerer boxes;
        QElapsedTimer timer;
        timer.start();
        WindowDriver driver(dir.path());
        const qint64 waited = timer.elapsed();
        std::printf("  %s: failed after %lld ms\n", QTest::currentDataTag(), waited);
        QVERIFY(unlockFile());
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.boxes().first().text, StartupText);
        QVERIFY2(waited >= 4500, qPrintable(QString::number(waited)));
        tally().add(group, QStringLiteral("reported after the wait"));
        QCOMPARE(driver.indexNames(), QStringList());
        // Start-up left the filters without a choice; the user picks "all".
        driver.child<QComboBox>("ComboBox2")->setCurrentIndex(0);
        driver.child<QComboBox>("ComboBox3")->setCurrentIndex(0);
        driver.search(QString());
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(driver.searchResults(), (QStringList{"Alpha", "Beta"}));
        tally().add(group, QStringLiteral("done on retry"));
        return;
    }

    BoxAnswerer boxes;
    WindowDriver driver(dir.path());

    const auto act = [&] {
        if (action == QLatin1String("save"))
            driver.save();
        else if (action == QLatin1String("modify"))
            driver.modify();
        else if (action == QLatin1String("bookmark"))
            driver.addBookmark();
        else
            QVERIFY(driver.removeBookmark(QStringLiteral("Alpha")));
    };
    if (action == QLatin1String("save")) {
        driver.startAdd();
        driver.fill(WindowDriver::entry(QStringLiteral("Gamma")));
    } else if (action == QLatin1String("modify")) {
        QVERIFY(driver.showFromIndex(QStringLiteral("Beta")));
        driver.child<QPlainTextEdit>("Memo4")->setPlainText(QStringLiteral("新的说明"));
    } else if (action == QLatin1String("bookmark")) {
        QVERIFY(driver.showFromIndex(QStringLiteral("Beta")));
    }
    const auto fields = driver.fields();
    const auto index = driver.indexNames();
    const auto bookmarks = driver.bookmarkNames();
    const auto status = driver.status();
    const bool adding = driver.inAddMode();
    DatabaseProbe probe(path);
    const auto stored = probe.snapshot();

    QVERIFY(lockFile());

    const int count = boxes.count();
    QElapsedTimer timer;
    timer.start();
    act();
    const qint64 waited = timer.elapsed();
    const auto shown = boxes.since(count);
    const auto failure = std::find_if(shown.cbegin(), shown.cend(),
                                      [](const auto &b) { return b.title == Title; });
    std::printf("  %s: failed after %lld ms\n", QTest::currentDataTag(), waited);

    QVERIFY(unlockFile());

    QVERIFY(failure != shown.cend());
    QVERIFY2(failure->text.contains(QLatin1String("database is locked")), qPrintable(failure->text));
    // The program waited for the lock to go, as long as its busy timeout,
    // and only once (not once per statement of the command).
    QVERIFY2(waited >= 4500 && waited < 9000, qPrintable(QString::number(waited)));
    tally().add(group, QStringLiteral("reported after the wait"));

    const bool halfWritten = probe.snapshot() != stored;
    tally().add(group, QStringLiteral("half written"), halfWritten);
    QVERIFY(!halfWritten);
    QCOMPARE(probe.integrity(), QStringLiteral("ok"));
    const bool early = driver.indexNames() != index || driver.bookmarkNames() != bookmarks;
    tally().add(group, QStringLiteral("list changed early"), early);
    QVERIFY(!early);
    QCOMPARE(driver.status(), status);
    // What was typed is still there, in the mode it was typed in, to be
    // saved again once the lock has gone.
    QCOMPARE(driver.fields(), fields);
    QCOMPARE(driver.inAddMode(), adding);

    act();
    QCOMPARE(std::count_if(boxes.boxes().cbegin() + count, boxes.boxes().cend(),
                           [](const auto &b) { return b.title == Title; }),
             1);
    if (action == QLatin1String("save")) {
        QVERIFY(driver.indexNames().contains(QStringLiteral("Gamma")));
        QCOMPARE(probe.value(QStringLiteral("SELECT count(*) FROM winfun WHERE name='Gamma'")).toInt(), 1);
    } else if (action == QLatin1String("modify")) {
        QCOMPARE(probe.value(QStringLiteral("SELECT \"explain\" FROM winfun WHERE name='Beta'")).toString(),
                 QStringLiteral("新的说明"));
    } else if (action == QLatin1String("bookmark")) {
        QCOMPARE(driver.bookmarkNames(), (QStringList{"Alpha", "Beta"}));
        QCOMPARE(probe.value(QStringLiteral("SELECT sign FROM winfun WHERE name='Beta'")).toInt(), 1);
    } else {
        QCOMPARE(driver.bookmarkNames(), QStringList());
        QCOMPARE(probe.value(QStringLiteral("SELECT sign FROM winfun WHERE name='Alpha'")).toInt(), 0);
    }
    tally().add(group, QStringLiteral("done on retry"));
}

// ---------------------------------------------------------------------------
// A full disk

void TestFaults::fullDisk_data()
{
    QTest::addColumn<QString>("action");
    // "pages": the file may not grow by a page; "disk": the file system is full.
    QTest::addColumn<QString>("limit");
    QTest::newRow("save, no page left") << "save" << "pages";
    QTest::newRow("modify, no page left") << "modify" << "pages";
    QTest::newRow("save, disk full") << "save" << "disk";
    QTest::newRow("modify, disk full") << "modify" << "disk";
    // The journal is written, the file then cannot grow: the failure comes
    // in the middle of writing the file, which the journal undoes.
    QTest::newRow("save, disk full mid-write") << "save" << "disk, room for the journal";
    QTest::newRow("modify, disk full mid-write") << "modify" << "disk, room for the journal";
}

void TestFaults::fullDisk()
{
    QFETCH(QString, action);
    QFETCH(QString, limit);
    const QString group = QStringLiteral("full disk");
    tally().declare(group, {QStringLiteral("tried"), QStringLiteral("reported"),
                            QStringLiteral("typed text kept"), QStringLiteral("partly stored"),
                            QStringLiteral("saved after space was freed")});
    std::optional<SmallDisk> disk;
    if (limit.startsWith(QLatin1String("disk"))) {
        disk.emplace();
        if (!disk->isMounted())
            QSKIP("cannot mount a small file system here (needs the right to mount)");
    }
    tally().add(group, QStringLiteral("tried"));

    QTemporaryDir temporary;
    const QString directory = disk ? disk->path() : temporary.path();
    const QString path = QDir(directory).filePath(QStringLiteral("lumidex.mdb"));
    TestDatabase::build(path, twoEntries());
    BoxAnswerer boxes;
    WindowDriver driver(directory);
    // A text far larger than the free pages of the file.
    const QString big = QStringLiteral("一行很长的说明文字。\n").repeated(20000);
    if (action == QLatin1String("save")) {
        driver.startAdd();
        WindowDriver::Fields f = WindowDriver::entry(QStringLiteral("Gamma"));
        f.explain = big;
        driver.fill(f);
    } else {
        QVERIFY(driver.showFromIndex(QStringLiteral("Beta")));
        driver.child<QPlainTextEdit>("Memo4")->setPlainText(big);
    }
    const auto fields = driver.fields();
    const auto index = driver.indexNames();
    const bool adding = driver.inAddMode();
    DatabaseProbe probe(path);
    const auto stored = probe.snapshot();

    // The store's connection may not grow the file by a single page, or the
    // disk has no room for the journal nor for the file to grow.
    QSqlDatabase store = storeConnection();
    QVERIFY(store.isOpen());
    QSqlQuery pragma(store);
    if (disk) {
        disk->fill(limit.contains(QLatin1String("journal")) ? 96 * 1024 : 0);
    } else {
        QVERIFY(pragma.exec(QStringLiteral("PRAGMA page_count")) && pragma.next());
        const int pages = pragma.value(0).toInt();
        QVERIFY(pragma.exec(QStringLiteral("PRAGMA max_page_count=%1").arg(pages)));
        pragma.finish();
    }

    const int count = boxes.count();
    if (action == QLatin1String("save"))
        driver.save();
    else
        driver.modify();
    const auto shown = boxes.since(count);
    const bool reported =
        shown.size() == 2 && shown.last().title == Title &&
        shown.last().text.contains(QLatin1String("database or disk is full"));
    QVERIFY2(reported, qPrintable(shown.isEmpty() ? QStringLiteral("no box") : shown.last().text));
    tally().add(group, QStringLiteral("reported"));

    const bool partial = probe.snapshot() != stored;
    tally().add(group, QStringLiteral("partly stored"), partial);
    QVERIFY(!partial);
    QCOMPARE(probe.integrity(), QStringLiteral("ok"));
    QCOMPARE(driver.indexNames(), index);
    QCOMPARE(driver.fields(), fields);
    QCOMPARE(driver.inAddMode(), adding);
    tally().add(group, QStringLiteral("typed text kept"));

    if (disk) {
        disk->free();
    } else {
        QVERIFY(pragma.exec(QStringLiteral("PRAGMA max_page_count=1073741823")));
        pragma.finish();
    }
    if (action == QLatin1String("save"))
        driver.save();
    else
        driver.modify();
    QCOMPARE(boxes.since(count + 2).size(), 1); // the confirmation
    const QString column = action == QLatin1String("save") ? QStringLiteral("Gamma")
                                                            : QStringLiteral("Beta");
    QCOMPARE(probe.value(QStringLiteral("SELECT \"explain\" FROM winfun WHERE name=:n"),
                         {{QStringLiteral(":n"), column}})
                 .toString(),
             Text::toStoredLines(big));
    tally().add(group, QStringLiteral("saved after space was freed"));
}

// ---------------------------------------------------------------------------
// A writer killed in the middle of its writes

void TestFaults::killedWriter()
{
    const QString group = QStringLiteral("killed writer");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lumidex.mdb"));
    TestDatabase::build(path, {});

    // Per entry: saved (0 no, 1 yes, 2 in flight), version, bookmark.
    struct Expected
    {
        int saved = 0;
        int version = 1;
        bool modifyInFlight = false;
        bool sign = false;
        bool signInFlight = false;
    };
    // What makes a returned write survive the kill: the rollback journal,
    // and writes that reach the file before the store returns.
    {
        FunctionStore store(dir.path(), Password);
        store.OpenStore();
        QSqlQuery pragma(storeConnection());
        QVERIFY(pragma.exec(QStringLiteral("PRAGMA journal_mode")) && pragma.next());
        const QString journal = pragma.value(0).toString().toLower();
        QVERIFY2(journal != QLatin1String("off") && journal != QLatin1String("memory"),
                 qPrintable(journal));
        QVERIFY(pragma.exec(QStringLiteral("PRAGMA synchronous")) && pragma.next());
        QVERIFY2(pragma.value(0).toInt() >= (journal == QLatin1String("wal") ? 1 : 2),
                 qPrintable(pragma.value(0).toString()));
    }
    QMap<int, Expected> expected;
    int next = 1, rounds = 0, returned = 0, hotJournals = 0, rolledBack = 0, missing = 0, wrong = 0;
    QRandomGenerator generator(42);

    // A journal whose first byte is zero was never made valid: a kill then
    // came before the file itself was touched, and SQLite ignores it. A valid
    // one means the file is being written.
    const auto hotJournal = [&path] {
        QFile journal(path + QStringLiteral("-journal"));
        return journal.open(QIODevice::ReadOnly) && journal.size() > 0 &&
               journal.read(1) != QByteArray(1, '\0');
    };
    for (int round = 0; round < 12; ++round) {
        QProcess writer;
        writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer.start(writerPath(), {QStringLiteral("write"), dir.path(), QString::number(next)});
        QVERIFY(writer.waitForStarted());
        // Let it run a varying number of operations, then kill it at a
        // random moment of the next one, or while it writes the file.
        const int operations = 4 + int(generator.bounded(12));
        QByteArray output;
        QElapsedTimer timer;
        timer.start();
        while (output.count("done") < operations && timer.elapsed() < 20000) {
            writer.waitForReadyRead(100);
            output += writer.readAllStandardOutput();
        }
        if (round % 2 == 0) {
            QTest::qSleep(int(generator.bounded(15)));
        } else {
            // Wait for the moment the file itself is being written.
            QElapsedTimer watch;
            watch.start();
            while (!hotJournal() && watch.elapsed() < 2000) {
            }
        }
        ::kill(pid_t(writer.processId()), SIGKILL);
        QVERIFY(writer.waitForFinished(10000));
        output += writer.readAllStandardOutput();
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
        QVERIFY2(!output.contains("error"), output.constData());
        QVERIFY(!output.contains(Password.toUtf8()));
        ++rounds;
        const bool hot = hotJournal();
        hotJournals += hot;

        for (const QByteArray &line : output.split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            if (words.size() != 3)
                continue;
            const bool done = words.at(0) == "done";
            const QByteArray op = words.at(1);
            Expected &e = expected[words.at(2).toInt()];
            next = std::max(next, words.at(2).toInt() + 1);
            returned += done;
            if (op == "save") {
                e.saved = done ? 1 : 2;
            } else if (op == "modify") {
                e.modifyInFlight = !done;
                if (done)
                    e.version = 2;
            } else if (op == "mark" || op == "clear") {
                e.signInFlight = !done;
                if (done)
                    e.sign = op == "mark";
            }
        }

        // The program itself is the first to open the file after the kill:
        // it finds the journal the writer left and undoes the unfinished
        // write before it lists anything.
        int listed = 0;
        {
            BoxAnswerer boxes;
            WindowDriver driver(dir.path());
            QCOMPARE(boxes.count(), 0);
            listed = int(driver.indexNames().size());
        }
        QVERIFY(!hotJournal());
        rolledBack += hot;
        DatabaseProbe probe(path);
        QCOMPARE(probe.integrity(), QStringLiteral("ok"));
        QCOMPARE(probe.value(QStringLiteral("SELECT count(*) FROM winfun")).toInt(), listed);
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            const int n = it.key();
            Expected &e = it.value();
            const auto rows = probe.rows(QStringLiteral("SELECT * FROM winfun WHERE name=:n"),
                                         {{QStringLiteral(":n"), WriterEntry::name(n)}});
            if (rows.isEmpty()) {
                missing += e.saved == 1;
                QVERIFY2(e.saved != 1, qPrintable(WriterEntry::name(n)));
                e.saved = 0;
                continue;
            }
            QCOMPARE(rows.size(), 1);
            const QVariantHash &row = rows.first();
            // An operation in flight may have landed or not, but wholly.
            const int version = e.modifyInFlight && row.value(QStringLiteral("win95")) == "No"
                                    ? 2
                                    : e.version;
            const QVariantHash values = WriterEntry::values(n, version);
            for (auto v = values.cbegin(); v != values.cend(); ++v) {
                const bool same = row.value(v.key()).toString() == v.value().toString();
                wrong += !same;
                QVERIFY2(same, qPrintable(QStringLiteral("%1 %2").arg(WriterEntry::name(n), v.key())));
            }
            const bool sign = row.value(QStringLiteral("sign")).toBool();
            if (!e.signInFlight) {
                wrong += sign != e.sign;
                QCOMPARE(sign, e.sign);
            }
            e = {1, version, false, sign, false};
        }
        // The next writer continues where this one was killed.
        ++next;
    }
    tally().add(group, QStringLiteral("rounds"), rounds);
    tally().add(group, QStringLiteral("writes returned"), returned);
    tally().add(group, QStringLiteral("kills mid-write"), hotJournals);
    tally().add(group, QStringLiteral("undone by the program at start"), rolledBack);
    tally().add(group, QStringLiteral("returned writes missing"), missing);
    tally().add(group, QStringLiteral("entries not as written"), wrong);
}

// Killed while it wrote the file, and the file then cannot be written: the
// unfinished write cannot be undone, so nothing of the file may be read.
void TestFaults::killedWriterReadOnlyAfter()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lumidex.mdb"));
    TestDatabase::build(path, {});
    const QString journalPath = path + QStringLiteral("-journal");
    const auto hotJournal = [&journalPath] {
        QFile journal(journalPath);
        return journal.open(QIODevice::ReadOnly) && journal.size() > 0 &&
               journal.read(1) != QByteArray(1, '\0');
    };
    bool hot = false;
    for (int attempt = 0; attempt < 20 && !hot; ++attempt) {
        QProcess writer;
        writer.start(writerPath(), {QStringLiteral("write"), dir.path(), QString::number(attempt * 1000 + 1)});
        QVERIFY(writer.waitForStarted());
        QElapsedTimer watch;
        watch.start();
        while (!hotJournal() && watch.elapsed() < 2000) {
        }
        ::kill(pid_t(writer.processId()), SIGKILL);
        QVERIFY(writer.waitForFinished(10000));
        hot = hotJournal();
    }
    if (!hot)
        QSKIP("the writer was never caught while writing the file");

    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadOther);
    QFile::setPermissions(journalPath, QFile::ReadOwner | QFile::ReadOther);
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
                                          QFile::ExeOther);
    const QByteArray file = readBytes(path);
    {
        OrdinaryUser user;
        if (!OrdinaryUser::cannotWrite(path)) {
            QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("cannot take away write access here");
        }
        BoxAnswerer boxes;
        WindowDriver driver(dir.path());
        QCOMPARE(boxes.count(), 1);
        QVERIFY2(boxes.boxes().first().text == StartupText ||
                     boxes.boxes().first().title == Title,
                 qPrintable(boxes.boxes().first().text));
        QCOMPARE(driver.indexNames(), QStringList());
        std::printf("  read-only after the kill: %s\n", qPrintable(boxes.boxes().first().text));
    }
    QCOMPARE(readBytes(path), file);
    QVERIFY(hotJournal());

    // Writable again, the program undoes the write at start.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QFile::setPermissions(journalPath, QFile::ReadOwner | QFile::WriteOwner);
    {
        BoxAnswerer boxes;
        WindowDriver driver(dir.path());
        QCOMPARE(boxes.count(), 0);
    }
    QVERIFY(!hotJournal());
    DatabaseProbe probe(path);
    QCOMPARE(probe.integrity(), QStringLiteral("ok"));
    tally().add(QStringLiteral("killed writer"), QStringLiteral("left unreadable while it could not be undone"));
}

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
    QTest::newRow("control characters")
        << QStringLiteral("a\x01 b\tc\x1b[31m\x7f d") << true;
    QTest::newRow("nul") << (QStringLiteral("x") + QChar(0) + QStringLiteral("y")) << true;
    QTest::newRow("right to left") << QStringLiteral("\u200F\u202Eabc\u202C\u200E שלום") << true;
    QTest::newRow("outside gbk")
        << QStringLiteral("\U00020000\U0002A6A5 \U0001F600 \u0378\uFFFD\uFEFF ア ㄱ") << true;
    QTest::newRow("one megabyte")
        << QStringLiteral("很长的文本 line of text, 一行又一行。\n").repeated(40000) << true;
}

void TestFaults::hostileTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, literal);
    const QString group = QStringLiteral("hostile texts");
    tally().declare(group, {QStringLiteral("tried"), QStringLiteral("read back unchanged"),
                            QStringLiteral("statements changed")});
    tally().add(group, QStringLiteral("tried"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lumidex.mdb"));
    TestDatabase::build(path, twoEntries());
    BoxAnswerer boxes;
    WindowDriver driver(dir.path());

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
    const bool tableIntact = rows.size() == 3 &&
                             rows.at(0).value(QStringLiteral("name")) == QStringLiteral("Alpha");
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
    const QString group = QStringLiteral("hostile texts in the store");
    tally().declare(group, {QStringLiteral("tried"), QStringLiteral("read back unchanged")});
    tally().add(group, QStringLiteral("tried"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lumidex.mdb"));
    TestDatabase::build(path, twoEntries());
    FunctionStore store(dir.path(), Password);
    store.OpenStore();
    const QStringList columns = {"libsclass", "win95",    "winnt",    "explain", "declare",
                                 "others",    "returned", "parameter", "other",  "recode"};
    store.InsertEntry(text);
    for (const QString &column : columns)
        store.ADOQuery1()->fieldByName(column).setAsString(text);
    store.ADOQuery1()->post();

    store.OpenEntryByName(text);
    QVERIFY(!store.ADOQuery1()->isEmpty());
    QCOMPARE(store.ADOQuery1()->fieldByName(QStringLiteral("name")).asString(), text);
    for (const QString &column : columns)
        QCOMPARE(store.ADOQuery1()->fieldByName(column).asString(), text);
    store.SetBookmark();
    const QString keyword = text.section(u'\n', 0, 0).left(1000);
    store.SearchNames(keyword, text, std::nullopt);
    QCOMPARE(store.readNameList(), QStringList{text});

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

// Bytes that are not UTF-8, left in the file by another program: shown as
// well as they can be, never rewritten by a write of another column.
void TestFaults::foreignBytes()
{
    const QString group = QStringLiteral("foreign bytes");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lumidex.mdb"));
    TestDatabase::build(path, twoEntries());
    {
        DatabaseProbe probe(path);
        QVERIFY(probe.exec(QStringLiteral(
            "INSERT INTO winfun (name, libsclass, class, win95, winnt, \"explain\", \"declare\","
            " others, returned, parameter, other, recode, sign) VALUES ('Foreign',"
            " CAST(X'75736572FF3332' AS TEXT), 1, CAST(X'596573C3' AS TEXT), 'Yes',"
            " CAST(X'6162FFFE6364' AS TEXT), 'Declare Function Foreign Lib \"user32\" ()', '',"
            " CAST(X'C328' AS TEXT), CAST(X'EDA080' AS TEXT), X'00FF01', CAST(X'E4B8' AS TEXT), 0)")));
        QVERIFY(probe.exec(QStringLiteral(
            "INSERT INTO winfun (name, sign) VALUES (CAST(X'426164FF' AS TEXT), 1)")));
    }
    DatabaseProbe probe(path);
    const auto before = probe.snapshot();
    int tried = 0, unchanged = 0;

    BoxAnswerer boxes;
    WindowDriver driver(dir.path());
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
        kept = kept && after.at(2).value(QLatin1String(column)) == before.at(2).value(QLatin1String(column));
    unchanged += kept;
    QVERIFY(kept);
    QCOMPARE(QString::fromUtf8(after.at(2).value(QStringLiteral("explain")).toByteArray()),
             driver.fields().explain);

    // A name that is not UTF-8 is listed; showing it finds nothing to show,
    // and nothing fails.
    ++tried;
    const QStringList names = driver.indexNames();
    const auto odd = std::find_if(names.cbegin(), names.cend(),
                                  [](const QString &n) { return n.startsWith(QStringLiteral("Bad")); });
    QVERIFY(odd != names.cend());
    QVERIFY(driver.showFromIndex(*odd));
    QCOMPARE(boxes.count(), 1);
    unchanged += probe.snapshot().at(3) == before.at(3);
    QCOMPARE(probe.snapshot().at(3), before.at(3));
    QCOMPARE(probe.integrity(), QStringLiteral("ok"));

    tally().add(group, QStringLiteral("tried"), tried);
    tally().add(group, QStringLiteral("bytes kept"), unchanged);
}

// ---------------------------------------------------------------------------
// The password

void TestFaults::passwordNeverShown()
{
    // Failures of every kind with the password set, so that this test finds
    // boxes to read also when it runs alone.
    {
        QTemporaryDir dir;
        writeBytes(dir.filePath(QStringLiteral("lumidex.mdb")), QByteArray(4096, 'x'));
        BoxAnswerer boxes;
        WindowDriver driver(dir.path());
        driver.search(QStringLiteral("x"));
        QCOMPARE(boxes.count(), 2);
    }
    // One more failure that has the password at hand: the store's own open.
    {
        QTemporaryDir dir;
        FunctionStore store(dir.path(), Password);
        try {
            store.OpenStore();
            QFAIL("opened a missing file");
        } catch (const std::exception &error) {
            QVERIFY(!QString::fromUtf8(error.what()).contains(Password));
            QVERIFY(!Application::exceptionText(error).contains(Password));
        }
    }
    const auto &seen = BoxAnswerer::seen();
    const auto boxes = seen.size();
    int found = 0;
    for (const auto &box : seen) {
        for (const QString &text : {box.title, box.text, box.informativeText, box.detailedText})
            found += text.contains(Password) || text.contains(QStringLiteral("PWD"));
    }
    for (const QString &line : logLines())
        found += line.contains(Password);
    tally().add(QStringLiteral("password"), QStringLiteral("message boxes read"), int(boxes));
    tally().add(QStringLiteral("password"), QStringLiteral("log lines read"), int(logLines().size()));
    tally().add(QStringLiteral("password"), QStringLiteral("showing it"), found);
    QVERIFY(boxes >= 2);
    QCOMPARE(found, 0);
}

void TestFaults::cleanupTestCase()
{
    tally().print();
}

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Every store opened in this run knows the password, so every message
    // can be searched for it.
    qputenv("LUMIDEX_DATABASE_PASSWORD", Password.toUtf8());
    Application app(argc, argv);
    app.setTitle(Title);
    app.setHelpFile(QStringLiteral("LUMIDEX.HLP"));
    TestFaults test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_faults.moc"
