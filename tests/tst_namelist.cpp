// The sorted list's order and its prefix search, which must examine the
// items from the second to the last and then the first.

#include "namelistmodel.h"

#include <QTest>

class TestNameList : public QObject
{
    Q_OBJECT

private slots:
    void order();
    void findPrefix_data();
    void findPrefix();
    void addAndRemoveKeepOrder();
};

void TestNameList::order()
{
    NameListModel model;
    model.setNames({"beta", "_under", "Alpha", "alpha", "ALPHA", "Zulu", "中文"});
    QStringList rows;
    for (int i = 0; i < model.count(); ++i)
        rows.append(model.name(i));
    // Letter case ignored (letters compare as small letters, so "_" comes
    // first, as in the database's own order), ties broken by the exact text.
    QCOMPARE(rows, (QStringList{"_under", "ALPHA", "Alpha", "alpha", "beta", "Zulu", "中文"}));
}

void TestNameList::findPrefix_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("row");

    const QStringList names = {"GetDC", "GetDesktopWindow", "GetWindow", "GetWindowText", "Sleep"};
    QTest::newRow("first and second match: second")
        << QStringList{"GetA", "GetB", "Set"} << "Get" << 1;
    QTest::newRow("only the first matches") << QStringList{"GetA", "Set", "Show"} << "Get" << 0;
    QTest::newRow("a later run") << names << "GetWindow" << 2;
    QTest::newRow("longer prefix") << names << "getwindowt" << 3;
    QTest::newRow("case ignored") << names << "SLEEP" << 4;
    QTest::newRow("no match") << names << "GetX" << -1;
    QTest::newRow("leading blank is part of the text") << names << " Get" << -1;
    QTest::newRow("empty text: second item") << names << "" << 1;
    QTest::newRow("list of one") << QStringList{"Only"} << "o" << 0;
    QTest::newRow("empty list") << QStringList{} << "a" << -1;
    QTest::newRow("run starting at the first item") << names << "GetD" << 1;
    QTest::newRow("past the end") << names << "Zz" << -1;
}

void TestNameList::findPrefix()
{
    QFETCH(QStringList, names);
    QFETCH(QString, prefix);
    QFETCH(int, row);
    NameListModel model;
    model.setNames(names);
    QCOMPARE(model.findPrefix(prefix), row);

    // The same answer as examining the items one by one in the list
    // control's order.
    int expected = -1;
    for (int k = 1; k <= model.count() && expected < 0; ++k) {
        const int i = k % model.count();
        if (model.name(i).startsWith(prefix, Qt::CaseInsensitive))
            expected = i;
    }
    QCOMPARE(model.findPrefix(prefix), expected);
}

void TestNameList::addAndRemoveKeepOrder()
{
    NameListModel model;
    model.setNames({"b", "d"});
    QCOMPARE(model.addName("C"), 1);
    QCOMPARE(model.addName("a"), 0);
    QCOMPARE(model.addName("e"), 4);
    model.removeName(2); // "C"
    QStringList rows;
    for (int i = 0; i < model.count(); ++i)
        rows.append(model.name(i));
    QCOMPARE(rows, (QStringList{"a", "b", "d", "e"}));
    QCOMPARE(model.findPrefix(u"d"), 2);
}

QTEST_GUILESS_MAIN(TestNameList)
#include "tst_namelist.moc"
