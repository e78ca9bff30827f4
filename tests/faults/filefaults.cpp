// The file as the program finds it: bad files, entries it cannot read whole,
// awkward paths.

#include "boxanswerer.h"
#include "databasebuilder.h"
#include "databaseprobe.h"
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

    QTest::newRow("missing") << "missing"
                             << "startup"
                             << ""
                             << "search"
                             << "unable to open";
    QTest::newRow("empty") << "empty"
                           << "handler"
                           << "no such table: winfun"
                           << "search"
                           << "no such table: winfun";
    QTest::newRow("a folder") << "folder"
                              << "startup"
                              << ""
                              << "search"
                              << "unable to open";
    QTest::newRow("dangling link") << "dangling"
                                   << "startup"
                                   << ""
                                   << "search"
                                   << "unable to open";
    QTest::newRow("a pipe") << "fifo"
                            << "startup"
                            << ""
                            << "search"
                            << "disk I/O error";
    QTest::newRow("random bytes") << "random"
                                  << "startup"
                                  << ""
                                  << "search"
                                  << "file is not a database";
    QTest::newRow("truncated") << "truncated"
                               << "startup"
                               << ""
                               << "search"
                               << "malformed";
    QTest::newRow("jet header") << "jet"
                                << "startup"
                                << ""
                                << "search"
                                << "file is not a database";
    QTest::newRow("access file") << "access"
                                 << "startup"
                                 << ""
                                 << "search"
                                 << "file is not a database";
    QTest::newRow("no winfun") << "nowinfun"
                               << "handler"
                               << "no such table: winfun"
                               << "show"
                               << "";
    QTest::newRow("no name column") << "noname"
                                    << "handler"
                                    << "no such column: name"
                                    << "search"
                                    << "no such column: name";
    QTest::newRow("no recode column") << "norecode"
                                      << ""
                                      << ""
                                      << "show"
                                      << "recode";
    QTest::newRow("text in class") << "textclass"
                                   << ""
                                   << ""
                                   << "show"
                                   << "'kernel' ";
    QTest::newRow("huge number in class") << "hugeclass"
                                          << ""
                                          << ""
                                          << "show"
                                          << "";
    QTest::newRow("number in win95") << "numberwin95"
                                     << ""
                                     << ""
                                     << "show"
                                     << "";
    QTest::newRow("null everywhere") << "nulls"
                                     << ""
                                     << ""
                                     << "show"
                                     << "";
    QTest::newRow("no key column, bookmark") << "noid"
                                             << ""
                                             << ""
                                             << "bookmark"
                                             << "结果不可更新";
    QTest::newRow("no key column, save") << "noid"
                                         << ""
                                         << ""
                                         << "save"
                                         << "结果不可更新";
    QTest::newRow("read-only file, save") << "readonlyfile"
                                          << ""
                                          << ""
                                          << "save"
                                          << "attempt to write a readonly database";
    QTest::newRow("read-only file, bookmark") << "readonlyfile"
                                              << ""
                                              << ""
                                              << "bookmark"
                                              << "attempt to write a readonly database";
    QTest::newRow("read-only directory, save") << "readonlydir"
                                               << ""
                                               << ""
                                               << "save"
                                               << "attempt to write a readonly database";
    QTest::newRow("read-only directory, remove bookmark") << "readonlydir"
                                                          << ""
                                                          << ""
                                                          << "unbookmark"
                                                          << "attempt to write a readonly database";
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
        buildWithSql(path,
                     {QStringLiteral("CREATE TABLE winfun (id INTEGER PRIMARY KEY, title TEXT)"),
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
        buildWithSql(
            path, {QStringLiteral("CREATE TABLE winfun (name TEXT, libsclass TEXT, class INTEGER,"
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
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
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
                QFile::setPermissions(dir.path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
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
            reported += failures == 1 &&
                        std::any_of(thenBoxes.cbegin(), thenBoxes.cend(), [&](const auto &b) {
                            return b.title == Title && b.text.contains(thenMessage);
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
    tally().declare(group,
                    {QStringLiteral("tried"), QStringLiteral("other texts written into it")});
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
        buildWithSql(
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
