// How the sorted list paints its rows: what it shows must not depend on
// what it painted before.

#include "sortedlistbox.h"
#include "testnamelist.h"

#include <QApplication>
#include <QImage>
#include <QTest>

#include <memory>

namespace {
// The rows as the list paints them now.
QImage shown(SortedListBox &list)
{
    QApplication::processEvents();
    return list.viewport()->grab().toImage();
}
} // namespace

class TestSortedListBox : public QObject
{
    Q_OBJECT

private slots:
    void paintsItsCurrentState();
    void oddNameStaysInItsRow_data();
    void oddNameStaysInItsRow();
};

// Each change is compared with a list that starts in the changed state: a
// row must not keep the text, font or highlight it was painted with before,
// and a name painted again, laid out from an earlier paint, must show as a
// name painted the first time.
void TestSortedListBox::paintsItsCurrentState()
{
    const NameList names = nameList({"_lopen", "Arc", "GetWindowTextW", "ÄCryptUpdateColor",
                                     "CryptReleaseResourceBrushPaletteExA", "窗口"});
    const NameList others = nameList({"Beep", "Arc", "GetWindowTextA", "lstrcmpiW"});
    QFont bold = QApplication::font();
    bold.setBold(true);
    // All in one window, none with the focus: the highlight's shade follows
    // whether the window is active and the list has the focus.
    QWidget window;
    window.resize(400, 300);
    window.show();
    const auto fresh = [&window](const NameList &items, const QFont &font, int selected) {
        auto list = std::make_unique<SortedListBox>(&window);
        list->setFocusPolicy(Qt::NoFocus);
        list->resize(160, 120);
        list->setFont(font);
        list->setItems(items);
        list->setItemIndex(selected);
        list->show();
        return list;
    };

    auto list = fresh(names, QApplication::font(), -1);
    const QImage plain = shown(*list);

    list->setFont(bold);
    const QImage inBold = shown(*list);
    QVERIFY(inBold != plain);
    QCOMPARE(inBold, shown(*fresh(names, bold, -1)));

    list->setItemIndex(2);
    QCOMPARE(shown(*list), shown(*fresh(names, bold, 2)));
    list->setItemIndex(-1);
    QCOMPARE(shown(*list), inBold);

    list->setItems(others);
    QCOMPARE(shown(*list), shown(*fresh(others, bold, -1)));
}

void TestSortedListBox::oddNameStaysInItsRow_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("line feed") << QStringLiteral("New\nLine");
    QTest::newRow("line separator") << QStringLiteral("New\u2028Line");
}

// A name with a line break, as imported data may hold, is drawn on its own
// row: the row below shows as it does below a plain name.
void TestSortedListBox::oddNameStaysInItsRow()
{
    QFETCH(QString, name);
    const auto secondRow = [](const QString &first) {
        SortedListBox list;
        list.resize(160, 120);
        list.setItems(nameList({first, QStringLiteral("zz")}));
        list.show();
        return shown(list).copy(list.visualRect(list.model()->index(1, 0)));
    };
    QCOMPARE(secondRow(name), secondRow(QStringLiteral("Arc")));
}

QTEST_MAIN(TestSortedListBox)
#include "tst_sortedlistbox.moc"
