// The list of all names read in ranges, each on a connection of its own, is
// the list read alone, name for name and key for key, also on connections
// kept from an earlier read; where the other connections could see another
// state of the file, none are used.

#include "connectionhandle.h"
#include "namereader.h"
#include "parallelnamereader.h"
#include "parallelread.h"
#include "sqliteengine.h"
#include "statement.h"
#include "testdatabase.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <sqlite3.h>

#include <atomic>
#include <thread>

namespace {

const QStringList Parts = {"Get", "set", "WINDOW", "Ä", "ä", "窗口", "_", "0", "z", "Z", "é", "ß"};

struct Read
{
    NameList names;
    QList<qint64> keys;
};

Read alone(QSqlDatabase &db)
{
    Read read;
    read.names = NameReader(db).read(
        {QStringLiteral("SELECT rowid, name FROM winfun ORDER BY name COLLATE NOCASE"), {}},
        &read.keys);
    return read;
}

// Where names and keys read in ranges differ from those read alone: the
// first that does; empty when none does.
QString differenceFrom(const Read &alone, const std::optional<NameList> &names,
                       const QList<qint64> &keys)
{
    if (!names)
        return QStringLiteral("not read in ranges");
    if (names->size() != alone.names.size())
        return QStringLiteral("%1 names, %2 alone").arg(names->size()).arg(alone.names.size());
    for (qsizetype i = 0; i < names->size(); ++i) {
        if (names->utf8(i) != alone.names.utf8(i))
            return QStringLiteral("name %1 differs").arg(i);
    }
    return keys == alone.keys ? QString() : QStringLiteral("keys differ");
}

} // namespace

class TestNameCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void inRangesAsAlone_data();
    void inRangesAsAlone();
    void keptConnections();
    void openedOnlyWhilePathNamesFile_data();
    void openedOnlyWhilePathNamesFile();
    void noOtherConnections_data();
    void noOtherConnections();

private:
    QList<QVariantHash> entries() const;
};

QList<QVariantHash> TestNameCatalogue::entries() const
{
    QRandomGenerator random(7);
    QList<QVariantHash> result;
    for (int i = 0; i < 3000; ++i) {
        QString name;
        for (int k = 0, n = 1 + random.bounded(4); k < n; ++k)
            name += Parts.at(random.bounded(int(Parts.size())));
        result.append(TestDatabase::entry(name));
    }
    return result;
}

void TestNameCatalogue::inRangesAsAlone_data()
{
    QTest::addColumn<int>("threads");
    QTest::addColumn<qsizetype>("expected");
    QTest::newRow("two") << 2 << qsizetype(3100);
    QTest::newRow("eight") << 8 << qsizetype(3100);
    // A count far from the table's: the sample finds fewer boundaries.
    QTest::newRow("count far too small") << 8 << qsizetype(5);
}

void TestNameCatalogue::inRangesAsAlone()
{
    QFETCH(int, threads);
    QFETCH(qsizetype, expected);
    TestDatabase db(entries());
    // Names of every kind SQLite orders: nulls, numbers, empty text, blobs,
    // and texts that differ in letter case alone.
    for (const char *name : {"NULL", "NULL", "42", "-1.5", "''", "X'41'", "X''", "'getwindow'",
                             "'GETWINDOW'", "CAST(X'4100' AS TEXT)"})
        db.exec(QStringLiteral("INSERT INTO winfun (name) VALUES (%1)").arg(QLatin1String(name)));
    // A name that URI syntax would take apart.
    const QString path = QDir(db.directory()).filePath("a #1 100% ?.mdb");
    QVERIFY(QFile::copy(db.path(), path));
    ConnectionHandle handle(QStringLiteral("catalogue"));
    SqliteEngine(path).open(handle);
    QSqlDatabase &connection = handle.database();

    ParallelRead parallel(path);
    const Read reference = alone(connection);
    QList<qint64> keys;
    const std::optional<NameList> names =
        ParallelNameReader::read(connection, parallel, &keys, expected, threads);
    QCOMPARE(differenceFrom(reference, names, keys), QString());
}

void TestNameCatalogue::keptConnections()
{
    TestDatabase db(entries());
    ConnectionHandle handle(QStringLiteral("catalogue"));
    SqliteEngine(db.path()).open(handle);
    QSqlDatabase &connection = handle.database();
    ParallelRead parallel(db.path());
    QList<qint64> keys;
    QVERIFY(ParallelNameReader::read(connection, parallel, &keys, 3000, 4));
    QVERIFY(parallel.isOpen());

    // Between reads the kept connections hold no lock: another program
    // writes without waiting, and the next read sees what it committed.
    sqlite3 *other = nullptr;
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(db.path()).constData(), &other,
                             SQLITE_OPEN_READWRITE, nullptr),
             SQLITE_OK);
    QCOMPARE(sqlite3_exec(other,
                          "BEGIN IMMEDIATE; UPDATE winfun SET name='Aaa' WHERE id % 7 = 0;"
                          " DELETE FROM winfun WHERE id % 11 = 0;"
                          " INSERT INTO winfun (name) VALUES ('zzz'), ('ZZZ'), (NULL); COMMIT",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    sqlite3_close(other);
    const Read reference = alone(connection);
    const std::optional<NameList> names =
        ParallelNameReader::read(connection, parallel, &keys, 3000, 4);
    QCOMPARE(differenceFrom(reference, names, keys), QString());
}

void TestNameCatalogue::openedOnlyWhilePathNamesFile_data()
{
    // Whether the path names the caller's file before and after the
    // connections open.
    QTest::addColumn<bool>("before");
    QTest::addColumn<bool>("after");
    QTest::newRow("throughout") << true << true;
    QTest::newRow("not before") << false << true;
    QTest::newRow("not after") << true << false;
}

void TestNameCatalogue::openedOnlyWhilePathNamesFile()
{
    QFETCH(bool, before);
    QFETCH(bool, after);
    TestDatabase db(entries().mid(0, 200));
    ConnectionHandle handle(QStringLiteral("catalogue"));
    SqliteEngine(db.path()).open(handle);
    int asked = 0;
    ParallelRead parallel(db.path(), [&] { return asked++ == 0 ? before : after; });
    QList<qint64> keys;
    const bool read =
        ParallelNameReader::read(handle.database(), parallel, &keys, 200, 4).has_value();
    QCOMPARE(read, before && after);
    QCOMPARE(parallel.isOpen(), before && after);
}

void TestNameCatalogue::noOtherConnections_data()
{
    QTest::addColumn<QString>("reason");
    QTest::newRow("write-ahead log") << "wal";
    QTest::newRow("this connection writing") << "writing";
    QTest::newRow("another program about to commit") << "pending";
    QTest::newRow("path of no file") << "path";
}

void TestNameCatalogue::noOtherConnections()
{
    QFETCH(QString, reason);
    TestDatabase db(entries().mid(0, 200));
    if (reason == "wal")
        db.exec("PRAGMA journal_mode=WAL");
    ConnectionHandle handle(QStringLiteral("catalogue"));
    SqliteEngine(db.path()).open(handle);
    QSqlDatabase &connection = handle.database();
    if (reason == "writing") {
        Statement{"BEGIN", {}}.run(connection);
        Statement{"UPDATE winfun SET name='changed' WHERE id=1", {}}.run(connection);
    }
    ParallelRead parallel(reason == "path" ? db.path() + ".missing" : db.path());
    const Read reference = alone(connection);
    QList<qint64> keys;
    std::optional<NameList> names;
    if (reason == "pending") {
        // This connection reads; another program has written and waits to
        // commit until the read lock goes, and meanwhile no new reader may
        // start: the other connections do not wait for it.
        Statement{"BEGIN", {}}.run(connection);
        Statement{"SELECT count(*) FROM winfun", {}}.run(connection).next();
        std::atomic<bool> written = false;
        std::thread other([&] {
            sqlite3 *handle = nullptr;
            sqlite3_open_v2(QFile::encodeName(db.path()).constData(), &handle,
                            SQLITE_OPEN_READWRITE, nullptr);
            sqlite3_busy_timeout(handle, 10000);
            sqlite3_exec(handle, "BEGIN IMMEDIATE; UPDATE winfun SET name='theirs' WHERE id=2",
                         nullptr, nullptr, nullptr);
            written = true;
            sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(handle);
        });
        // Until a new reader is refused: the other program waits at its
        // commit.
        const auto readerRefused = [&] {
            sqlite3 *probe = nullptr;
            sqlite3_open_v2(QFile::encodeName(db.path()).constData(), &probe, SQLITE_OPEN_READONLY,
                            nullptr);
            const int rc =
                sqlite3_exec(probe, "SELECT count(*) FROM winfun", nullptr, nullptr, nullptr);
            sqlite3_close(probe);
            return written && rc == SQLITE_BUSY;
        };
        QTRY_VERIFY_WITH_TIMEOUT(readerRefused(), 5000);
        names = ParallelNameReader::read(connection, parallel, &keys, 200, 4);
        Statement{"ROLLBACK", {}}.run(connection);
        other.join();
        QCOMPARE(db.rows("SELECT id FROM winfun WHERE name='theirs'").size(), 1);
    } else {
        names = ParallelNameReader::read(connection, parallel, &keys, 200, 4);
    }
    QVERIFY(!names);
    QCOMPARE(reference.names.size(), 200);
}

QTEST_GUILESS_MAIN(TestNameCatalogue)
#include "tst_namecatalogue.moc"
