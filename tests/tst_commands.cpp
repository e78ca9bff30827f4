// The clipboard and help commands on the real main window: F3 and F4 with
// their menu items, and the four help topics from their keys and items.
// That add mode silences these keys is part of the editing tests.

#include "application.h"
#include "boxanswerer.h"
#include "formdriver.h"
#include "helpviewer.h"
#include "testdatabase.h"
#include "testmain.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTextBlock>
#include <QTextBrowser>

namespace {

const QString Before = QStringLiteral("先前的消息");
const QString Kept = QStringLiteral("剪贴板原有内容");

void setStatus(const FormDriver &f, const QString &text)
{
    f.child("StatusBar1")->findChild<QLabel *>("Panel1")->setText(text);
}

// Runs a command the way the user does: a key to the focused control, or a
// menu item by its object name.
void run(FormDriver &f, const QString &key, const QString &item)
{
    if (!item.isEmpty()) {
        f.action(item)->trigger();
        return;
    }
    const QKeyCombination combination = QKeySequence(key)[0];
    f.key(combination.key(), combination.keyboardModifiers());
}

QTextBrowser *helpBrowser()
{
    HelpViewer *viewer = Application::instance()->helpViewer();
    return viewer ? viewer->findChild<QTextBrowser *>() : nullptr;
}

// The first line of the help window's page: the topic's heading or the
// viewer's message.
QString helpHeading()
{
    QTextBrowser *browser = helpBrowser();
    return browser ? browser->document()->firstBlock().text() : QString();
}

// Puts the help window on a page that no command opens, then gives the main
// window back the activation that the shortcuts need.
bool resetHelp(FormDriver &f)
{
    Application::instance()->helpContext(99);
    f.window()->activateWindow();
    return QTest::qWaitForWindowActive(f.window());
}

} // namespace

class TestCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void copy_data();
    void copy();
    void copyTwice();
    void help_data();
    void help();
    void missingHelpFile();
};

void TestCommands::initTestCase()
{
    const QString collection = QDir(QCoreApplication::applicationDirPath()).filePath("lumidex.qhc");
    QVERIFY2(QFile::exists(collection), qPrintable(collection + " is missing: build lumidex_help"));
}

void TestCommands::copy_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("memo");
    // Null: the memo holds what showing "Beep" put into it.
    QTest::addColumn<QString>("preset");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("focus");
    // Null: the clipboard keeps what it held.
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("status");

    const QString none = QStringLiteral("没有内容被拷贝");
    const QString f3 = QStringLiteral("F3:申明已经拷贝到剪切板上");
    const QString f4 = QStringLiteral("F4:实例已经拷贝到剪切板上");
    const QString declaration = QStringLiteral("Declare Function Beep Lib \"kernel32\" () As Long");
    QTest::newRow("F3, empty") << "F3"
                               << ""
                               << "Memo1"
                               << ""
                               << ""
                               << "Edit1" << QString() << none;
    QTest::newRow("F4, empty") << "F4"
                               << ""
                               << "Memo3"
                               << ""
                               << ""
                               << "Edit1" << QString() << none;
    QTest::newRow("F3, blanks only") << "F3"
                                     << ""
                                     << "Memo1"
                                     << "  \n  "
                                     << ""
                                     << "Memo4" << QString() << none;
    QTest::newRow("F4, blanks and a tab only") << "F4"
                                               << ""
                                               << "Memo3"
                                               << "\t\n \n"
                                               << ""
                                               << "Memo3" << QString() << none;
    QTest::newRow("F3, blank lines first") << "F3"
                                           << ""
                                           << "Memo1"
                                           << "\n\n" + declaration << ""
                                           << "Memo4"
                                           << "\n\n" + declaration << f3;
    QTest::newRow("F3, focus in the memo") << "F3"
                                           << ""
                                           << "Memo1" << declaration + "  \n"
                                           << ""
                                           << "Memo1" << declaration + "  \n"
                                           << f3;
    QTest::newRow("F4, shown and edited") << "F4"
                                          << ""
                                          << "Memo3" << QString() << "\nDim r  "
                                          << "Edit1"
                                          << "例子 Beep\nDim r  " << f4;
    QTest::newRow("F3, shown") << "F3"
                               << ""
                               << "Memo1" << QString() << ""
                               << "Memo2"
                               << "Declare Function Beep Lib \"user32\" () As Long" << f3;
    QTest::newRow("menu N7") << ""
                             << "N7"
                             << "Memo1" << declaration << ""
                             << "Edit1" << declaration << f3;
    QTest::newRow("menu F1") << ""
                             << "F1"
                             << "Memo3"
                             << "  Call Beep\n"
                             << ""
                             << "Memo1"
                             << "  Call Beep\n"
                             << f4;
    QTest::newRow("menu N7, blanks only") << ""
                                          << "N7"
                                          << "Memo1"
                                          << "\n \n"
                                          << ""
                                          << "Edit1" << QString() << none;
}

void TestCommands::copy()
{
    QFETCH(QString, key);
    QFETCH(QString, item);
    QFETCH(QString, memo);
    QFETCH(QString, preset);
    QFETCH(QString, typed);
    QFETCH(QString, focus);
    QFETCH(QString, clipboard);
    QFETCH(QString, status);

    TestDatabase db({TestDatabase::entry("Beep")});
    FormDriver f(db.directory());
    auto *target = f.child<QPlainTextEdit>(memo);
    if (preset.isNull())
        f.showEntry("Beep");
    else
        target->setPlainText(preset);
    target->moveCursor(QTextCursor::End);
    QTest::keyClicks(target, typed.left(typed.indexOf('\n')));
    for (const QString &line : typed.split('\n').mid(1)) {
        QTest::keyClick(target, Qt::Key_Return);
        QTest::keyClicks(target, line);
    }
    const QString text = target->toPlainText();
    f.child(focus)->setFocus();
    QGuiApplication::clipboard()->setText(Kept);
    setStatus(f, Before);

    run(f, key, item);
    QCOMPARE(f.status(), status);
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboard.isNull() ? Kept : clipboard);
    QCOMPARE(target->toPlainText(), text);
    QCOMPARE(QApplication::focusWidget(), f.child(focus));
    // Copied: the memo is left with its whole text selected; else the
    // cursor stays at the end where the typing left it.
    const QTextCursor cursor = target->textCursor();
    QCOMPARE(cursor.selectionStart(), clipboard.isNull() ? int(text.size()) : 0);
    QCOMPARE(cursor.selectionEnd(), int(text.size()));
}

void TestCommands::copyTwice()
{
    TestDatabase db({TestDatabase::entry("Beep")});
    FormDriver f(db.directory());
    f.showEntry("Beep");
    f.child("Edit1")->setFocus();
    f.key(Qt::Key_F3);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("Declare Function Beep Lib \"user32\" () As Long"));

    // The second copy replaces the first and writes the message again.
    auto *memo = f.child<QPlainTextEdit>("Memo1");
    memo->setPlainText(QStringLiteral("Declare Sub Beep\n\n"));
    setStatus(f, Before);
    f.key(Qt::Key_F3);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Declare Sub Beep\n\n"));
    QCOMPARE(f.status(), QStringLiteral("F3:申明已经拷贝到剪切板上"));
    f.key(Qt::Key_F4);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("例子 Beep"));
    QCOMPARE(f.status(), QStringLiteral("F4:实例已经拷贝到剪切板上"));
    QCOMPARE(QApplication::focusWidget(), f.child("Edit1"));
}

void TestCommands::help_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QString>("heading");

    const QString usage = QStringLiteral("如何使用 Lumidex");
    const QString rights = QStringLiteral("关于版权");
    QTest::newRow("F1 in the index field") << "F1"
                                           << ""
                                           << "Edit1"
                                           << "context.1" << usage;
    QTest::newRow("F1 in a memo") << "F1"
                                  << ""
                                  << "Memo1"
                                  << "context.1" << usage;
    QTest::newRow("F1 in the name field") << "F1"
                                          << ""
                                          << "Edit4"
                                          << "context.1" << usage;
    QTest::newRow("Ctrl+A in a memo") << "Ctrl+A"
                                      << ""
                                      << "Memo4"
                                      << "context.2" << rights;
    QTest::newRow("Ctrl+A in the name field") << "Ctrl+A"
                                              << ""
                                              << "Edit4"
                                              << "context.2" << rights;
    QTest::newRow("menu N2") << ""
                             << "N2"
                             << "Edit1"
                             << "context.1" << usage;
    QTest::newRow("menu N1") << ""
                             << "N1"
                             << "Edit1"
                             << "context.2" << rights;
    QTest::newRow("menu WebSite1") << ""
                                   << "WebSite1"
                                   << "Edit1"
                                   << "context.3" << QStringLiteral("Lumidex 网站");
    QTest::newRow("menu N12N1") << ""
                                << "N12N1"
                                << "Edit1"
                                << "context.5" << QStringLiteral("1.2 版新增功能");
}

void TestCommands::help()
{
    QFETCH(QString, key);
    QFETCH(QString, item);
    QFETCH(QString, focus);
    QFETCH(QString, topic);
    QFETCH(QString, heading);

    TestDatabase db({TestDatabase::entry("Beep")});
    FormDriver f(db.directory());
    f.showEntry("Beep");
    QVERIFY(resetHelp(f));
    QCOMPARE(Application::instance()->helpViewer()->currentTopicId(), QString());
    auto *edit = qobject_cast<QLineEdit *>(f.child(focus));
    auto *memo = qobject_cast<QPlainTextEdit *>(f.child(focus));
    if (memo) {
        QTextCursor cursor = memo->textCursor();
        cursor.setPosition(3);
        memo->setTextCursor(cursor);
    }
    if (edit)
        edit->setCursorPosition(1);
    const QString text = memo ? memo->toPlainText() : edit->text();
    const int position = memo ? memo->textCursor().position() : edit->cursorPosition();
    f.child(focus)->setFocus();
    setStatus(f, Before);

    BoxAnswerer boxes;
    run(f, key, item);
    HelpViewer *viewer = Application::instance()->helpViewer();
    QCOMPARE(viewer->currentTopicId(), topic);
    QCOMPARE(helpHeading(), heading);
    QVERIFY(viewer->isVisible());
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(f.status(), Before);
    // The key is the menu's: the control neither selected nor changed text.
    if (memo) {
        QCOMPARE(memo->toPlainText(), text);
        QVERIFY(!memo->textCursor().hasSelection());
        QCOMPARE(memo->textCursor().position(), position);
    } else {
        QCOMPARE(edit->text(), text);
        QVERIFY(!edit->hasSelectedText());
        QCOMPARE(edit->cursorPosition(), position);
    }
}

// Without its help file the viewer says so in its own window; no box stops
// the program, and the window goes on working.
void TestCommands::missingHelpFile()
{
    Application *app = Application::instance();
    const QString helpFile = app->helpFile();
    const auto restore = qScopeGuard([&] { app->setHelpFile(helpFile); });
    TestDatabase db({TestDatabase::entry("Beep")});
    FormDriver f(db.directory());
    f.showEntry("Beep");
    QVERIFY(resetHelp(f));
    app->setHelpFile(QStringLiteral("MISSING.HLP"));
    f.child("Memo1")->setFocus();
    setStatus(f, Before);

    BoxAnswerer boxes;
    f.key(Qt::Key_F1);
    QCOMPARE(boxes.count(), 0);
    QVERIFY(app->helpViewer()->isVisible());
    QCOMPARE(app->helpViewer()->currentTopicId(), QString());
    QCOMPARE(helpHeading(), QStringLiteral("无法显示帮助"));
    QVERIFY2(helpBrowser()->toPlainText().contains(QLatin1String("MISSING.HLP")),
             qPrintable(helpBrowser()->toPlainText()));
    QCOMPARE(f.status(), Before);
    f.action("WebSite1")->trigger();
    QCOMPARE(app->helpViewer()->currentTopicId(), QString());
    QCOMPARE(boxes.count(), 0);

    // The rest of the window is unaffected, and help works again with its file.
    f.window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.window()));
    f.key(Qt::Key_F3);
    QCOMPARE(f.status(), QStringLiteral("F3:申明已经拷贝到剪切板上"));
    f.key(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(f.status(), QStringLiteral("转到搜索页选项卡"));
    app->setHelpFile(helpFile);
    f.key(Qt::Key_F1);
    QCOMPARE(app->helpViewer()->currentTopicId(), QStringLiteral("context.1"));
    QCOMPARE(boxes.count(), 0);
}

LUMIDEX_TEST_MAIN(TestCommands)
#include "tst_commands.moc"
