// Damaged Access files through lumidex-import: the damage the import
// corpus (tests/importcorpus) found in libmdb, each as the few bytes it
// takes. Every file is imported whole or refused with one clear message,
// and a refusal leaves the older target as it was.

#include "damagedaccessfile.h"
#include "databaseprobe.h"
#include "fixtures.h"
#include "testfaults.h"
#include "winfunaccessfile.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Fixtures;
using namespace FaultSuite;

namespace {

QByteArray accessFile(const QString &name)
{
    const QString path = QDir(QStringLiteral(LUMIDEX_ACCESS_FILES)).filePath(name);
    if (!name.endsWith(QLatin1String(".gz")))
        return readBytes(path);
    QProcess gunzip;
    gunzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), path});
    return gunzip.waitForFinished(20000) ? gunzip.readAllStandardOutput() : QByteArray();
}

QString longText(const QString &line, int times)
{
    return line.repeated(times);
}

} // namespace

void TestFaults::damagedAccessFiles_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("explain"); // of the one entry when imported whole
    QTest::addColumn<QString>("message"); // of the refusal; empty: imported whole

    const QByteArray monitor = accessFile(QStringLiteral("Monitor.mdb"));
    const QByteArray testodbc = accessFile(QStringLiteral("testodbc.mdb.gz"));
    const QString paged = longText(QStringLiteral("第二页上的说明。\r\n"), 1500);
    const QByteArray winfunPaged =
        WinfunAccessFile::make(monitor, WinfunAccessFile::Rows::Intact, paged, true);
    const QString huge = longText(QStringLiteral("0123456789abcdef"), 1 << 19);
    const QString withNul = longText(QStringLiteral("前") + QChar(0) + QStringLiteral("后"), 500);

    QTest::newRow("sound") << WinfunAccessFile::make(monitor) << WinfunAccessFile::defaultExplain()
                           << "";
    QTest::newRow("libmdb loops in the catalog") << DamagedAccessFile::loopingCatalog(monitor) << ""
                                                 << "已损坏";
    QTest::newRow("libmdb crashes in the catalog")
        << DamagedAccessFile::crashingCatalog(testodbc) << ""
        << "已损坏";
    QTest::newRow("memo pages cut off") << DamagedAccessFile::memoCutOff(winfunPaged) << ""
                                        << "第 1 行的列 explain";
    QTest::newRow("memo page blanked") << DamagedAccessFile::memoPageBlanked(winfunPaged) << ""
                                       << "第 1 行的列 explain";
    QTest::newRow("page of the rows cut in half")
        << DamagedAccessFile::rowsPageCutInHalf(WinfunAccessFile::make(monitor)) << ""
        << "在文件末尾之后";
    QTest::newRow("column of an unknown type")
        << DamagedAccessFile::unknownColumnType(WinfunAccessFile::make(monitor)) << ""
        << "第 1 行的列 explain";
    QTest::newRow("memo of 16 MiB")
        << WinfunAccessFile::make(monitor, WinfunAccessFile::Rows::Intact, huge, true) << huge
        << "";
    QTest::newRow("NUL characters in a memo")
        << WinfunAccessFile::make(monitor, WinfunAccessFile::Rows::Intact, withNul, true) << withNul
        << "";
}

void TestFaults::damagedAccessFiles()
{
    QFETCH(QByteArray, source);
    QFETCH(QString, explain);
    QFETCH(QString, message);
    const QString group =
        beginCase(QStringLiteral("damaged Access files"),
                  {QStringLiteral("imported whole"), QStringLiteral("refused clearly"),
                   QStringLiteral("cut short"), QStringLiteral("crashed"), QStringLiteral("hung"),
                   QStringLiteral("target touched")});
    QVERIFY2(!source.isEmpty(), "the Access file is not laid out as expected");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("source.mdb"));
    writeBytes(path, source);
    const QString target = dir.filePath(QStringLiteral("lumidex.mdb"));
    const QByteArray older = "the older database";
    writeBytes(target, older);

    QProcess import;
    import.start(QStringLiteral(LUMIDEX_IMPORT_EXE), {QStringLiteral("--replace"), path, target});
    const bool ended = import.waitForFinished(120000);
    if (!ended) {
        import.kill();
        import.waitForFinished();
    }
    tally().add(group, QStringLiteral("hung"), !ended);
    QVERIFY(ended);
    const bool crashed = import.exitStatus() != QProcess::NormalExit || import.exitCode() > 1;
    tally().add(group, QStringLiteral("crashed"), crashed);
    QVERIFY(!crashed);
    const QString err = QString::fromUtf8(import.readAllStandardError());
    std::printf("  %s: %s", QTest::currentDataTag(),
                qPrintable(err.isEmpty() ? QStringLiteral("imported\n") : err.left(300)));

    if (message.isEmpty()) {
        QCOMPARE(import.exitCode(), 0);
        DatabaseProbe probe(target);
        const bool whole = probe.rows(QStringLiteral("SELECT \"explain\" FROM winfun"))
                               .value(0)
                               .value(QStringLiteral("explain")) == explain;
        tally().add(group, whole ? QStringLiteral("imported whole") : QStringLiteral("cut short"));
        QVERIFY(whole);
    } else {
        const bool refused = import.exitCode() == 1 && err.count(u'\n') == 1 &&
                             err.startsWith(QLatin1String("lumidex-import: ")) &&
                             err.contains(message);
        QVERIFY2(refused, qPrintable(err));
        tally().add(group, QStringLiteral("refused clearly"));
        const bool touched =
            readBytes(target) != older ||
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot) !=
                QStringList({"lumidex.mdb", "source.mdb"});
        tally().add(group, QStringLiteral("target touched"), touched);
        QVERIFY(!touched);
    }
}
