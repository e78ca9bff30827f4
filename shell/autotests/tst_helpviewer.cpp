#include "helpviewer.h"
#include "website.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>

class TestHelpViewer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void showsTopic_data();
    void showsTopic();
    void reusesOneWindow();
    void reportsProblemsInItsWindow_data();
    void reportsProblemsInItsWindow();
    void webSiteTopicShowsTheAddress();
    void programEndsWithItsMainWindow();

private:
    static QTextBrowser *browserOf(HelpViewer &viewer);
    static QString heading(HelpViewer &viewer);

    // Where the viewer looks for a collection that is not beside the
    // executable: an installed program's data files.
    QString m_installedData;
    // The outermost folder of it that the test made, removed at the end.
    QString m_madeFolder;
};

QTextBrowser *TestHelpViewer::browserOf(HelpViewer &viewer)
{
    return viewer.findChild<QTextBrowser *>();
}

// The first line of the page on show: the topic's heading, or the message's.
QString TestHelpViewer::heading(HelpViewer &viewer)
{
    return browserOf(viewer)->document()->firstBlock().text();
}

void TestHelpViewer::initTestCase()
{
    const QString collection = QDir(QCoreApplication::applicationDirPath()).filePath("lumidex.qhc");
    QVERIFY2(QFile::exists(collection), qPrintable(collection + " is missing: build lumidex_help"));

    // A build has no folder of installed data files; the test makes it, so
    // that a collection created there in place of a missing one would show.
    m_installedData = QDir::cleanPath(
        QDir(QCoreApplication::applicationDirPath()).filePath(LUMIDEX_INSTALLED_DATA));
    for (QString folder = m_installedData; !QFileInfo::exists(folder);
         folder = QFileInfo(folder).path())
        m_madeFolder = folder;
    QVERIFY(QDir().mkpath(m_installedData));
}

void TestHelpViewer::cleanupTestCase()
{
    if (!m_madeFolder.isEmpty())
        QDir(m_madeFolder).removeRecursively();
}

void TestHelpViewer::showsTopic_data()
{
    QTest::addColumn<QString>("helpFile");
    QTest::addColumn<int>("context");
    QTest::addColumn<QString>("title");

    QTest::newRow("1 usage") << "LUMIDEX.HLP" << 1 << "如何使用 Lumidex";
    QTest::newRow("2 rights") << "LUMIDEX.HLP" << 2 << "关于版权";
    QTest::newRow("3 web site") << "LUMIDEX.HLP" << 3 << "Lumidex 网站";
    QTest::newRow("5 new in 1.2") << "LUMIDEX.HLP" << 5 << "1.2 版新增功能";
    QTest::newRow("name in other case") << "Lumidex.hlp" << 2 << "关于版权";
}

void TestHelpViewer::showsTopic()
{
    QFETCH(QString, helpFile);
    QFETCH(int, context);
    QFETCH(QString, title);

    QWidget owner;
    HelpViewer viewer(&owner);
    viewer.showContext(helpFile, context);

    QCOMPARE(viewer.currentTopicId(), QStringLiteral("context.%1").arg(context));
    QCOMPARE(browserOf(viewer)->documentTitle(), title);
    QCOMPARE(heading(viewer), title);
    QVERIFY(viewer.isWindow());
    QVERIFY(viewer.isVisible());
    QCOMPARE(viewer.objectName(), QStringLiteral("HelpViewer"));
    QCOMPARE(viewer.font(), QApplication::font());
}

void TestHelpViewer::reusesOneWindow()
{
    struct Request
    {
        const char *helpFile;
        int context;
        const char *heading;
    };
    // A message in between must not keep an earlier page from showing again.
    const Request requests[] = {
        {"LUMIDEX.HLP", 1, "如何使用 Lumidex"}, {"LUMIDEX.HLP", 4, "无法显示帮助"},
        {"LUMIDEX.HLP", 1, "如何使用 Lumidex"}, {"LUMIDEX.HLP", 1, "如何使用 Lumidex"},
        {"LUMIDEX.HLP", 5, "1.2 版新增功能"},   {"MISSING.HLP", 5, "无法显示帮助"},
        {"LUMIDEX.HLP", 5, "1.2 版新增功能"},   {"LUMIDEX.HLP", 2, "关于版权"},
    };

    HelpViewer viewer;
    const qsizetype windows = QApplication::topLevelWidgets().size();
    for (const Request &request : requests) {
        viewer.showContext(request.helpFile, request.context);
        QCOMPARE(heading(viewer), QString::fromUtf8(request.heading));
        QVERIFY(viewer.isVisible());
    }
    QCOMPARE(QApplication::topLevelWidgets().size(), windows);
}

void TestHelpViewer::reportsProblemsInItsWindow_data()
{
    QTest::addColumn<QString>("helpFile");
    QTest::addColumn<int>("context");
    QTest::addColumn<QByteArray>("fileContent"); // written as the collection when not empty
    QTest::addColumn<QString>("message");

    QTest::newRow("unknown context 4") << "LUMIDEX.HLP" << 4 << QByteArray()
                                       << "帮助文件 LUMIDEX.HLP 中没有上下文编号为 4 的主题。";
    QTest::newRow("negative context") << "LUMIDEX.HLP" << -1 << QByteArray()
                                      << "帮助文件 LUMIDEX.HLP 中没有上下文编号为 -1 的主题。";
    QTest::newRow("missing file") << "MISSING.HLP" << 1 << QByteArray()
                                  << "找不到帮助文件 MISSING.HLP。";
    QTest::newRow("no file name") << "" << 1 << QByteArray() << "没有指定帮助文件。";
    QTest::newRow("not a help file")
        << "TST_HELPVIEWER_BROKEN.HLP" << 1 << QByteArray("this is not a help collection\n")
        << "无法读取帮助文件 TST_HELPVIEWER_BROKEN.HLP。";
}

void TestHelpViewer::reportsProblemsInItsWindow()
{
    QFETCH(QString, helpFile);
    QFETCH(int, context);
    QFETCH(QByteArray, fileContent);
    QFETCH(QString, message);

    const QString collection = QFileInfo(helpFile).completeBaseName().toLower() + ".qhc";
    QFile fixture(QDir(QCoreApplication::applicationDirPath()).filePath(collection));
    const QString installed = QDir(m_installedData).filePath(collection);
    const bool existed = fixture.exists();
    const bool installedExisted = QFileInfo::exists(installed);
    if (!fileContent.isEmpty()) {
        QVERIFY(fixture.open(QIODevice::WriteOnly));
        fixture.write(fileContent);
        fixture.close();
    }
    auto removeFixture = qScopeGuard([&] {
        if (!fileContent.isEmpty())
            fixture.remove();
    });

    HelpViewer viewer;
    viewer.showContext("LUMIDEX.HLP", 1);
    viewer.showContext(helpFile, context);

    QVERIFY(viewer.currentTopicId().isEmpty());
    QVERIFY(viewer.isVisible());
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY2(browserOf(viewer)->toPlainText().contains(message),
             qPrintable(browserOf(viewer)->toPlainText()));
    if (fileContent.isEmpty()) {
        // No empty collection is created in its place, beside the executable
        // or among the installed data files.
        QCOMPARE(fixture.exists(), existed);
        QCOMPARE(QFileInfo::exists(installed), installedExisted);
    } else {
        QCOMPARE(fixture.size(), qint64(fileContent.size())); // opened read-only
    }

    // The viewer goes on serving requests.
    viewer.showContext("LUMIDEX.HLP", 3);
    QCOMPARE(viewer.currentTopicId(), QStringLiteral("context.3"));
}

void TestHelpViewer::webSiteTopicShowsTheAddress()
{
    HelpViewer viewer;
    viewer.showContext("LUMIDEX.HLP", 3);
    QVERIFY(browserOf(viewer)->toPlainText().contains(QLatin1String(kWebSiteAddress)));
}

// Closing the main window must end the program although the help window is open.
void TestHelpViewer::programEndsWithItsMainWindow()
{
    QWidget mainWindow;
    mainWindow.show();
    HelpViewer viewer;
    viewer.showContext("LUMIDEX.HLP", 1);

    // The application ends itself only while it runs its own event loop.
    bool stillRunning = false;
    QTimer::singleShot(0, &mainWindow, &QWidget::close);
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, qApp, [&] {
        stillRunning = true;
        QCoreApplication::quit();
    });
    guard.start(3000);
    QCoreApplication::exec();
    QVERIFY(!stillRunning);
}

QTEST_MAIN(TestHelpViewer)
#include "tst_helpviewer.moc"
