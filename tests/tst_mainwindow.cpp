// The main window as a whole: start-up states, layout, page commands, the
// menu shortcuts, the tab order and the default exception handler.

#include "boxanswerer.h"
#include "formdriver.h"
#include "helpviewer.h"
#include "sortedlistbox.h"
#include "testdatabase.h"
#include "testmain.h"
#include "tform1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void startupWithDatabase();
    void startupBookmarkButton_data();
    void startupBookmarkButton();
    void startupWithoutDatabase();
    void startupFailsAfterOpening();
    void layout_data();
    void layout();
    void menus();
    void pageCommands_data();
    void pageCommands();
    void pageCommandFocus();
    void shortcutsWinOverControls();
    void tabOrder_data();
    void tabOrder();
    void exceptionText_data();
    void exceptionText();
    void handlerErrorIsShownAndProgramGoesOn();

private:
    static QList<QVariantHash> sample();
};

QList<QVariantHash> TestMainWindow::sample()
{
    return {TestDatabase::entry("GetWindowText", {{"sign", true}}), TestDatabase::entry("beep"),
            TestDatabase::entry("Arc", {{"sign", true}}), TestDatabase::entry("_lopen")};
}

void TestMainWindow::startupWithDatabase()
{
    TestDatabase db(sample());
    BoxAnswerer boxes;
    FormDriver f(db.directory());
    QCOMPARE(boxes.count(), 0);

    auto *index = f.child<SortedListBox>("ListBox1");
    QCOMPARE(index->count(), 4);
    QStringList names;
    for (int i = 0; i < index->count(); ++i)
        names.append(index->item(i));
    QCOMPARE(names, (QStringList{"_lopen", "Arc", "beep", "GetWindowText"}));
    QCOMPARE(index->itemIndex(), -1);

    auto *marks = f.child<SortedListBox>("ListBox3");
    QCOMPARE(marks->count(), 2);
    QCOMPARE(marks->item(0), QStringLiteral("Arc"));
    QVERIFY(f.child<QPushButton>("Button5")->isEnabled());
    QVERIFY(!f.child<QPushButton>("Button2")->isEnabled());

    QCOMPARE(f.child<QComboBox>("ComboBox2")->currentText(), QStringLiteral("所有分类"));
    QCOMPARE(f.child<QComboBox>("ComboBox3")->currentText(), QStringLiteral("所有库类"));
    QCOMPARE(f.child<QComboBox>("ComboBox1")->currentIndex(), -1);
    QCOMPARE(f.child<QComboBox>("ComboBox4")->currentIndex(), -1);
    QCOMPARE(f.panel(0), QStringLiteral("V 1.2"));
    QCOMPARE(f.status(), QString());
    QCOMPARE(f.panel(2), QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
    QCOMPARE(f.child<QTabWidget>("PageControl1")->currentIndex(), 0);
    QVERIFY(f.child<QLineEdit>("Edit4")->isReadOnly());
    QVERIFY(f.child<QLineEdit>("Edit4")->text().isEmpty());
    // The window opens ready for typing in the index page.
    QCOMPARE(QApplication::focusWidget(), f.child("Edit1"));
}

void TestMainWindow::startupBookmarkButton_data()
{
    QTest::addColumn<QList<QVariantHash>>("entries");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("empty table") << QList<QVariantHash>{} << false;
    QTest::newRow("no bookmark") << QList<QVariantHash>{TestDatabase::entry("A")} << false;
    QTest::newRow("one bookmark") << QList<QVariantHash>{TestDatabase::entry("A", {{"sign", true}})}
                                  << true;
}

void TestMainWindow::startupBookmarkButton()
{
    QFETCH(QList<QVariantHash>, entries);
    QFETCH(bool, enabled);
    TestDatabase db(entries);
    FormDriver f(db.directory());
    QCOMPARE(f.child<QPushButton>("Button5")->isEnabled(), enabled);
    QCOMPARE(f.child<SortedListBox>("ListBox1")->count(), int(entries.size()));
    QCOMPARE(f.child<QComboBox>("ComboBox2")->currentIndex(), 0);
    QCOMPARE(f.child<QComboBox>("ComboBox3")->currentIndex(), 0);
    QVERIFY(!f.panel(2).isEmpty());
}

void TestMainWindow::startupWithoutDatabase()
{
    QTemporaryDir empty;
    BoxAnswerer boxes;
    FormDriver f(empty.path());
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().text, QStringLiteral("系统提示:打开ACCESS数据库错误。"));
    QCOMPARE(boxes.last().title, QStringLiteral("错误"));
    QCOMPARE(boxes.last().icon, QMessageBox::Information);
    QCOMPARE(boxes.last().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // Qt's own texts are in Chinese too.
    QCOMPARE(boxes.last().buttonTexts, QStringList{QStringLiteral("确定")});

    QCOMPARE(f.child<SortedListBox>("ListBox1")->count(), 0);
    QCOMPARE(f.child<SortedListBox>("ListBox3")->count(), 0);
    QCOMPARE(f.child<QComboBox>("ComboBox2")->currentIndex(), -1);
    QCOMPARE(f.child<QComboBox>("ComboBox3")->currentIndex(), -1);
    QVERIFY(f.child<QPushButton>("Button5")->isEnabled());
    QCOMPARE(f.panel(2), QString());
    QVERIFY(!QFile::exists(QDir(empty.path()).filePath("lumidex.mdb")));
}

void TestMainWindow::startupFailsAfterOpening()
{
    TestDatabase db(sample());
    BoxAnswerer boxes;
    if (TestDatabase::onServer()) {
        // On a server, a database without the table is one that cannot be
        // opened, and the box says so.
        db.exec("DROP TABLE winfun CASCADE");
        FormDriver f(db.directory());
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().title, QStringLiteral("错误"));
        QVERIFY2(
            boxes.last().text.startsWith(QStringLiteral("系统提示:打开ACCESS数据库错误。\n")) &&
                boxes.last().text.endsWith(QStringLiteral("中没有表 winfun")),
            qPrintable(boxes.last().text));
        QCOMPARE(f.child<SortedListBox>("ListBox1")->count(), 0);
        return;
    }
    db.exec("DROP TABLE winfun");
    FormDriver f(db.directory());
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().title, QStringLiteral("Lumidex 中文帮助阅览器"));
    QCOMPARE(boxes.last().icon, QMessageBox::Critical);
    QVERIFY2(boxes.last().text.contains("winfun"), qPrintable(boxes.last().text));
    QVERIFY(boxes.last().text.endsWith('.'));
    // The steps after the failure were not done.
    QCOMPARE(f.child<QComboBox>("ComboBox2")->currentIndex(), -1);
    QCOMPARE(f.panel(2), QString());
    QVERIFY(f.form()->isVisible());
}

void TestMainWindow::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");

    QTest::newRow("PageControl1") << "PageControl1" << QRect(6, 12, 197, 433) << QString();
    QTest::newRow("Edit4") << "Edit4" << QRect(264, 12, 205, 20) << QString();
    QTest::newRow("ComboBox4") << "ComboBox4" << QRect(263, 36, 206, 20) << QString();
    QTest::newRow("ComboBox1") << "ComboBox1" << QRect(264, 60, 205, 20) << QString();
    QTest::newRow("CheckBox1") << "CheckBox1" << QRect(264, 84, 109, 13) << "Window95/98/Me";
    QTest::newRow("CheckBox2") << "CheckBox2" << QRect(402, 84, 103, 13) << "WinNT/2000/XP";
    QTest::newRow("Memo4") << "Memo4" << QRect(264, 102, 433, 67) << QString();
    QTest::newRow("Memo1") << "Memo1" << QRect(264, 174, 433, 67) << QString();
    QTest::newRow("Memo2") << "Memo2" << QRect(264, 246, 433, 79) << QString();
    QTest::newRow("Memo3") << "Memo3" << QRect(264, 330, 433, 85) << QString();
    QTest::newRow("Button7") << "Button7" << QRect(570, 420, 61, 19) << "添加(&A)";
    QTest::newRow("Button8") << "Button8" << QRect(636, 420, 61, 19) << "修改(&U)";
    QTest::newRow("Label6") << "Label6" << QRect(228, 18, 30, 12) << "函数:";
    QTest::newRow("Label13") << "Label13" << QRect(228, 336, 30, 12) << "实例:";
    QTest::newRow("Edit1") << "Edit1" << QRect(6, 24, 175, 20) << QString();
    QTest::newRow("ListBox1") << "ListBox1" << QRect(6, 54, 175, 325) << QString();
    QTest::newRow("Button1") << "Button1" << QRect(120, 384, 61, 19) << "显示(&D)";
    QTest::newRow("Edit2") << "Edit2" << QRect(6, 24, 175, 20) << QString();
    QTest::newRow("Button3") << "Button3" << QRect(30, 48, 61, 19) << "搜索(&L)";
    QTest::newRow("Button2") << "Button2" << QRect(96, 48, 61, 19) << "显示(&D)";
    QTest::newRow("ComboBox3") << "ComboBox3" << QRect(38, 72, 137, 20) << QString();
    QTest::newRow("ComboBox2") << "ComboBox2" << QRect(38, 96, 137, 20) << QString();
    QTest::newRow("ListBox2") << "ListBox2" << QRect(6, 126, 175, 277) << QString();
    QTest::newRow("ListBox3") << "ListBox3" << QRect(6, 24, 175, 349) << QString();
    QTest::newRow("Button6") << "Button6" << QRect(4, 378, 55, 19) << "添加(&A)";
    QTest::newRow("Button4") << "Button4" << QRect(65, 378, 55, 19) << "删除(&R)";
    QTest::newRow("Button5") << "Button5" << QRect(126, 378, 55, 19) << "显示(&D)";
}

void TestMainWindow::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    TestDatabase db;
    FormDriver f(db.directory());
    QWidget *widget = f.child(name);
    QCOMPARE(widget->geometry(), geometry);
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        QCOMPARE(button->text(), caption);
    if (auto *label = qobject_cast<QLabel *>(widget))
        QCOMPARE(label->text(), caption);
    QCOMPARE(widget->font().family(), QStringLiteral("宋体"));
    QCOMPARE(widget->font().pixelSize(), 12);
}

void TestMainWindow::menus()
{
    TestDatabase db;
    FormDriver f(db.directory());
    QWidget *w = f.form();
    QCOMPARE(w->windowTitle(), QStringLiteral("Lumidex 中文帮助阅览器"));
    QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    QCOMPARE(f.child("Panel1")->height() + f.child("StatusBar1")->height(), 473);
    QCOMPARE(f.child("StatusBar1")->height(), 19);

    struct Item
    {
        const char *name, *caption, *shortcut;
    };
    const QList<std::pair<const char *, QList<Item>>> menus = {
        {"N6",
         {{"N7", "拷贝申明到剪贴板(&C)", "F3"},
          {"F1", "拷贝实例到剪贴板(&F)", "F4"},
          {"N8", "-", ""},
          {"API1", "添加新API函数(&A)", ""},
          {"APIU1", "更改当前API函数(&U)", ""}}},
        {"N4",
         {{"N5", "索引(&N)     ", "Ctrl+N"},
          {"S1", "搜索(&S)", "Ctrl+S"},
          {"I1", "书签(&I)", "Ctrl+I"}}},
        {"N9",
         {{"N2", "如何使用Lumidex (&Q)", "F1"},
          {"N12N1", "1.2版新增功能(&N)", ""},
          {"N3", "-", ""},
          {"WebSite1", "关于www.lumidex.example(&G)", ""},
          {"N1", "关于版权(&A)", "Ctrl+A"}}},
    };
    const QStringList titles = {"操作(&A)", "功能页面(&O)", "帮助(&H)"};
    auto *bar = f.child<QMenuBar>("MainMenu1");
    QCOMPARE(bar->actions().size(), 3);
    for (qsizetype m = 0; m < menus.size(); ++m) {
        auto *menu = f.child<QMenu>(menus[m].first);
        QCOMPARE(bar->actions().at(m), menu->menuAction());
        QCOMPARE(menu->title(), titles.at(m));
        const QList<QAction *> actions = menu->actions();
        QCOMPARE(actions.size(), menus[m].second.size());
        for (qsizetype i = 0; i < actions.size(); ++i) {
            const Item &item = menus[m].second.at(i);
            QCOMPARE(actions.at(i)->objectName(), QLatin1String(item.name));
            if (QLatin1String(item.caption) == QLatin1String("-"))
                QVERIFY(actions.at(i)->isSeparator());
            else
                QCOMPARE(actions.at(i)->text(), QString::fromUtf8(item.caption));
            QCOMPARE(actions.at(i)->shortcut(), QKeySequence(QLatin1String(item.shortcut)));
        }
    }
}

void TestMainWindow::pageCommands_data()
{
    QTest::addColumn<int>("startPage");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("status");

    const int ctrl = Qt::ControlModifier;
    const QString before = QStringLiteral("先前的消息");
    QTest::newRow("Ctrl+N on the index page") << 0 << int(Qt::Key_N) << ctrl << 0 << before;
    QTest::newRow("Ctrl+S on the search page") << 1 << int(Qt::Key_S) << ctrl << 1 << before;
    QTest::newRow("Ctrl+I on the bookmarks page") << 2 << int(Qt::Key_I) << ctrl << 2 << before;
    QTest::newRow("Ctrl+S from the index")
        << 0 << int(Qt::Key_S) << ctrl << 1 << "转到搜索页选项卡";
    QTest::newRow("Ctrl+I from the index")
        << 0 << int(Qt::Key_I) << ctrl << 2 << "转到书签页选项卡";
    QTest::newRow("Ctrl+N from the search")
        << 1 << int(Qt::Key_N) << ctrl << 0 << "转到索引页选项卡";
    QTest::newRow("Ctrl+Shift+N is no shortcut")
        << 1 << int(Qt::Key_N) << int(Qt::ControlModifier | Qt::ShiftModifier) << 1 << before;
}

void TestMainWindow::pageCommands()
{
    QFETCH(int, startPage);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, page);
    QFETCH(QString, status);
    TestDatabase db;
    FormDriver f(db.directory());
    auto *pages = f.child<QTabWidget>("PageControl1");
    pages->setCurrentIndex(startPage);
    // The status line shows an earlier message; no page switch may keep it.
    f.child("StatusBar1")->findChild<QLabel *>("Panel1")->setText(QStringLiteral("先前的消息"));
    f.child("Memo4")->setFocus();
    f.key(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(pages->currentIndex(), page);
    QCOMPARE(f.status(), status);

    // The menu item chosen with the mouse does the same as its key.
    if (page != startPage) {
        pages->setCurrentIndex(startPage);
        f.child("StatusBar1")->findChild<QLabel *>("Panel1")->clear();
        const char *item = page == 0 ? "N5" : page == 1 ? "S1" : "I1";
        f.action(item)->trigger();
        QCOMPARE(pages->currentIndex(), page);
        QCOMPARE(f.status(), status);
    }
}

void TestMainWindow::pageCommandFocus()
{
    TestDatabase db;
    FormDriver f(db.directory());
    auto *pages = f.child<QTabWidget>("PageControl1");

    // Leaving the page that holds the focus: the first tab stop of the new one.
    pages->setCurrentIndex(1);
    f.child("Edit2")->setFocus();
    f.key(Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), f.child("Button1"));
    f.key(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), f.child("Edit2"));
    f.key(Qt::Key_I, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), f.child("ListBox3"));

    // The focus elsewhere stays where it is.
    f.child("Memo1")->setFocus();
    f.key(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(pages->currentIndex(), 1);
    QCOMPARE(QApplication::focusWidget(), f.child("Memo1"));

    // A click on a tab switches the page and writes no message.
    f.child("StatusBar1")->findChild<QLabel *>("Panel1")->clear();
    auto *bar = pages->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    QCOMPARE(pages->currentIndex(), 2);
    QCOMPARE(f.status(), QString());
}

void TestMainWindow::shortcutsWinOverControls()
{
    TestDatabase db;
    FormDriver f(db.directory());
    auto *memo = f.child<QPlainTextEdit>("Memo4");
    memo->setPlainText(QStringLiteral("一些文字"));
    memo->setFocus();
    QTextCursor cursor = memo->textCursor();
    cursor.setPosition(2);
    memo->setTextCursor(cursor);

    // Ctrl+A opens the rights notice and selects no text.
    f.key(Qt::Key_A, Qt::ControlModifier);
    QVERIFY(Application::instance()->helpViewer());
    QCOMPARE(Application::instance()->helpViewer()->currentTopicId(), QStringLiteral("context.2"));
    QCOMPARE(memo->textCursor().selectedText(), QString());
    QCOMPARE(memo->textCursor().position(), 2);
    QCOMPARE(memo->toPlainText(), QStringLiteral("一些文字"));

    // While a menu is disabled its keys are used up and do nothing.
    f.child<QMenu>("N4")->setEnabled(false);
    f.child<QTabWidget>("PageControl1")->setCurrentIndex(0);
    f.child("Edit1")->setFocus();
    f.key(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(f.child<QTabWidget>("PageControl1")->currentIndex(), 0);
    QCOMPARE(f.child<QLineEdit>("Edit1")->text(), QString());
}

void TestMainWindow::tabOrder_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("order");
    const QStringList detail = {"Edit4", "ComboBox1", "CheckBox1", "Memo4",   "CheckBox2", "Memo1",
                                "Memo2", "Memo3",     "Button7",   "Button8", "ComboBox4"};
    QTest::newRow("index") << 0 << QStringList{"Button1", "Edit1"} + detail;
    QTest::newRow("search") << 1
                            << QStringList{"Edit2", "ListBox2", "Button3", "ComboBox3",
                                           "ComboBox2"} +
                                   detail;
    QTest::newRow("bookmarks") << 2
                               << QStringList{"ListBox3", "Button4", "Button5", "Button6"} + detail;
}

void TestMainWindow::tabOrder()
{
    QFETCH(int, page);
    QFETCH(QStringList, order);
    TestDatabase db({TestDatabase::entry("A", {{"sign", true}})});
    FormDriver f(db.directory());
    auto *pages = f.child<QTabWidget>("PageControl1");
    pages->setCurrentIndex(page);
    pages->tabBar()->setFocus();
    QStringList visited;
    for (int i = 0; i < order.size() + 1; ++i) {
        f.key(Qt::Key_Tab);
        QWidget *focus = QApplication::focusWidget();
        visited.append(focus ? focus->objectName() : QString());
    }
    // Disabled controls (Button2 before a search) are passed over; from the
    // last stop the order goes back to the page control.
    QCOMPARE(visited.mid(0, order.size()), order);
    QCOMPARE(QApplication::focusWidget(), pages->tabBar());
}

void TestMainWindow::exceptionText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "no such table: winfun"
                            << "no such table: winfun.";
    QTest::newRow("full stop") << "done."
                               << "done.";
    QTest::newRow("Chinese") << "数据库已锁定"
                             << "数据库已锁定.";
    QTest::newRow("sorts before the stop") << "a-"
                                           << "a-";
    QTest::newRow("empty") << ""
                           << "";
}

void TestMainWindow::exceptionText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(Application::errorText(message), shown);
}

void TestMainWindow::handlerErrorIsShownAndProgramGoesOn()
{
    TestDatabase db(sample());
    FormDriver f(db.directory());
    db.exec("ALTER TABLE winfun RENAME TO gone");
    BoxAnswerer boxes;
    f.child<QTabWidget>("PageControl1")->setCurrentIndex(1);
    f.click("Button3");
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().title, QStringLiteral("Lumidex 中文帮助阅览器"));
    QCOMPARE(boxes.last().icon, QMessageBox::Critical);
    QVERIFY2(boxes.last().text.contains("winfun"), qPrintable(boxes.last().text));
    QCOMPARE(f.status(), QString());

    // The program goes on: once the table is back the same button works.
    db.exec("ALTER TABLE gone RENAME TO winfun");
    f.click("Button3");
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(f.status(), QStringLiteral("搜索完毕"));
    QCOMPARE(f.child<SortedListBox>("ListBox2")->count(), 4);
}

LUMIDEX_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
