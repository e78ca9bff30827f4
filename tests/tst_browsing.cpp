// Browsing on the real main window: the detail view, the index with its
// type-ahead, the search page and the bookmarks.

#include "boxanswerer.h"
#include "formdriver.h"
#include "sortedlistbox.h"
#include "testdatabase.h"
#include "testmain.h"
#include "tform1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>

class TestBrowsing : public QObject
{
    Q_OBJECT

private slots:
    void detailView_data();
    void detailView();
    void showMissingEntry();
    void showFailsPartWay();
    void typeAhead_data();
    void typeAhead();
    void indexShowNeedsSelection();
    void listKeysAndClicks();
    void listShowsSelection();
    void search();
    void searchByEnter();
    void searchWithFiltersUnselected();
    void searchFailureKeepsList();
    void bookmarks();
    void bookmarkAfterSearchAndRestart();
    void bookmarkFailureKeepsList();

private:
    static void setStatus(FormDriver &f, const QString &text)
    {
        f.child("StatusBar1")->findChild<QLabel *>("Panel1")->setText(text);
    }
};

void TestBrowsing::detailView_data()
{
    QTest::addColumn<QVariantHash>("columns");
    QTest::addColumn<int>("library");
    QTest::addColumn<int>("category");
    QTest::addColumn<bool>("win95");
    QTest::addColumn<bool>("winnt");
    QTest::addColumn<QString>("notes");

    const QVariant null;
    QTest::newRow("kernel32 in capitals with blanks")
        << QVariantHash{{"libsclass", "  KERNEL32 "}} << 4 << 1 << true << true << "参数 E";
    QTest::newRow("kernel32 with .dll")
        << QVariantHash{{"libsclass", "kernel32.dll"}} << -1 << 1 << true << true << "参数 E";
    QTest::newRow("empty library")
        << QVariantHash{{"libsclass", ""}} << -1 << 1 << true << true << "参数 E";
    QTest::newRow("category 14") << QVariantHash{{"class", 14}} << 9 << 14 << true << true
                                 << "参数 E";
    QTest::newRow("category 15") << QVariantHash{{"class", 15}} << 9 << -1 << true << true
                                 << "参数 E";
    QTest::newRow("category -1") << QVariantHash{{"class", -1}} << 9 << -1 << true << true
                                 << "参数 E";
    QTest::newRow("yes in small letters")
        << QVariantHash{{"win95", "yes"}, {"winnt", "YES"}} << 9 << 1 << false << false << "参数 E";
    QTest::newRow("Yes with a blank")
        << QVariantHash{{"win95", "Yes "}, {"winnt", ""}} << 9 << 1 << false << false << "参数 E";
    QTest::newRow("older notes, blank others") << QVariantHash{{"others", " \r\n \t"},
                                                               {"returned", " A "},
                                                               {"parameter", "\r\nB\r\n"},
                                                               {"other", "  C"}}
                                               << 9 << 1 << true << true << "ABC";
    QTest::newRow("older notes, null others")
        << QVariantHash{{"others", null}, {"returned", null}, {"parameter", "P"}, {"other", null}}
        << 9 << 1 << true << true << "P";
    QTest::newRow("others hides older notes")
        << QVariantHash{{"others", "新"}, {"returned", "A"}, {"other", "C"}} << 9 << 1 << true
        << true << "新";
    QTest::newRow("all notes empty")
        << QVariantHash{{"others", ""}, {"returned", ""}} << 9 << 1 << true << true << "";
    QTest::newRow("lines kept, blank lines at the ends trimmed")
        << QVariantHash{{"others", "\r\n\r\n第一行\r\n\r\n第三行  \r\n\r\n"}} << 9 << 1 << true
        << true << "第一行\n\n第三行";
}

void TestBrowsing::detailView()
{
    QFETCH(QVariantHash, columns);
    QFETCH(int, library);
    QFETCH(int, category);
    QFETCH(bool, win95);
    QFETCH(bool, winnt);
    QFETCH(QString, notes);
    columns.insert("others", columns.value("others", "参数 E"));
    TestDatabase db(
        {TestDatabase::entry("E", columns),
         TestDatabase::entry(
             "Other", {{"libsclass", "gdi32"}, {"class", 4}, {"win95", "No"}, {"winnt", "No"}})});
    FormDriver f(db.directory());
    // Show another entry first, so that nothing passes by chance.
    f.showEntry("Other");
    setStatus(f, "先前的消息");
    f.showEntry("E");
    QCOMPARE(f.status(), QString());
    QCOMPARE(f.child<QLineEdit>("Edit4")->text(), QStringLiteral("E"));
    QCOMPARE(f.child<QComboBox>("ComboBox4")->currentIndex(), library);
    QCOMPARE(f.child<QComboBox>("ComboBox1")->currentIndex(), category);
    QCOMPARE(f.child<QCheckBox>("CheckBox1")->isChecked(), win95);
    QCOMPARE(f.child<QCheckBox>("CheckBox2")->isChecked(), winnt);
    QCOMPARE(f.child<QPlainTextEdit>("Memo2")->toPlainText(), notes);
    QCOMPARE(f.child<QPlainTextEdit>("Memo4")->toPlainText(), QStringLiteral("说明 E"));
    QCOMPARE(f.child<QPlainTextEdit>("Memo1")->toPlainText(),
             QStringLiteral("Declare Function E Lib \"user32\" () As Long"));
    QCOMPARE(f.child<QPlainTextEdit>("Memo3")->toPlainText(), QStringLiteral("例子 E"));
}

void TestBrowsing::showMissingEntry()
{
    TestDatabase db({TestDatabase::entry("Gone"), TestDatabase::entry("Here")});
    FormDriver f(db.directory());
    f.showEntry("Here");
    db.exec("DELETE FROM winfun WHERE name='Gone'");
    f.showEntry("Gone");
    QCOMPARE(f.child<QLineEdit>("Edit4")->text(), QStringLiteral("Gone"));
    QCOMPARE(f.child<QComboBox>("ComboBox4")->currentIndex(), -1);
    QCOMPARE(f.child<QComboBox>("ComboBox1")->currentText(), QStringLiteral("未分类"));
    QVERIFY(!f.child<QCheckBox>("CheckBox1")->isChecked());
    QVERIFY(!f.child<QCheckBox>("CheckBox2")->isChecked());
    for (const char *memo : {"Memo1", "Memo2", "Memo3", "Memo4"})
        QCOMPARE(f.child<QPlainTextEdit>(memo)->toPlainText(), QString());
}

void TestBrowsing::showFailsPartWay()
{
    TestDatabase db({TestDatabase::entry("First"), TestDatabase::entry("Second")});
    FormDriver f(db.directory());
    f.showEntry("First");
    // A damaged table: the example column has gone.
    db.exec("ALTER TABLE winfun DROP COLUMN recode");
    BoxAnswerer boxes;
    f.showEntry("Second");
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(boxes.last().text.contains("recode"), qPrintable(boxes.last().text));
    QCOMPARE(f.status(), QString());
    QCOMPARE(f.child<QLineEdit>("Edit4")->text(), QStringLiteral("Second"));
    // Written before the failing column: the new entry; after it: the old.
    QCOMPARE(f.child<QPlainTextEdit>("Memo2")->toPlainText(), QStringLiteral("参数 Second"));
    QCOMPARE(f.child<QPlainTextEdit>("Memo3")->toPlainText(), QStringLiteral("例子 First"));

    // The store itself failing leaves every field as it was.
    db.exec("ALTER TABLE winfun RENAME TO elsewhere");
    f.showEntry("First");
    QCOMPARE(boxes.count(), 2);
    QCOMPARE(f.child<QLineEdit>("Edit4")->text(), QStringLiteral("First"));
    QCOMPARE(f.child<QPlainTextEdit>("Memo2")->toPlainText(), QStringLiteral("参数 Second"));
}

void TestBrowsing::typeAhead_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("steps"); // typed text, or "<" for one backspace
    QTest::addColumn<QStringList>("selected");

    const QStringList names = {"GetA", "GetB", "GetWindow", "GetWindowText", "SetWindowText"};
    QTest::newRow("first and second match: the second")
        << names << QStringList{"G"} << QStringList{"GetB"};
    QTest::newRow("further letters narrow") << names << QStringList{"G", "etW", "indowT"}
                                            << QStringList{"GetB", "GetWindow", "GetWindowText"};
    QTest::newRow("a letter nothing continues keeps the match")
        << names << QStringList{"GetWindowT", "x"} << QStringList{"GetWindowText", "GetWindowText"};
    QTest::newRow("deleting letters moves up")
        << names << QStringList{"GetWindowT", "<", "<", "<", "<", "<", "<", "<"}
        << QStringList{"GetWindowText", "GetWindow", "GetWindow", "GetWindow",
                       "GetWindow",     "GetWindow", "GetWindow", "GetB"};
    QTest::newRow("letter case ignored")
        << names << QStringList{"sETw"} << QStringList{"SetWindowText"};
    QTest::newRow("leading blank matches nothing") << names << QStringList{" G"} << QStringList{""};
    QTest::newRow("only the first matches")
        << QStringList{"Alpha", "Beta", "Gamma"} << QStringList{"a"} << QStringList{"Alpha"};
    QTest::newRow("list of one") << QStringList{"Only"} << QStringList{"o"} << QStringList{"Only"};
}

void TestBrowsing::typeAhead()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, selected);
    QList<QVariantHash> entries;
    for (const QString &name : names)
        entries.append(TestDatabase::entry(name));
    TestDatabase db(entries);
    FormDriver f(db.directory());
    auto *edit = f.child<QLineEdit>("Edit1");
    auto *list = f.child<SortedListBox>("ListBox1");
    QCOMPARE(QApplication::focusWidget(), edit);
    for (qsizetype i = 0; i < steps.size(); ++i) {
        if (steps[i] == "<")
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(edit, steps[i]);
        const int row = list->itemIndex();
        QCOMPARE(row < 0 ? QString() : list->item(row), selected[i]);
    }
    // Typing only selects; it never shows an entry, and neither does Enter.
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(f.child<QLineEdit>("Edit4")->text(), QString());
}

void TestBrowsing::indexShowNeedsSelection()
{
    TestDatabase db({TestDatabase::entry("Alpha")});
    FormDriver f(db.directory());
    setStatus(f, "先前的消息");
    f.click("Button1");
    QTest::mouseDClick(f.child<SortedListBox>("ListBox1")->viewport(), Qt::LeftButton, {},
                       QPoint(100, 300));
    QCOMPARE(f.child<QLineEdit>("Edit4")->text(), QString());
    QCOMPARE(f.status(), QStringLiteral("先前的消息"));

    // A double-click on the item shows it.
    auto *list = f.child<SortedListBox>("ListBox1");
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                       list->visualRect(list->model()->index(0, 0)).center());
    QCOMPARE(f.child<QLineEdit>("Edit4")->text(), QStringLiteral("Alpha"));
}

namespace {
// Name000 to Name199: more than the list shows at once.
QList<QVariantHash> numberedNames()
{
    QList<QVariantHash> entries;
    for (int i = 0; i < 200; ++i)
        entries.append(
            TestDatabase::entry(QStringLiteral("Name%1").arg(i, 3, 10, QLatin1Char('0'))));
    return entries;
}
} // namespace

void TestBrowsing::listKeysAndClicks()
{
    TestDatabase db(numberedNames());
    FormDriver f(db.directory());
    auto *list = f.child<SortedListBox>("ListBox1");
    const auto selected = [list] {
        return list->itemIndex() < 0 ? QString() : list->item(list->itemIndex());
    };

    // A click selects the row under the mouse.
    const QModelIndex third = list->model()->index(2, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(third).center());
    QCOMPARE(selected(), QStringLiteral("Name002"));
    QCOMPARE(QApplication::focusWidget(), list);

    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(selected(), QStringLiteral("Name003"));
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(selected(), QStringLiteral("Name001"));
    QTest::keyClick(list, Qt::Key_End);
    QCOMPARE(selected(), QStringLiteral("Name199"));
    // The selected row is scrolled into view.
    QVERIFY(list->viewport()->rect().contains(list->visualRect(list->model()->index(199, 0))));
    QTest::keyClick(list, Qt::Key_PageUp);
    QVERIFY(list->itemIndex() < 199 && list->itemIndex() > 150);
    QTest::keyClick(list, Qt::Key_Home);
    QCOMPARE(selected(), QStringLiteral("Name000"));

    // Type-ahead far down the list scrolls to the match.
    f.child("Edit1")->setFocus();
    QTest::keyClicks(f.child("Edit1"), "name150");
    QCOMPARE(selected(), QStringLiteral("Name150"));
    QVERIFY(list->viewport()->rect().contains(list->visualRect(list->model()->index(150, 0))));
}

void TestBrowsing::listShowsSelection()
{
    TestDatabase db(numberedNames());
    FormDriver f(db.directory());
    auto *list = f.child<SortedListBox>("ListBox1");
    // Whether the window on the screen shows the row highlighted, right of
    // its text: what was painted, not what a fresh rendering would give. The
    // style shades the highlight a little; nearer to it than to the base.
    const auto highlighted = [list](int row) {
        QApplication::processEvents();
        QWidget *window = list->window();
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        const QPoint spot =
            list->viewport()->mapTo(window, QPoint(rect.right() - 8, rect.center().y()));
        const QColor shown =
            window->screen()->grabWindow(window->winId()).toImage().pixelColor(spot);
        const auto distance = [shown](const QColor &c) {
            return std::abs(shown.red() - c.red()) + std::abs(shown.green() - c.green()) +
                   std::abs(shown.blue() - c.blue());
        };
        return distance(list->palette().color(QPalette::Highlight)) <
               distance(list->palette().color(QPalette::Base));
    };

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(2, 0)).center());
    QVERIFY(highlighted(2));
    // A move within the shown rows repaints the row left and the row reached.
    QTest::keyClick(list, Qt::Key_Down);
    QVERIFY(!highlighted(2));
    QVERIFY(highlighted(3));
    // A control-click takes the selection off the row, which stays current:
    // only the repaint of the selection shows it.
    const QPoint third = list->visualRect(list->model()->index(3, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, third);
    QCOMPARE(list->itemIndex(), -1);
    QVERIFY(!highlighted(3));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, third);
    QVERIFY(highlighted(3));

    // Down from the last row shown scrolls by one row: the rows shown move
    // up, the row left is repainted in its new place.
    const int lastShown = list->indexAt(QPoint(0, list->viewport()->height() - 1)).row();
    QVERIFY(lastShown > 3);
    for (int row = 3; row < lastShown + 1; ++row)
        QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->itemIndex(), lastShown + 1);
    QVERIFY(highlighted(lastShown + 1));
    QVERIFY(!highlighted(lastShown));
    QVERIFY(!highlighted(3));

    // Type-ahead far down the list: the rows reached are painted anew.
    f.child("Edit1")->setFocus();
    QTest::keyClicks(f.child("Edit1"), "name150");
    QCOMPARE(list->itemIndex(), 150);
    QVERIFY(!highlighted(149));
    QVERIFY(!highlighted(151));
    QVERIFY(highlighted(150));
}

void TestBrowsing::search()
{
    TestDatabase db({TestDatabase::entry("GetWindowText"),
                     TestDatabase::entry("GetTickCount", {{"libsclass", "kernel32"}, {"class", 2}}),
                     TestDatabase::entry("Unfiled", {{"class", -1}}),
                     TestDatabase::entry("Zero", {{"class", 0}})});
    FormDriver f(db.directory());
    f.key(Qt::Key_S, Qt::ControlModifier);
    auto *results = f.child<SortedListBox>("ListBox2");
    auto *show = f.child<QPushButton>("Button2");
    auto *keyword = f.child<QLineEdit>("Edit2");

    // Blanks around the keyword go; an empty keyword finds everything.
    QTest::keyClicks(keyword, "  get ");
    f.click("Button3");
    QCOMPARE(f.status(), QStringLiteral("搜索完毕"));
    QCOMPARE(results->count(), 2);
    QCOMPARE(results->item(0), QStringLiteral("GetTickCount"));
    QCOMPARE(results->itemIndex(), -1);
    QVERIFY(show->isEnabled());
    setStatus(f, "先前的消息");
    f.click("Button2"); // nothing selected: nothing shown
    QCOMPARE(f.child<QLineEdit>("Edit4")->text(), QString());
    QCOMPARE(f.status(), QStringLiteral("先前的消息"));

    keyword->clear();
    f.click("Button3");
    QCOMPARE(results->count(), 4);

    // The filters: library, and category position p meaning number p - 1.
    f.child<QComboBox>("ComboBox3")->setCurrentIndex(5); // kernel32
    f.click("Button3");
    QCOMPARE(results->count(), 1);
    f.child<QComboBox>("ComboBox3")->setCurrentIndex(0);
    f.child<QComboBox>("ComboBox2")->setCurrentIndex(1); // 未分类: number 0
    f.click("Button3");
    QCOMPARE(results->count(), 1);
    QCOMPARE(results->item(0), QStringLiteral("Zero"));

    // Showing a result clears the status line.
    results->setItemIndex(0);
    f.click("Button2");
    QCOMPARE(f.child<QLineEdit>("Edit4")->text(), QStringLiteral("Zero"));
    QCOMPARE(f.status(), QString());

    // Nothing found: the list empties and the show button is disabled.
    QTest::keyClicks(keyword, "nothing like this");
    f.click("Button3");
    QCOMPARE(results->count(), 0);
    QVERIFY(!show->isEnabled());
    QCOMPARE(f.status(), QStringLiteral("搜索完毕"));
}

void TestBrowsing::searchByEnter()
{
    TestDatabase db({TestDatabase::entry("Alpha"), TestDatabase::entry("Beta")});
    FormDriver f(db.directory());
    f.child<QTabWidget>("PageControl1")->setCurrentIndex(1);
    auto *keyword = f.child<QLineEdit>("Edit2");
    auto *results = f.child<SortedListBox>("ListBox2");
    keyword->setFocus();
    QTest::keyClicks(keyword, "alp");
    for (auto modifiers : {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier}) {
        results->clear();
        setStatus(f, "先前的消息");
        QTest::keyClick(keyword, Qt::Key_Return, modifiers);
        QCOMPARE(results->count(), 1);
        QCOMPARE(f.status(), QStringLiteral("先前的消息"));
    }
    results->clear();
    QTest::keyClick(keyword, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(results->count(), 1);
    // Other keys only type.
    QTest::keyClick(keyword, Qt::Key_Tab);
    QCOMPARE(keyword->text(), QStringLiteral("alp"));
}

// Start-up stopped before it reset the filters: a filter with no selection
// is a filter that matches nothing, not the absence of one.
void TestBrowsing::searchWithFiltersUnselected()
{
    TestDatabase db({TestDatabase::entry("Alpha", {{"class", 0}}), TestDatabase::entry("Beta")});
    db.exec("ALTER TABLE winfun RENAME TO elsewhere");
    BoxAnswerer boxes;
    FormDriver f(db.directory());
    QCOMPARE(boxes.count(), 1);
    db.exec("ALTER TABLE elsewhere RENAME TO winfun");

    auto *libraries = f.child<QComboBox>("ComboBox3");
    auto *categories = f.child<QComboBox>("ComboBox2");
    auto *results = f.child<SortedListBox>("ListBox2");
    QCOMPARE(libraries->currentIndex(), -1);
    QCOMPARE(categories->currentIndex(), -1);
    f.child<QTabWidget>("PageControl1")->setCurrentIndex(1);
    f.click("Button3");
    QCOMPARE(f.status(), QStringLiteral("搜索完毕"));
    QCOMPARE(results->count(), 0);

    // Each filter alone left unselected still finds nothing.
    libraries->setCurrentIndex(0);
    f.click("Button3");
    QCOMPARE(results->count(), 0);
    libraries->setCurrentIndex(-1);
    categories->setCurrentIndex(0);
    f.click("Button3");
    QCOMPARE(results->count(), 0);
    libraries->setCurrentIndex(0);
    f.click("Button3");
    QCOMPARE(results->count(), 2);
    QCOMPARE(boxes.count(), 1);
}

void TestBrowsing::searchFailureKeepsList()
{
    TestDatabase db({TestDatabase::entry("Alpha"), TestDatabase::entry("Beta")});
    FormDriver f(db.directory());
    f.child<QTabWidget>("PageControl1")->setCurrentIndex(1);
    f.click("Button3");
    auto *results = f.child<SortedListBox>("ListBox2");
    results->setItemIndex(1);
    setStatus(f, "先前的消息");

    db.exec("ALTER TABLE winfun RENAME TO elsewhere");
    BoxAnswerer boxes;
    f.click("Button3");
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(results->count(), 2);
    QCOMPARE(results->itemIndex(), 1);
    QVERIFY(f.child<QPushButton>("Button2")->isEnabled());
    QCOMPARE(f.status(), QStringLiteral("先前的消息"));
}

void TestBrowsing::bookmarks()
{
    TestDatabase db({TestDatabase::entry("Alpha"), TestDatabase::entry("Beta")});
    FormDriver f(db.directory());
    auto *marks = f.child<SortedListBox>("ListBox3");
    auto *show = f.child<QPushButton>("Button5");
    QVERIFY(!show->isEnabled());

    // Nothing shown yet: adding does nothing.
    f.child<QTabWidget>("PageControl1")->setCurrentIndex(2);
    f.click("Button6");
    QCOMPARE(marks->count(), 0);
    QCOMPARE(f.status(), QString());

    f.showEntry("Beta");
    f.child<QTabWidget>("PageControl1")->setCurrentIndex(2);
    f.click("Button6");
    QCOMPARE(marks->count(), 1);
    QVERIFY(show->isEnabled());
    QCOMPARE(f.status(), QStringLiteral("当前书签已添加"));
    QCOMPARE(db.row("Beta").value("sign").toInt(), 1);

    // A second press does nothing.
    setStatus(f, "先前的消息");
    f.click("Button6");
    QCOMPARE(marks->count(), 1);
    QCOMPARE(f.status(), QStringLiteral("先前的消息"));

    // Remove, then add again without showing the entry anew.
    marks->setItemIndex(0);
    f.click("Button4");
    QCOMPARE(marks->count(), 0);
    QCOMPARE(f.status(), QStringLiteral("当前书签已删除"));
    QCOMPARE(db.row("Beta").value("sign").toInt(), 0);
    QVERIFY(show->isEnabled()); // removing never disables it
    f.click("Button5");         // nothing selected: nothing happens
    QCOMPARE(f.status(), QStringLiteral("当前书签已删除"));
    f.click("Button6");
    QCOMPARE(marks->count(), 1);
    QCOMPARE(db.row("Beta").value("sign").toInt(), 1);

    // Showing a bookmark.
    f.showEntry("Alpha");
    f.child<QTabWidget>("PageControl1")->setCurrentIndex(2);
    marks->setItemIndex(0);
    f.click("Button5");
    QCOMPARE(f.child<QLineEdit>("Edit4")->text(), QStringLiteral("Beta"));

    // A bookmark whose entry has gone is still removed and reported.
    db.exec("DELETE FROM winfun WHERE name='Beta'");
    marks->setItemIndex(0);
    f.click("Button4");
    QCOMPARE(marks->count(), 0);
    QCOMPARE(f.status(), QStringLiteral("当前书签已删除"));
}

void TestBrowsing::bookmarkAfterSearchAndRestart()
{
    TestDatabase db({TestDatabase::entry("Alpha"), TestDatabase::entry("Beta", {{"sign", true}}),
                     TestDatabase::entry("Gamma")});
    {
        FormDriver f(db.directory());
        f.showEntry("Gamma");
        // A search ends the store's current entry; the shown entry is
        // still the one bookmarked.
        f.child<QTabWidget>("PageControl1")->setCurrentIndex(1);
        f.click("Button3");
        f.child<QTabWidget>("PageControl1")->setCurrentIndex(2);
        f.click("Button6");
        auto *marks = f.child<SortedListBox>("ListBox3");
        QCOMPARE(marks->count(), 2);
        QCOMPARE(marks->item(1), QStringLiteral("Gamma"));
        marks->setItemIndex(0); // Beta
        f.click("Button4");
    }
    FormDriver again(db.directory());
    auto *marks = again.child<SortedListBox>("ListBox3");
    QCOMPARE(marks->count(), 1);
    QCOMPARE(marks->item(0), QStringLiteral("Gamma"));
    QCOMPARE(db.count("sign"), 1);
}

void TestBrowsing::bookmarkFailureKeepsList()
{
    TestDatabase db({TestDatabase::entry("Alpha"), TestDatabase::entry("Beta", {{"sign", true}})});
    FormDriver f(db.directory());
    db.refuseWrites(TestDatabase::Write::Bookmark, "refused");
    f.showEntry("Alpha");
    setStatus(f, "先前的消息");
    f.child<QTabWidget>("PageControl1")->setCurrentIndex(2);
    BoxAnswerer boxes;
    f.click("Button6");
    QCOMPARE(boxes.count(), 1);
    QVERIFY(boxes.last().text.contains("refused"));
    auto *marks = f.child<SortedListBox>("ListBox3");
    QCOMPARE(marks->count(), 1);
    marks->setItemIndex(0);
    f.click("Button4");
    QCOMPARE(boxes.count(), 2);
    QCOMPARE(marks->count(), 1);
    QCOMPARE(f.status(), QStringLiteral("先前的消息"));
    QCOMPARE(db.count("sign"), 1);
}

LUMIDEX_TEST_MAIN(TestBrowsing)
#include "tst_browsing.moc"
