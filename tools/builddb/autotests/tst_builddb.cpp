// Tests of lumidex-builddb, run as the program: what it makes of good and of
// wrong input, and that OUTPUT changes only when a complete new file takes
// its place.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

struct Run
{
    int exitCode = -1;
    QString err;
};

Run build(const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral(LUMIDEX_BUILDDB_EXE), args);
    Run run;
    if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit) {
        run.exitCode = process.exitCode();
        run.err = QString::fromUtf8(process.readAllStandardError());
    }
    return run;
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

const QByteArray GoodLine = R"({"name": "Beep", "class": 2, "win95": "Yes", "sign": false})";

} // namespace

class TestBuildDb : public QObject
{
    Q_OBJECT

private slots:
    void goodInput();
    void wrongInput_data();
    void wrongInput();
    void placingFails();
    void leftoversOfKilledRuns();
};

void TestBuildDb::goodInput()
{
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("in.jsonl"));
    write(input, GoodLine + "\n\n" +
                     R"({"name": "GetDC", "explain": "说明\r\n第二行", "class": null, "sign": 1})"
                     "\n");
    const QString output = dir.filePath(QStringLiteral("out.mdb"));
    write(output, "the older database");
    const Run run = build({output, input});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QStringLiteral("已写入 2 个条目到 %1\n").arg(output));
    QCOMPARE(entries(dir.path()), (QStringList{"in.jsonl", "out.mdb"}));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("o"));
        db.setDatabaseName(output);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("SELECT name, class, typeof(class), win95, \"explain\", "
                                          "sign FROM winfun ORDER BY id")));
        const QList<QVariantList> expected = {
            {"Beep", 2, "integer", "Yes", QVariant(), 0},
            {"GetDC", QVariant(), "null", QVariant(), "说明\r\n第二行", 1},
        };
        for (const QVariantList &row : expected) {
            QVERIFY(query.next());
            for (int c = 0; c < row.size(); ++c)
                QCOMPARE(query.value(c).toString(), row.at(c).toString());
        }
        QVERIFY(!query.next());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("o"));
}

void TestBuildDb::wrongInput_data()
{
    QTest::addColumn<QByteArray>("line"); // the second line of the input
    QTest::addColumn<QString>("message");

    QTest::newRow("object for a text") << QByteArray(R"({"name": "A", "explain": {"zh": "说明"}})")
                                       << "列 explain 的值应为文本，而它是JSON 对象";
    QTest::newRow("array for a text")
        << QByteArray(R"({"name": ["A", "B"]})") << "列 name 的值应为文本，而它是JSON 数组";
    QTest::newRow("number for a text")
        << QByteArray(R"({"libsclass": 32})") << "列 libsclass 的值应为文本，而它是数字 32";
    QTest::newRow("true for a Yes/No text")
        << QByteArray(R"({"win95": true})") << "列 win95 的值应为文本，而它是true";
    QTest::newRow("unclear bookmark")
        << QByteArray(R"({"sign": "maybe"})") << "列 sign 的值应为true 或 false，而它是文本“maybe”";
    QTest::newRow("bookmark 2") << QByteArray(R"({"sign": 2})")
                                << "列 sign 的值应为true 或 false，而它是数字 2";
    QTest::newRow("category with a fraction")
        << QByteArray(R"({"class": 1.5})") << "列 class 的值应为整数，而它是数字 1.5";
    QTest::newRow("category as text")
        << QByteArray(R"({"class": "3"})") << "列 class 的值应为整数，而它是文本“3”";
    QTest::newRow("unknown column") << QByteArray(R"({"Name": "A"})") << "未知的列“Name”";
    QTest::newRow("not an object") << QByteArray(R"(["A"])") << "这一行不是 JSON 对象";
    QTest::newRow("broken JSON") << QByteArray(R"({"name": "A")") << "";
}

// A value of the wrong kind stops the build with the file and line named;
// OUTPUT keeps its old content and no other file is left.
void TestBuildDb::wrongInput()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("in.jsonl"));
    write(input, GoodLine + "\n" + line + "\n");
    const QString output = dir.filePath(QStringLiteral("out.mdb"));
    write(output, "the older database");
    const Run run = build({output, input});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.startsWith(QStringLiteral("lumidex-builddb: %1:2: ").arg(input)) &&
                 run.err.contains(message) && run.err.count(u'\n') == 1,
             qPrintable(run.err));
    QCOMPARE(contents(output), QByteArray("the older database"));
    QCOMPARE(entries(dir.path()), (QStringList{"in.jsonl", "out.mdb"}));
}

// The last step, the move onto OUTPUT, can fail too: no success is claimed
// before it.
void TestBuildDb::placingFails()
{
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("in.jsonl"));
    write(input, GoodLine + "\n");
    const QString output = dir.filePath(QStringLiteral("out.mdb"));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("out.mdb/inside")));
    const Run run = build({output, input});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(
        run.err.startsWith(QStringLiteral("lumidex-builddb: 无法把新文件移到 %1").arg(output)) &&
            !run.err.contains(QStringLiteral("已写入")),
        qPrintable(run.err));
    QCOMPARE(entries(dir.path()), (QStringList{"in.jsonl", "out.mdb"}));
    QCOMPARE(entries(output), QStringList{"inside"});
}

// A killed run leaves its hidden files; the next run on the same OUTPUT
// removes them, but not those of a run still at work, nor anything else.
void TestBuildDb::leftoversOfKilledRuns()
{
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("in.jsonl"));
    write(input, GoodLine + "\n");
    const QString output = dir.filePath(QStringLiteral("out.mdb"));
    const QStringList killed = {".out.mdb.Ab12Cd.lock", ".out.mdb.Ab12Cd.new",
                                ".out.mdb.Ab12Cd.new-journal",
                                // an earlier version kept no lock
                                ".out.mdb.Zz9yXw.new", ".out.mdb.Zz9yXw.new-wal"};
    const QStringList alive = {".out.mdb.Live01.lock", ".out.mdb.Live01.new"};
    const QStringList others = {".out.mdb.backup", "out.mdb.new", ".other.mdb.Ab12Cd.new"};
    for (const QString &name : killed + alive + others)
        write(dir.filePath(name), "left");
    const int lock = open(QFile::encodeName(dir.filePath(alive.first())).constData(), O_RDONLY);
    QVERIFY(lock >= 0);
    QCOMPARE(flock(lock, LOCK_EX), 0);

    const Run run = build({output, input});
    close(lock);
    QCOMPARE(run.exitCode, 0);
    QStringList expected = alive + others + QStringList{"in.jsonl", "out.mdb"};
    expected.sort();
    QCOMPARE(entries(dir.path()), expected);
}

QTEST_GUILESS_MAIN(TestBuildDb)
#include "tst_builddb.moc"
