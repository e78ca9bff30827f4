// Editing on the real main window: browse mode and add mode, the checks
// before writing, saving a new entry, cancelling it, modifying the shown
// entry, and the store failing under a save or a modification.

#include "application.h"
#include "boxanswerer.h"
#include "formdriver.h"
#include "helpviewer.h"
#include "sortedlistbox.h"
#include "testdatabase.h"
#include "testmain.h"
#include "text.h"
#include "tform1.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

const QString EmptyName = QStringLiteral("\n系统提示:函数名为空，函数名是必填项");
const QString Mismatch = QStringLiteral("\n系统提示:申明与函数名、库名不符，请验证");
const QString Duplicate = QStringLiteral("\n系统提示:函数名重复，函数名是唯一值");
const QString ConfirmAdd = QStringLiteral("是否真要添加刚才所写的函数？");
const QString ConfirmModify = QStringLiteral("是否真要更新当前函数的内容？");

// "browse" or "add" when the five mode properties and both captions agree,
// else what each of them says.
QString modeOf(const FormDriver &f)
{
    const bool writable = !f.child<QLineEdit>("Edit4")->isReadOnly();
    const QList<bool> adding = {
        writable,
        !f.child<QMenu>("N6")->isEnabled(),
        !f.child<QMenu>("N4")->isEnabled(),
        !f.child<QMenu>("N9")->isEnabled(),
        !f.child<QTabWidget>("PageControl1")->isEnabled(),
        f.child<QPushButton>("Button7")->text() == QStringLiteral("保存(&S)"),
        f.child<QPushButton>("Button8")->text() == QStringLiteral("取消(&C)"),
    };
    const QList<bool> browsing = {
        !writable,
        f.child<QMenu>("N6")->isEnabled(),
        f.child<QMenu>("N4")->isEnabled(),
        f.child<QMenu>("N9")->isEnabled(),
        f.child<QTabWidget>("PageControl1")->isEnabled(),
        f.child<QPushButton>("Button7")->text() == QStringLiteral("添加(&A)"),
        f.child<QPushButton>("Button8")->text() == QStringLiteral("修改(&U)"),
    };
    if (!adding.contains(false))
        return QStringLiteral("add");
    if (!browsing.contains(false))
        return QStringLiteral("browse");
    QStringList parts;
    for (bool b : adding)
        parts.append(b ? QStringLiteral("add") : QStringLiteral("browse"));
    return QStringLiteral("mixed: ") + parts.join(QLatin1Char(' '));
}

// Everything the detail area holds, to compare before and after.
QStringList detail(const FormDriver &f)
{
    return {f.child<QLineEdit>("Edit4")->text(),
            QString::number(f.child<QComboBox>("ComboBox4")->currentIndex()),
            QString::number(f.child<QComboBox>("ComboBox1")->currentIndex()),
            QString::number(f.child<QCheckBox>("CheckBox1")->isChecked()),
            QString::number(f.child<QCheckBox>("CheckBox2")->isChecked()),
            f.child<QPlainTextEdit>("Memo4")->toPlainText(),
            f.child<QPlainTextEdit>("Memo1")->toPlainText(),
            f.child<QPlainTextEdit>("Memo2")->toPlainText(),
            f.child<QPlainTextEdit>("Memo3")->toPlainText()};
}

// Writes an earlier message to the status line, so that keeping it shows.
void setStatus(const FormDriver &f, const QString &text)
{
    f.child("StatusBar1")->findChild<QLabel *>("Panel1")->setText(text);
}

} // namespace

class TestEditing : public QObject
{
    Q_OBJECT

private slots:
    void stateTable_data();
    void stateTable();
    void startNewEntry_data();
    void startNewEntry();
    void addModeLocksWindow_data();
    void addModeLocksWindow();
    void checksFail_data();
    void checksFail();
    void saveNewEntry_data();
    void saveNewEntry();
    void cancelNewEntry();
    void modifyWritesDetailColumns_data();
    void modifyWritesDetailColumns();
    void modifyUnknownLibrary();
    void modifyKeepsUntouchedCharacters_data();
    void modifyKeepsUntouchedCharacters();
    void loneSurrogateStored();
    void modifyVanishedEntry_data();
    void modifyVanishedEntry();
    void storeFails_data();
    void storeFails();

private:
    static QList<QVariantHash> sample();
    // Starts a new entry and fills it with a valid name and declaration.
    static void typeNewEntry(FormDriver &f, const QString &name);
};

QList<QVariantHash> TestEditing::sample()
{
    return {
        TestDatabase::entry("GetWindowText"),
        TestDatabase::entry("Beep",
                            {{"libsclass", "kernel32"},
                             {"class", 2},
                             {"winnt", "No"},
                             {"declare", "Declare Function Beep Lib \"kernel32\" () As Long"}}),
        TestDatabase::entry("Arc", {{"libsclass", "gdi32"},
                                    {"declare", "Declare Function Arc Lib \"gdi32\" () As Long"}}),
        // An older entry: its notes in three columns, a library spelled
        // otherwise than the list, a category beyond the list, a bookmark.
        TestDatabase::entry("OldStyle",
                            {{"libsclass", " USER32 "},
                             {"class", 20},
                             {"others", ""},
                             {"returned", "Long "},
                             {"parameter", " hWnd"},
                             {"other", "旧注释"},
                             {"sign", true},
                             {"declare", "Declare Function OldStyle Lib \"user32\" ()"}}),
        TestDatabase::entry("OddLib",
                            {{"libsclass", "odd32.dll"},
                             {"declare", "Declare Function OddLib Lib \"odd32.dll\" ()"}}),
    };
}

void TestEditing::typeNewEntry(FormDriver &f, const QString &name)
{
    f.click("Button7");
    f.type("Edit4", name);
    f.retype(
        "Memo1",
        QStringLiteral("Declare Function %1 Lib \"advapi32.dll\" () As Long").arg(name.trimmed()));
    f.type("Memo4", QStringLiteral("新的说明"));
}

// Each row of the mode table once: mode, command, condition, outcome, next mode.
void TestEditing::stateTable_data()
{
    QTest::addColumn<bool>("adding");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("next");

    const QString before = QStringLiteral("先前的消息");
    const auto ok = QMessageBox::Ok, cancel = QMessageBox::Cancel;
    QTest::newRow("browse, add") << false << "Button7"
                                 << "" << ok << ""
                                 << "处于添加函数状态"
                                 << "add";
    QTest::newRow("browse, modify, check fails") << false << "Button8"
                                                 << "fails" << ok << Mismatch << before << "browse";
    QTest::newRow("browse, modify, refused") << false << "APIU1"
                                             << "" << cancel << ConfirmModify << "当前修改已被取消"
                                             << "browse";
    QTest::newRow("browse, modify, confirmed") << false << "Button8"
                                               << "" << ok << ConfirmModify << "当前函数已被修改"
                                               << "browse";
    QTest::newRow("add, save, check fails") << true << "Button7"
                                            << "fails" << ok << EmptyName << before << "add";
    QTest::newRow("add, save, refused") << true << "Button7"
                                        << "" << cancel << ConfirmAdd << "当前添加已被取消"
                                        << "add";
    QTest::newRow("add, save, confirmed") << true << "Button7"
                                          << "" << ok << ConfirmAdd << "当前函数已保存"
                                          << "browse";
    QTest::newRow("add, cancel") << true << "Button8"
                                 << "" << ok << "" << before << "browse";
}

void TestEditing::stateTable()
{
    QFETCH(bool, adding);
    QFETCH(QString, command);
    QFETCH(QString, condition);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QString, box);
    QFETCH(QString, status);
    QFETCH(QString, next);

    TestDatabase db(sample());
    FormDriver f(db.directory());
    f.showEntry("GetWindowText");
    const QVariantHash stored = db.row("GetWindowText");
    if (adding) {
        typeNewEntry(f, QStringLiteral("NewFunc"));
        if (condition == QLatin1String("fails"))
            f.child<QLineEdit>("Edit4")->clear();
    } else {
        f.type("Memo4", QStringLiteral(" 改"));
        if (condition == QLatin1String("fails"))
            f.child<QPlainTextEdit>("Memo1")->clear();
    }
    QCOMPARE(modeOf(f), adding ? QStringLiteral("add") : QStringLiteral("browse"));
    setStatus(f, QStringLiteral("先前的消息"));
    const QStringList typed = detail(f);

    BoxAnswerer boxes({answer});
    if (command.startsWith(QLatin1String("Button")))
        f.click(command);
    else
        f.action(command)->trigger();

    QCOMPARE(modeOf(f), next);
    QCOMPARE(f.status(), status);
    QCOMPARE(boxes.count(), box.isEmpty() ? 0 : 1);
    if (!box.isEmpty()) {
        QCOMPARE(boxes.last().text, box);
        QCOMPARE(boxes.last().icon, QMessageBox::Information);
        const bool confirmation = box == ConfirmAdd || box == ConfirmModify;
        QCOMPARE(boxes.last().buttons, confirmation
                                           ? (QMessageBox::Ok | QMessageBox::Cancel)
                                           : QMessageBox::StandardButtons(QMessageBox::Ok));
    }

    const bool written =
        status == QStringLiteral("当前函数已被修改") || status == QStringLiteral("当前函数已保存");
    QCOMPARE(db.count(), written && adding ? 6 : 5);
    QCOMPARE(db.count("name='NewFunc'"), written && adding ? 1 : 0);
    if (written && !adding)
        QCOMPARE(db.row("GetWindowText").value("explain").toString(),
                 QStringLiteral("说明 GetWindowText 改"));
    else
        QCOMPARE(db.row("GetWindowText"), stored);

    // Nothing typed is lost, except the name when the new entry is abandoned.
    if (!adding && command == QLatin1String("Button7"))
        return;
    QStringList expected = typed;
    if (adding && command == QLatin1String("Button8"))
        expected[0].clear();
    QCOMPARE(detail(f), expected);
}

void TestEditing::startNewEntry_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("win95");
    QTest::addColumn<bool>("winnt");
    QTest::newRow("nothing shown") << "" << false << false;
    QTest::newRow("after an entry for 95 only") << "Beep" << true << false;
}

void TestEditing::startNewEntry()
{
    QFETCH(QString, shown);
    QFETCH(bool, win95);
    QFETCH(bool, winnt);
    TestDatabase db(sample());
    FormDriver f(db.directory());
    if (!shown.isEmpty())
        f.showEntry(shown);
    QCOMPARE(f.child<QCheckBox>("CheckBox1")->isChecked(), win95);
    QCOMPARE(f.child<QCheckBox>("CheckBox2")->isChecked(), winnt);
    f.child<QTabWidget>("PageControl1")->setCurrentIndex(1);
    f.child("Memo2")->setFocus();
    const QVariantHash stored = db.row("Beep");

    BoxAnswerer boxes;
    f.action("API1")->trigger();
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(modeOf(f), QStringLiteral("add"));
    QCOMPARE(f.status(), QStringLiteral("处于添加函数状态"));
    QCOMPARE(detail(f), (QStringList{QString(), "0", "0", QString::number(win95),
                                     QString::number(winnt), QString(),
                                     QStringLiteral("Declare Function 函数名 Lib \"库名\" Alias "
                                                    "\"别名\" (参数) As 返回参数   "
                                                    "申明中函数名和库名是必填项"),
                                     QString(), QString()}));
    QCOMPARE(f.child<QComboBox>("ComboBox4")->currentText(), QStringLiteral("advapi32.dll"));
    QCOMPARE(f.child<QComboBox>("ComboBox1")->currentText(), QStringLiteral("未分类"));
    // The page, the focus and the store are not touched.
    QCOMPARE(f.child<QTabWidget>("PageControl1")->currentIndex(), 1);
    QCOMPARE(QApplication::focusWidget(), f.child("Memo2"));
    QCOMPARE(db.count(), 5);
    QCOMPARE(db.row("Beep"), stored);
}

// In add mode the pages, the menus and their seven keys do nothing; the keys
// are used up even where the control would take them (Ctrl+A in a memo).
void TestEditing::addModeLocksWindow_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    const int ctrl = Qt::ControlModifier;
    QTest::newRow("F1") << int(Qt::Key_F1) << 0;
    QTest::newRow("F3") << int(Qt::Key_F3) << 0;
    QTest::newRow("F4") << int(Qt::Key_F4) << 0;
    QTest::newRow("Ctrl+N") << int(Qt::Key_N) << ctrl;
    QTest::newRow("Ctrl+S") << int(Qt::Key_S) << ctrl;
    QTest::newRow("Ctrl+I") << int(Qt::Key_I) << ctrl;
    QTest::newRow("Ctrl+A") << int(Qt::Key_A) << ctrl;
}

void TestEditing::addModeLocksWindow()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    TestDatabase db(sample());
    FormDriver f(db.directory());
    auto *pages = f.child<QTabWidget>("PageControl1");
    pages->setCurrentIndex(1);
    f.click("Button7");
    f.type("Memo3", QStringLiteral("Call Example"));
    auto *memo = f.child<QPlainTextEdit>("Memo1");
    memo->setFocus();
    QTextCursor cursor = memo->textCursor();
    cursor.setPosition(4);
    memo->setTextCursor(cursor);
    QGuiApplication::clipboard()->setText(QStringLiteral("剪贴板原有内容"));
    if (HelpViewer *viewer = Application::instance()->helpViewer())
        viewer->hide();
    setStatus(f, QStringLiteral("先前的消息"));
    const QStringList typed = detail(f);

    f.key(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(pages->currentIndex(), 1);
    QCOMPARE(f.status(), QStringLiteral("先前的消息"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("剪贴板原有内容"));
    HelpViewer *viewer = Application::instance()->helpViewer();
    QVERIFY(!viewer || !viewer->isVisible());
    QCOMPARE(memo->textCursor().selectedText(), QString());
    QCOMPARE(memo->textCursor().position(), 4);
    QCOMPARE(QApplication::focusWidget(), memo);
    QCOMPARE(detail(f), typed);
    QCOMPARE(modeOf(f), QStringLiteral("add"));

    // Neither a tab nor a menu of the menu bar responds to the mouse.
    auto *bar = pages->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    QCOMPARE(pages->currentIndex(), 1);
    auto *menuBar = f.child<QMenuBar>("MainMenu1");
    for (const char *name : {"N6", "N4", "N9"}) {
        QAction *menu = f.child<QMenu>(name)->menuAction();
        QVERIFY(!menu->isEnabled());
        QTest::mouseClick(menuBar, Qt::LeftButton, {}, menuBar->actionGeometry(menu).center());
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
    }
    QCOMPARE(f.status(), QStringLiteral("先前的消息"));
}

void TestEditing::checksFail_data()
{
    QTest::addColumn<bool>("adding");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("declaration");
    QTest::addColumn<int>("library");
    QTest::addColumn<QString>("message");

    const int advapi = 0, user32 = 9;
    const QString tmpl = TForm1::declarationTemplate();
    QTest::newRow("empty name") << true << "" << tmpl << advapi << EmptyName;
    QTest::newRow("blank name") << true << "  \t " << tmpl << advapi << EmptyName;
    QTest::newRow("template unchanged") << true << "NewFunc" << tmpl << advapi << Mismatch;
    // The template holds the name "函数名" but none of the 13 libraries.
    QTest::newRow("template unchanged, its own name")
        << true << "函数名" << tmpl << advapi << Mismatch;
    QTest::newRow("library in another case")
        << true << "NewFunc"
        << "Declare Function NewFunc Lib \"User32\" ()" << user32 << Mismatch;
    QTest::newRow("name in another case")
        << true << "NewFunc"
        << "Declare Function newfunc Lib \"user32\" ()" << user32 << Mismatch;
    QTest::newRow("duplicate") << true << "Beep"
                               << "Declare Function Beep Lib \"user32\" ()" << user32 << Duplicate;
    QTest::newRow("duplicate with blanks, another case")
        << true << "  bEEP  "
        << "Declare Function bEEP Lib \"user32\" ()" << user32 << Duplicate;
    QTest::newRow("modify, declaration emptied") << false << "GetWindowText"
                                                 << "" << user32 << Mismatch;
    QTest::newRow("modify, no library chosen")
        << false << "GetWindowText"
        << "Declare Function GetWindowText Lib \"user32\" ()" << -1 << Mismatch;
}

void TestEditing::checksFail()
{
    QFETCH(bool, adding);
    QFETCH(QString, name);
    QFETCH(QString, declaration);
    QFETCH(int, library);
    QFETCH(QString, message);
    TestDatabase db(sample());
    FormDriver f(db.directory());
    f.showEntry("GetWindowText");
    if (adding) {
        f.click("Button7");
        f.type("Edit4", name);
    }
    f.child<QComboBox>("ComboBox4")->setCurrentIndex(library);
    if (declaration != f.child<QPlainTextEdit>("Memo1")->toPlainText())
        f.retype("Memo1", declaration);
    f.type("Memo3", QStringLiteral("\n  例子  "));
    setStatus(f, QStringLiteral("先前的消息"));
    const QStringList typed = detail(f);
    const QVariantHash stored = db.row("GetWindowText");

    BoxAnswerer boxes({QMessageBox::Ok});
    f.click(adding ? "Button7" : "Button8");
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().text, message);
    QCOMPARE(boxes.last().icon, QMessageBox::Information);
    QCOMPARE(boxes.last().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(modeOf(f), adding ? QStringLiteral("add") : QStringLiteral("browse"));
    QCOMPARE(detail(f), typed);
    QCOMPARE(f.status(), QStringLiteral("先前的消息"));
    QCOMPARE(db.count(), 5);
    QCOMPARE(db.row("GetWindowText"), stored);
}

void TestEditing::saveNewEntry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("library");
    QTest::addColumn<int>("category");
    QTest::addColumn<bool>("win95");
    QTest::addColumn<bool>("winnt");
    QTest::addColumn<QStringList>("index");

    QTest::newRow("95 only, in the middle")
        << "  CreateFile " << 4 << 9 << true << false
        << QStringList{"Arc", "Beep", "CreateFile", "GetWindowText", "OddLib", "OldStyle"};
    QTest::newRow("NT only, last category, first place")
        << "_lclose" << 12 << 14 << false << true
        << QStringList{"_lclose", "Arc", "Beep", "GetWindowText", "OddLib", "OldStyle"};
    QTest::newRow("both, at the end")
        << "WriteFile" << 4 << 0 << true << true
        << QStringList{"Arc", "Beep", "GetWindowText", "OddLib", "OldStyle", "WriteFile"};
}

void TestEditing::saveNewEntry()
{
    QFETCH(QString, name);
    QFETCH(int, library);
    QFETCH(int, category);
    QFETCH(bool, win95);
    QFETCH(bool, winnt);
    QFETCH(QStringList, index);
    TestDatabase db(sample());
    FormDriver f(db.directory());
    f.click("Button7");
    f.type("Edit4", name);
    auto *libraries = f.child<QComboBox>("ComboBox4");
    libraries->setCurrentIndex(library);
    f.child<QComboBox>("ComboBox1")->setCurrentIndex(category);
    f.child<QCheckBox>("CheckBox1")->setChecked(win95);
    f.child<QCheckBox>("CheckBox2")->setChecked(winnt);
    const QString trimmed = name.trimmed();
    // Blank lines and trailing blanks are stored as typed.
    const QString explain = QStringLiteral("\n第一行  \n\n第三行 ");
    const QString declaration = QStringLiteral("Declare Function %1 Lib \"%2\" ()  \n")
                                    .arg(trimmed, libraries->currentText());
    const QString notes = QStringLiteral("  hFile: 句柄\n\n");
    const QString example = QStringLiteral("\n\nCall %1()\n  ").arg(trimmed);
    f.type("Memo4", explain);
    f.retype("Memo1", declaration);
    f.type("Memo2", notes);
    f.type("Memo3", example);
    const QStringList typed = detail(f);
    QCOMPARE(typed.mid(5), (QStringList{explain, declaration, notes, example}));

    BoxAnswerer boxes({QMessageBox::Ok});
    f.click("Button7");
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().text, ConfirmAdd);
    QCOMPARE(f.status(), QStringLiteral("当前函数已保存"));
    QCOMPARE(modeOf(f), QStringLiteral("browse"));
    // The detail area goes on showing what was typed.
    QCOMPARE(detail(f), typed);

    const QVariantHash row = db.row(trimmed);
    QVERIFY2(!row.isEmpty(), "the new entry was not stored");
    const auto crlf = [](QString text) {
        return text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    };
    QCOMPARE(row.value("name").toString(), trimmed);
    QCOMPARE(row.value("libsclass").toString(), libraries->currentText());
    QCOMPARE(row.value("class").toInt(), category);
    QCOMPARE(row.value("win95").toString(), win95 ? QStringLiteral("Yes") : QStringLiteral("No"));
    QCOMPARE(row.value("winnt").toString(), winnt ? QStringLiteral("Yes") : QStringLiteral("No"));
    QCOMPARE(row.value("explain").toString(), crlf(explain));
    QCOMPARE(row.value("declare").toString(), crlf(declaration));
    QCOMPARE(row.value("others").toString(), crlf(notes));
    QCOMPARE(row.value("recode").toString(), crlf(example));
    QCOMPARE(row.value("sign").toInt(), 0);
    QVERIFY(!row.value("sign").isNull());
    for (const char *column : {"returned", "parameter", "other"})
        QVERIFY2(row.value(column).isNull(), column);
    QCOMPARE(db.count(), 6);

    // The saved entry can be corrected at once: the same row is written.
    f.type("Memo3", QStringLiteral("改"));
    f.click("Button8");
    QCOMPARE(boxes.count(), 2);
    QCOMPARE(f.status(), QStringLiteral("当前函数已被修改"));
    QCOMPARE(db.count(), 6);
    QCOMPARE(db.row(trimmed).value("recode").toString(), crlf(example + QStringLiteral("改")));

    // Listed in its sorted place and found by its first letters.
    QCOMPARE(f.items("ListBox1"), index);
    auto *list = f.child<SortedListBox>("ListBox1");
    list->setItemIndex(-1);
    QTest::keyClicks(f.child("Edit1"), trimmed.left(2));
    QCOMPARE(list->itemIndex(), int(index.indexOf(trimmed)));

    // Shown again, the texts come back trimmed.
    f.click("Button1");
    QCOMPARE(f.child<QPlainTextEdit>("Memo4")->toPlainText(), QStringLiteral("第一行  \n\n第三行"));
    QCOMPARE(f.child<QPlainTextEdit>("Memo3")->toPlainText(),
             QStringLiteral("Call %1()\n  改").arg(trimmed));
}

void TestEditing::cancelNewEntry()
{
    TestDatabase db(sample());
    FormDriver f(db.directory());
    f.showEntry("Beep");
    typeNewEntry(f, QStringLiteral("NewFunc"));
    f.type("Memo2", QStringLiteral("参数"));
    f.type("Memo3", QStringLiteral("例子"));
    QStringList expected = detail(f);
    expected[0].clear();

    BoxAnswerer boxes;
    f.click("Button8");
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(modeOf(f), QStringLiteral("browse"));
    QCOMPARE(detail(f), expected);
    QCOMPARE(f.status(), QStringLiteral("处于添加函数状态"));
    QCOMPARE(db.count(), 5);
    QCOMPARE(f.items("ListBox1").size(), 5);

    // The name is gone, so a modification has nothing to check against.
    f.click("Button8");
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().text, EmptyName);
    QCOMPARE(db.count(), 5);
}

// A modification writes the table's columns and nothing else: not the name,
// not the bookmark, not the three older note columns.
void TestEditing::modifyWritesDetailColumns_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("shownNotes");
    QTest::addColumn<int>("storedCategory");

    // -2: the category list is left as the entry showed it (no selection).
    QTest::newRow("category beyond the list kept, notes typed") << -2 << "\n  新参数  \n"
                                                                << "新参数" << -1;
    QTest::newRow("category chosen, notes emptied") << 3 << ""
                                                    << "LonghWnd旧注释" << 3;
}

void TestEditing::modifyWritesDetailColumns()
{
    QFETCH(int, category);
    QFETCH(QString, notes);
    QFETCH(QString, shownNotes);
    QFETCH(int, storedCategory);
    TestDatabase db(sample());
    FormDriver f(db.directory());
    f.showEntry("OldStyle");
    // " USER32 " is shown as the list's "user32"; 20 is no category.
    QCOMPARE(f.child<QComboBox>("ComboBox4")->currentText(), QStringLiteral("user32"));
    QCOMPARE(f.child<QComboBox>("ComboBox1")->currentIndex(), -1);
    QCOMPARE(f.child<QPlainTextEdit>("Memo2")->toPlainText(), QStringLiteral("LonghWnd旧注释"));
    const QVariantHash before = db.row("OldStyle");

    if (category != -2)
        f.child<QComboBox>("ComboBox1")->setCurrentIndex(category);
    f.child<QCheckBox>("CheckBox2")->setChecked(false);
    f.type("Memo4", QStringLiteral("  \n补充 "));
    f.retype("Memo2", notes);
    f.type("Memo3", QStringLiteral("\n"));
    f.type("Memo1", QStringLiteral(" As Long"));

    BoxAnswerer boxes({QMessageBox::Ok});
    f.action("APIU1")->trigger();
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().text, ConfirmModify);
    QCOMPARE(boxes.last().buttons, QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(f.status(), QStringLiteral("当前函数已被修改"));

    QVariantHash expected = before;
    expected["libsclass"] = QStringLiteral("user32");
    expected["class"] = storedCategory;
    expected["win95"] = QStringLiteral("Yes");
    expected["winnt"] = QStringLiteral("No");
    expected["explain"] = QStringLiteral("说明 OldStyle  \r\n补充 ");
    expected["declare"] = QStringLiteral("Declare Function OldStyle Lib \"user32\" () As Long");
    expected["others"] = QString(notes).replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    expected["recode"] = QStringLiteral("例子 OldStyle\r\n");
    QVariantHash after = db.row("OldStyle");
    after["class"] = after.value("class").toInt();
    QCOMPARE(after, expected);
    QCOMPARE(db.count(), 5);

    // Shown again: trimmed texts, the notes from others or the older columns.
    f.showEntry("OldStyle");
    QCOMPARE(f.child<QPlainTextEdit>("Memo4")->toPlainText(),
             QStringLiteral("说明 OldStyle  \n补充"));
    QCOMPARE(f.child<QPlainTextEdit>("Memo2")->toPlainText(), shownNotes);
}

void TestEditing::modifyKeepsUntouchedCharacters_data()
{
    QTest::addColumn<QString>("stored");  // in each of the four memo columns
    QTest::addColumn<QString>("typed");   // at the end of the description
    QTest::addColumn<QString>("written"); // the description afterwards

    const QString mixed = QStringLiteral("x\u00A0y\rz\n\u2028\tw\u2029v\r\nu");
    QTest::newRow("no-break space") << "a\u00A0b"
                                    << ""
                                    << "a\u00A0b";
    QTest::newRow("lone CR") << "a\rb"
                             << ""
                             << "a\rb";
    QTest::newRow("lone LF") << "a\nb"
                             << ""
                             << "a\nb";
    QTest::newRow("CR LF") << "a\r\nb"
                           << ""
                           << "a\r\nb";
    QTest::newRow("line separator") << "a\u2028b"
                                    << ""
                                    << "a\u2028b";
    QTest::newRow("paragraph separator") << "a\u2029b"
                                         << ""
                                         << "a\u2029b";
    QTest::newRow("tabs inside") << "a\tb\t\tc"
                                 << ""
                                 << "a\tb\t\tc";
    QTest::newRow("blanks before a line end") << "a  \nb"
                                              << ""
                                              << "a  \nb";
    // What the display trims is written trimmed: the display's rule.
    QTest::newRow("trailing blanks and tabs") << "\ta b \r\n\t "
                                              << ""
                                              << "a b";
    QTest::newRow("all of them") << mixed << "" << mixed;
    // A new line typed is CR LF; the characters before it stay.
    QTest::newRow("typed after them") << mixed << "\n新 行" << mixed + "\r\n新 行";
}

// 修改 without an edit leaves every stored character as it was; an edit
// changes only what was typed.
void TestEditing::modifyKeepsUntouchedCharacters()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    const QString declaration = QStringLiteral("Declare Function Odd Lib \"user32\" ");
    TestDatabase db({TestDatabase::entry(QStringLiteral("Odd"), {{"explain", stored},
                                                                 {"declare", declaration + stored},
                                                                 {"others", stored},
                                                                 {"recode", stored}})});
    const QVariantHash before = db.row(QStringLiteral("Odd"));
    FormDriver f(db.directory());
    f.showEntry(QStringLiteral("Odd"));
    f.type("Memo4", typed);
    BoxAnswerer boxes({QMessageBox::Ok});
    f.click(QStringLiteral("Button8"));
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(f.status(), QStringLiteral("当前函数已被修改"));

    // Every other column as it was; the memos as shown, that is trimmed.
    QVariantHash expected = before;
    expected["explain"] = written;
    expected["declare"] = Text::trimmed(declaration + stored);
    expected["others"] = Text::trimmed(stored);
    expected["recode"] = Text::trimmed(stored);
    QCOMPARE(db.row(QStringLiteral("Odd")), expected);
}

// Half of a surrogate pair, pasted into the name and a memo, reaches every
// engine as U+FFFD; the character after it stays.
void TestEditing::loneSurrogateStored()
{
    TestDatabase db(sample());
    FormDriver f(db.directory());
    const QString name = QStringLiteral("Half") + QChar(0xD800) + QStringLiteral("x");
    const QString stored = QStringLiteral("Half\uFFFDx");
    f.click("Button7");
    f.child<QLineEdit>("Edit4")->setText(name);
    f.child<QPlainTextEdit>("Memo1")->setPlainText(
        QStringLiteral("Declare Function %1 Lib \"advapi32.dll\" ()").arg(name));
    f.child<QPlainTextEdit>("Memo4")->setPlainText(QChar(0xDC00) + QStringLiteral("说明"));
    BoxAnswerer boxes({QMessageBox::Ok});
    f.click("Button7");
    QCOMPARE(f.status(), QStringLiteral("当前函数已保存"));
    const QVariantHash row = db.row(stored);
    QCOMPARE(row.value("explain").toString(), QStringLiteral("\uFFFD说明"));
    QCOMPARE(row.value("declare").toString(),
             QStringLiteral("Declare Function %1 Lib \"advapi32.dll\" ()").arg(stored));
}

void TestEditing::modifyUnknownLibrary()
{
    TestDatabase db(sample());
    FormDriver f(db.directory());
    f.showEntry("OddLib");
    auto *libraries = f.child<QComboBox>("ComboBox4");
    QCOMPARE(libraries->currentIndex(), -1);
    const QVariantHash before = db.row("OddLib");

    BoxAnswerer boxes({QMessageBox::Ok});
    f.click("Button8");
    f.click("Button8");
    QCOMPARE(boxes.count(), 2);
    QCOMPARE(boxes.boxes().at(0).text, Mismatch);
    QCOMPARE(boxes.boxes().at(1).text, Mismatch);
    QCOMPARE(db.row("OddLib"), before);

    // Once a library is chosen that the declaration names, it goes through.
    libraries->setCurrentText(QStringLiteral("user32"));
    f.retype("Memo1", QStringLiteral("Declare Function OddLib Lib \"user32\" ()"));
    f.click("Button8");
    QCOMPARE(boxes.count(), 3);
    QCOMPARE(boxes.last().text, ConfirmModify);
    QCOMPARE(f.status(), QStringLiteral("当前函数已被修改"));
    QCOMPARE(db.row("OddLib").value("libsclass").toString(), QStringLiteral("user32"));
}

// The shown entry was deleted behind the window's back: nothing is written
// and no entry is created. Deleted before the lookup, the window finds no
// entry to modify; deleted while the user confirms, the store's write finds
// no row and says so.
void TestEditing::modifyVanishedEntry_data()
{
    QTest::addColumn<bool>("whileConfirming");
    QTest::newRow("before the lookup") << false;
    QTest::newRow("while confirming") << true;
}

void TestEditing::modifyVanishedEntry()
{
    QFETCH(bool, whileConfirming);
    TestDatabase db(sample());
    FormDriver f(db.directory());
    f.showEntry("Arc");
    const auto remove = [&db] { db.exec("DELETE FROM winfun WHERE name='Arc'"); };
    if (!whileConfirming)
        remove();
    f.type("Memo4", QStringLiteral("改"));
    setStatus(f, QStringLiteral("先前的消息"));

    BoxAnswerer boxes({QMessageBox::Ok});
    if (whileConfirming)
        boxes.whileNextBoxIsOpen(remove);
    f.click("Button8");
    if (whileConfirming) {
        QCOMPARE(boxes.count(), 2);
        QCOMPARE(boxes.boxes().at(0).text, ConfirmModify);
        QCOMPARE(boxes.last().icon, QMessageBox::Critical);
        QVERIFY2(boxes.last().text.contains(QStringLiteral("找不到要更新的记录")),
                 qPrintable(boxes.last().text));
        QCOMPARE(f.status(), QStringLiteral("先前的消息"));
    } else {
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(f.status(), QStringLiteral("当前函数不存在，未修改"));
    }
    QCOMPARE(db.count(), 4);
    QCOMPARE(db.count("name='Arc'"), 0);
    QCOMPARE(modeOf(f), QStringLiteral("browse"));
}

// The store refuses the write after the confirmation. The engine's message is
// shown; nothing is stored, and what was typed can be written again once the
// store takes it.
void TestEditing::storeFails_data()
{
    QTest::addColumn<bool>("adding");
    QTest::newRow("insert of a new entry") << true;
    QTest::newRow("post of a modification") << false;
}

void TestEditing::storeFails()
{
    QFETCH(bool, adding);
    TestDatabase db(sample());
    FormDriver f(db.directory());
    f.showEntry("Beep");
    if (adding)
        typeNewEntry(f, QStringLiteral("NewFunc"));
    else
        f.type("Memo4", QStringLiteral(" 改"));
    db.refuseWrites(adding ? TestDatabase::Write::NewEntry : TestDatabase::Write::Modification,
                    QStringLiteral("refused by the test"));
    const QString status = f.status();
    const QStringList typed = detail(f);
    const QStringList index = f.items("ListBox1");
    const QVariantHash stored = db.row("Beep");

    BoxAnswerer boxes({QMessageBox::Ok});
    f.click(adding ? "Button7" : "Button8");
    QCOMPARE(boxes.count(), 2);
    QCOMPARE(boxes.boxes().at(0).text, adding ? ConfirmAdd : ConfirmModify);
    QCOMPARE(boxes.last().title, QStringLiteral("Lumidex 中文帮助阅览器"));
    QCOMPARE(boxes.last().icon, QMessageBox::Critical);
    QVERIFY2(boxes.last().text.contains(QLatin1String("refused by the test")),
             qPrintable(boxes.last().text));
    QCOMPARE(f.status(), status);
    QCOMPARE(detail(f), typed);
    QCOMPARE(f.items("ListBox1"), index);
    QCOMPARE(db.count(), 5);
    QCOMPARE(db.row("Beep"), stored);
    // A failed save keeps add mode, so that the entry can be saved again.
    QCOMPARE(modeOf(f), adding ? QStringLiteral("add") : QStringLiteral("browse"));

    db.allowWrites();
    f.click(adding ? "Button7" : "Button8");
    QCOMPARE(boxes.count(), 3);
    QCOMPARE(f.status(),
             adding ? QStringLiteral("当前函数已保存") : QStringLiteral("当前函数已被修改"));
    QCOMPARE(modeOf(f), QStringLiteral("browse"));
    if (adding) {
        QCOMPARE(db.count(), 6);
        QCOMPARE(db.row("NewFunc").value("explain").toString(), QStringLiteral("新的说明"));
        QCOMPARE(f.items("ListBox1").count(QStringLiteral("NewFunc")), 1);
    } else {
        QCOMPARE(db.count(), 5);
        QCOMPARE(db.row("Beep").value("explain").toString(), QStringLiteral("说明 Beep 改"));
    }
}

LUMIDEX_TEST_MAIN(TestEditing)
#include "tst_editing.moc"
