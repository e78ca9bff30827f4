// The sorted list's order and its prefix search, which must examine the
// items from the second to the last and then the first.

#include "namelistmodel.h"
#include "testnamelist.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

using Moves = QList<QPair<int, int>>;

namespace {
// The model's names, row by row.
QStringList listed(const NameListModel &model)
{
    QStringList names;
    for (int row = 0; row < model.count(); ++row)
        names.append(model.name(row));
    return names;
}
} // namespace

class TestNameList : public QObject
{
    Q_OBJECT

private slots:
    void order();
    void findPrefix_data();
    void findPrefix();
    void addAndRemoveKeepOrder();
    void resultListOrder();
    void nearlySorted_data();
    void nearlySorted();
    void manyAdded();
};

void TestNameList::order()
{
    NameListModel model;
    model.setNames(nameList({"beta", "_under", "Alpha", "alpha", "ALPHA", "Zulu", "中文"}));
    // Letter case ignored (letters compare as small letters, so "_" comes
    // first, as in the database's own order), ties broken by the exact text.
    QCOMPARE(listed(model),
             (QStringList{"_under", "ALPHA", "Alpha", "alpha", "beta", "Zulu", "中文"}));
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
    QTest::newRow("Kelvin sign folds to k") << QStringList{"Alpha", "\u212aey", "Zulu"} << "k" << 1;
    QTest::newRow("beyond ASCII") << QStringList{"Alpha", "Äb", "äc", "Zulu"} << "ä" << 2;
}

void TestNameList::findPrefix()
{
    QFETCH(QStringList, names);
    QFETCH(QString, prefix);
    QFETCH(int, row);
    NameListModel model;
    model.setNames(nameList(names));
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
    model.setNames(nameList({"b", "d"}));
    QCOMPARE(model.addName("C"), 1);
    QCOMPARE(model.addName("a"), 0);
    QCOMPARE(model.addName("e"), 4);
    model.removeName(2); // "C"
    QCOMPARE(listed(model), (QStringList{"a", "b", "d", "e"}));
    QCOMPARE(model.findPrefix(u"d"), 2);
}

// Names come in the engine's order and the list sorts them once,
// comparing the names' beginnings as packed keys first: the order must be
// exactly the list's comparison, also for long shared beginnings, letter
// case, NUL and characters beyond ASCII that fold to ASCII letters.
void TestNameList::resultListOrder()
{
    const QStringList parts = {"a",
                               "Ä",
                               "ä",
                               "Ω",
                               "ω",
                               "ſ",
                               "s",
                               "\ufffd",
                               "\ue000",
                               "A",
                               "b",
                               "_",
                               "z",
                               "Z",
                               "\u212a",
                               "k",
                               "K",
                               "é",
                               "中",
                               QString(QChar(0)),
                               "GetWindowTextLength",
                               "getwindow",
                               "𝄞"};
    QRandomGenerator random(5);
    QStringList names;
    for (int i = 0; i < 20000; ++i) {
        QString name;
        const int pieces = 1 + random.bounded(6);
        for (int p = 0; p < pieces; ++p)
            name += parts.at(random.bounded(int(parts.size())));
        names.append(name);
    }
    NameListModel model;
    model.setNames(nameList(names));
    // Qt's own comparison, without regard to case and then exact.
    QStringList expected = names;
    std::stable_sort(expected.begin(), expected.end(), [](const QString &a, const QString &b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a.compare(b, Qt::CaseSensitive) < 0;
    });
    QCOMPARE(listed(model), expected);
}

void TestNameList::nearlySorted_data()
{
    // Names in the list's order with a few out of place, as they come from
    // an index on name: moved from where to where.
    QTest::addColumn<Moves>("moves");
    QTest::newRow("in order") << Moves{};
    QTest::newRow("one too late") << Moves{{10, 900}};
    QTest::newRow("one too early") << Moves{{900, 10}};
    QTest::newRow("first to last") << Moves{{0, 999}};
    QTest::newRow("last to first") << Moves{{999, 0}};
    QTest::newRow("neighbours swapped") << Moves{{500, 501}};
    QTest::newRow("several") << Moves{{3, 700}, {800, 2}, {400, 401}, {0, 998}};
    Moves random;
    QRandomGenerator generator(7);
    for (int i = 0; i < 100; ++i)
        random.append({generator.bounded(1000), generator.bounded(1000)});
    QTest::newRow("a hundred at random") << random;
}

void TestNameList::nearlySorted()
{
    QFETCH(Moves, moves);
    // Of several lengths, the first one empty: a name moved within the
    // buffer must take its own bytes along, no more and no fewer.
    QStringList names = {QString()};
    for (int i = 1; i < 1000; ++i)
        names.append(QStringLiteral("Name%1").arg(i, 4, 10, QLatin1Char('0')) +
                     QString(i % 5, QLatin1Char('z')));
    QStringList shuffled = names;
    for (const auto &[from, to] : moves)
        shuffled.move(from, to);
    NameListModel model;
    model.setNames(nameList(shuffled));
    QCOMPARE(listed(model), names);
}

// Names added one by one to a long list, more than are kept beside the
// buffer: each goes to its sorted place and the prefix search finds it.
void TestNameList::manyAdded()
{
    QStringList names;
    for (int i = 0; i < 500; ++i)
        names.append(QStringLiteral("Base%1").arg(i));
    NameListModel model;
    model.setNames(nameList(names));
    QRandomGenerator random(3);
    for (int i = 0; i < 1500; ++i) {
        const QString name =
            QStringLiteral("%1Added%2").arg(QChar('A' + random.bounded(26))).arg(i);
        names.append(name);
        const int row = model.addName(name);
        QCOMPARE(model.name(row), name);
    }
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return NameListModel::compare(a, b) < 0; });
    QCOMPARE(listed(model), names);
    QCOMPARE(model.name(model.findPrefix(u"ZADDED")).left(6), QStringLiteral("ZAdded"));
}

QTEST_GUILESS_MAIN(TestNameList)
#include "tst_namelist.moc"
