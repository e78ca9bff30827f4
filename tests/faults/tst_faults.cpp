// The fault suite's shared parts, its start and its end: the password that
// must never be shown, and the figures per group.

#include "application.h"
#include "boxanswerer.h"
#include "fixtures.h"
#include "functionstore.h"
#include "storeerror.h"
#include "testfaults.h"
#include "windowdriver.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Fixtures;

namespace FaultSuite {

const QString Title = QStringLiteral("Lumidex 中文帮助阅览器");
const QString StartupText = QStringLiteral("系统提示:打开ACCESS数据库错误。");
const QString StartupCaption = QStringLiteral("错误");
const QString Password = QStringLiteral("Zq7#pw;Secret-4711");

FaultTally &tally()
{
    static FaultTally counts;
    return counts;
}

QString beginCase(const QString &group, const QStringList &counters)
{
    tally().declare(group, QStringList{QStringLiteral("tried")} + counters);
    tally().add(group, QStringLiteral("tried"));
    return group;
}

QString printable(const QString &text)
{
    QString shown;
    for (QChar c : text)
        shown += c.unicode() < 32
                     ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'))
                     : QString(c);
    return shown.left(200);
}

QString writerPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("faultwriter"));
}

} // namespace FaultSuite

using namespace FaultSuite;

namespace {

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

} // namespace

void TestFaults::initTestCase()
{
    // Installed here, over the test runner's own handler, which it passes on to.
    previousHandler = qInstallMessageHandler(recordMessage);
    QVERIFY2(QFileInfo::exists(writerPath()), qPrintable(writerPath()));
    tally().declare(QStringLiteral("bad files"),
                    {QStringLiteral("tried"), QStringLiteral("reported"), QStringLiteral("crashed"),
                     QStringLiteral("damaged")});
}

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
        } catch (const StoreError &error) {
            QVERIFY(!QString::fromUtf8(error.what()).contains(Password));
            QVERIFY(!error.message().contains(Password));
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
    tally().add(QStringLiteral("password"), QStringLiteral("log lines read"),
                int(logLines().size()));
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
