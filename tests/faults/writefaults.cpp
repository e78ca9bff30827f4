// Writes that cannot complete: a full disk, a writer killed mid-write.

#include "boxanswerer.h"
#include "databaseprobe.h"
#include "faultaction.h"
#include "fixtures.h"
#include "functionstore.h"
#include "ordinaryuser.h"
#include "smalldisk.h"
#include "testdatabase.h"
#include "testfaults.h"
#include "text.h"
#include "windowdriver.h"
#include "writerentry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace Fixtures;
using namespace FaultSuite;

// ---------------------------------------------------------------------------
// A full disk

void TestFaults::fullDisk_data()
{
    QTest::addColumn<FaultAction>("action");
    // "pages": the file may not grow by a page; "disk": the file system is full.
    QTest::addColumn<QString>("limit");
    for (const auto &[name, action] :
         {std::pair{"save", FaultAction::Save}, std::pair{"modify", FaultAction::Modify}}) {
        QTest::addRow("%s, no page left", name) << action << "pages";
        QTest::addRow("%s, disk full", name) << action << "disk";
        // The journal is written, the file then cannot grow: the failure
        // comes in the middle of writing the file, which the journal undoes.
        QTest::addRow("%s, disk full mid-write", name) << action << "disk, room for the journal";
    }
}

void TestFaults::fullDisk()
{
    QFETCH(FaultAction, action);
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
    QVERIFY(FaultActions::prepare(driver, action, big));
    const auto state = FaultActions::stateOf(driver);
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
    FaultActions::perform(driver, action);
    const auto shown = boxes.since(count);
    const bool reported = shown.size() == 2 && shown.last().title == Title &&
                          shown.last().text.contains(QLatin1String("database or disk is full"));
    QVERIFY2(reported, qPrintable(shown.isEmpty() ? QStringLiteral("no box") : shown.last().text));
    tally().add(group, QStringLiteral("reported"));

    const bool partial = probe.snapshot() != stored;
    tally().add(group, QStringLiteral("partly stored"), partial);
    QVERIFY(!partial);
    QCOMPARE(probe.integrity(), QStringLiteral("ok"));
    QCOMPARE(FaultActions::stateOf(driver), state);
    tally().add(group, QStringLiteral("typed text kept"));

    if (disk) {
        disk->free();
    } else {
        QVERIFY(pragma.exec(QStringLiteral("PRAGMA max_page_count=1073741823")));
        pragma.finish();
    }
    FaultActions::perform(driver, action);
    QCOMPARE(boxes.since(count + 2).size(), 1); // the confirmation
    QVERIFY(FaultActions::stored(driver, probe, action, big));
    tally().add(group, QStringLiteral("saved after space was freed"));
}

// ---------------------------------------------------------------------------
// A writer killed in the middle of its writes

namespace {

// What faultwriter reported of one entry: saved (0 no, 1 yes, 2 in flight),
// its version, its bookmark.
struct Expected
{
    int saved = 0;
    int version = 1;
    bool modifyInFlight = false;
    bool sign = false;
    bool signInFlight = false;
};

// A journal whose first byte is zero was never made valid: a kill then came
// before the file itself was touched, and SQLite ignores it. A valid one
// means the file is being written.
bool hotJournal(const QString &path)
{
    QFile journal(path + QStringLiteral("-journal"));
    return journal.open(QIODevice::ReadOnly) && journal.size() > 0 &&
           journal.read(1) != QByteArray(1, '\0');
}

// Reads faultwriter's "doing OP N" and "done OP N" lines into what each
// entry must now hold; returns the number of writes that returned.
int readWriterLog(const QByteArray &output, QMap<int, Expected> &expected, int &next)
{
    int returned = 0;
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
    return returned;
}

// Every entry as the writer reported it: a returned write is there, an
// operation in flight landed wholly or not at all. Counts what is missing
// or not as written, and settles the expectations on what the file holds.
void checkEntries(DatabaseProbe &probe, QMap<int, Expected> &expected, int &missing, int &wrong)
{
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
        const int version =
            e.modifyInFlight && row.value(QStringLiteral("win95")) == "No" ? 2 : e.version;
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
}

} // namespace

void TestFaults::killedWriter()
{
    const QString group = QStringLiteral("killed writer");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lumidex.mdb"));
    TestDatabase::build(path, {});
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
            while (!hotJournal(path) && watch.elapsed() < 2000) {
            }
        }
        ::kill(pid_t(writer.processId()), SIGKILL);
        QVERIFY(writer.waitForFinished(10000));
        output += writer.readAllStandardOutput();
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
        QVERIFY2(!output.contains("error"), output.constData());
        QVERIFY(!output.contains(Password.toUtf8()));
        ++rounds;
        const bool hot = hotJournal(path);
        hotJournals += hot;

        returned += readWriterLog(output, expected, next);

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
        QVERIFY(!hotJournal(path));
        rolledBack += hot;
        DatabaseProbe probe(path);
        QCOMPARE(probe.integrity(), QStringLiteral("ok"));
        QCOMPARE(probe.value(QStringLiteral("SELECT count(*) FROM winfun")).toInt(), listed);
        checkEntries(probe, expected, missing, wrong);
        if (QTest::currentTestFailed())
            return;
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
    bool hot = false;
    for (int attempt = 0; attempt < 20 && !hot; ++attempt) {
        QProcess writer;
        writer.start(writerPath(),
                     {QStringLiteral("write"), dir.path(), QString::number(attempt * 1000 + 1)});
        QVERIFY(writer.waitForStarted());
        QElapsedTimer watch;
        watch.start();
        while (!hotJournal(path) && watch.elapsed() < 2000) {
        }
        ::kill(pid_t(writer.processId()), SIGKILL);
        QVERIFY(writer.waitForFinished(10000));
        hot = hotJournal(path);
    }
    if (!hot)
        QSKIP("the writer was never caught while writing the file");

    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadOther);
    QFile::setPermissions(journalPath, QFile::ReadOwner | QFile::ReadOther);
    QFile::setPermissions(dir.path(),
                          QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    const QByteArray file = readBytes(path);
    {
        OrdinaryUser user;
        if (!OrdinaryUser::cannotWrite(path)) {
            QFile::setPermissions(dir.path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("cannot take away write access here");
        }
        BoxAnswerer boxes;
        WindowDriver driver(dir.path());
        QCOMPARE(boxes.count(), 1);
        QVERIFY2(boxes.boxes().first().text == StartupText || boxes.boxes().first().title == Title,
                 qPrintable(boxes.boxes().first().text));
        QCOMPARE(driver.indexNames(), QStringList());
        std::printf("  read-only after the kill: %s\n", qPrintable(boxes.boxes().first().text));
    }
    QCOMPARE(readBytes(path), file);
    QVERIFY(hotJournal(path));

    // Writable again, the program undoes the write at start.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QFile::setPermissions(journalPath, QFile::ReadOwner | QFile::WriteOwner);
    {
        BoxAnswerer boxes;
        WindowDriver driver(dir.path());
        QCOMPARE(boxes.count(), 0);
    }
    QVERIFY(!hotJournal(path));
    DatabaseProbe probe(path);
    QCOMPARE(probe.integrity(), QStringLiteral("ok"));
    tally().add(QStringLiteral("killed writer"),
                QStringLiteral("left unreadable while it could not be undone"));
}
