// SearchNames narrows the rows through the search index; its result must be
// exactly that of the plain LIKE statement, for any keyword and filter, on
// files with and without the index, and after entries are written.

#include "connectionhandle.h"
#include "functionstore.h"
#include "keywordsearch.h"
#include "sqliteengine.h"
#include "testdatabase.h"
#include "text.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

namespace {

// Characters chosen to make trouble: letter case (ASCII folds in LIKE,
// non-ASCII does not, the index folds both), the wildcards, quotes, FTS
// query syntax, Chinese (three bytes each), a character outside the BMP.
const QStringList Pieces = {
    "a",
    "b",
    "c",
    "A",
    "B",
    "C",
    "é",
    "É",
    "中",
    "文",
    "字",
    "'",
    "\"",
    "%",
    "_",
    "-",
    "*",
    " ",
    "AND",
    "OR",
    "NEAR",
    "NOT",
    "𝄞",
    "ab",
    "abc",
    "中文字",
    ":",
    "(",
    ")",
    "^",
    "+",
    "ß",
    "ẞ",
    "K",
    "\u212a",
    "k",
    QStringLiteral("\ufeff"),
    "\ufffd",
};
const QStringList Libraries = {"user32", "kernel32", "gdi32"};

QString randomText(QRandomGenerator &random, int pieces)
{
    QString text;
    for (int i = 0; i < pieces; ++i)
        text += Pieces.at(random.bounded(int(Pieces.size())));
    return text;
}

struct Filters
{
    std::optional<QString> library;
    std::optional<int> category;
};

QStringList sorted(QStringList names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// Whether the file holds the index the search may use, asked as the engine
// asks it.
bool hasSearchIndex(const TestDatabase &db)
{
    ConnectionHandle handle(QStringLiteral("probe"));
    SqliteEngine(db.path()).open(handle);
    return SqliteEngine::hasSearchIndex(handle.database());
}

} // namespace

class TestSearchIndex : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void indexQuery_data();
    void indexQuery();
    void sameAsPlainStatement();
    void fileWithoutIndex();
    void indexFollowsWrites();
    void indexIsConsulted();

private:
    // The search as the plain statement finds it, on the test's own
    // connection: the reference for every comparison.
    QStringList plain(TestDatabase &db, const QString &keyword, const Filters &filters);
    QStringList searched(FunctionStore &store, const QString &keyword, const Filters &filters);
    void compareMany(TestDatabase &db, FunctionStore &store, int keywords);

    std::unique_ptr<TestDatabase> m_db;
    QStringList m_texts; // texts of the fixture, for keywords that occur
};

void TestSearchIndex::initTestCase()
{
    QRandomGenerator random(4711);
    QList<QVariantHash> entries;
    for (int i = 0; i < 2000; ++i) {
        const QString name = QStringLiteral("n%1%2").arg(i).arg(randomText(random, 2));
        QVariantHash values = {
            {"libsclass", Libraries.at(random.bounded(int(Libraries.size())))},
            {"class", int(random.bounded(3))},
            {"explain", randomText(random, 6 + random.bounded(10))},
            {"declare", QStringLiteral("only in the declaration ") + randomText(random, 4)},
            {"recode", QStringLiteral("only in the example ") + randomText(random, 4)},
        };
        // Some entries keep their notes in the old column, some have none.
        if (random.bounded(4) == 0)
            values.insert("other", randomText(random, 8));
        else if (random.bounded(3) != 0)
            values.insert("others", randomText(random, 8));
        else
            values.insert("others", QVariant());
        entries.append(TestDatabase::entry(name, values));
        m_texts.append(values.value("explain").toString());
        m_texts.append(name);
    }
    m_db = std::make_unique<TestDatabase>(entries);
}

void TestSearchIndex::indexQuery_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("query");
    QTest::newRow("short runs only") << "ab%cd_ef"
                                     << "";
    QTest::newRow("two Chinese characters") << "中文"
                                            << "";
    QTest::newRow("three Chinese characters") << "中文字"
                                              << "\"中文字\"";
    QTest::newRow("trigrams of a run") << "abcd"
                                       << "\"abc\" AND \"bcd\"";
    QTest::newRow("runs between wildcards") << "Get%Text_x"
                                            << "\"Get\" AND \"Tex\" AND \"ext\"";
    QTest::newRow("quote doubled") << "a\"b"
                                   << "\"a\"\"b\"";
    QTest::newRow("query syntax is text") << "AND"
                                          << "\"AND\"";
    QTest::newRow("outside the BMP counts once") << "a𝄞b"
                                                 << "\"a𝄞b\"";
    QTest::newRow("lone surrogate") << QString(QChar(0xd800)) + "abc"
                                    << "";
    QTest::newRow("NUL") << QString("abc") + QChar(0) + "def"
                         << "";
    QTest::newRow("repeated trigram once") << "aaaa"
                                           << "\"aaa\"";
    QTest::newRow("byte order mark kept")
        << QStringLiteral("\ufeffab") << QStringLiteral("\"\ufeffab\"");
}

void TestSearchIndex::indexQuery()
{
    QFETCH(QString, keyword);
    QFETCH(QString, query);
    QCOMPARE(KeywordSearch::indexQuery(KeywordSearch::indexTerms(keyword)), query);
}

QStringList TestSearchIndex::plain(TestDatabase &db, const QString &keyword, const Filters &filters)
{
    QStringList conditions;
    QVariantHash bindings;
    if (!keyword.isEmpty()) {
        conditions.append(
            "(name LIKE :p OR \"explain\" LIKE :p OR other LIKE :p OR others LIKE :p)");
        // The store looks for the characters of the keyword, a lone
        // surrogate (half a pair cut off above) as U+FFFD.
        bindings.insert(":p", QString('%' + Text::wellFormed(keyword) + '%'));
    }
    if (filters.library) {
        conditions.append("libsclass=:l");
        bindings.insert(":l", *filters.library);
    }
    if (filters.category) {
        conditions.append("class=:c");
        bindings.insert(":c", *filters.category);
    }
    QString sql = "SELECT name FROM winfun";
    if (!conditions.isEmpty())
        sql += " WHERE " + conditions.join(" AND ");
    QStringList names;
    for (const QVariantHash &row : db.rows(sql, bindings))
        names.append(row.value("name").toString());
    return sorted(names);
}

QStringList TestSearchIndex::searched(FunctionStore &store, const QString &keyword,
                                      const Filters &filters)
{
    const NameList names = store.SearchNames(keyword, filters.library, filters.category);
    QStringList result;
    for (qsizetype i = 0; i < names.size(); ++i)
        result.append(names.at(i).toString());
    return sorted(result);
}

void TestSearchIndex::compareMany(TestDatabase &db, FunctionStore &store, int keywords)
{
    QRandomGenerator random(99);
    int nonEmpty = 0;
    for (int i = 0; i < keywords; ++i) {
        QString keyword;
        if (random.bounded(2) == 0) {
            keyword = randomText(random, 1 + random.bounded(4));
        } else {
            // A piece of a text that is there, its letters' case changed and
            // a character or two turned into wildcards.
            const QString text = m_texts.at(random.bounded(int(m_texts.size())));
            const int from = random.bounded(int(text.size()));
            keyword = text.mid(from, 1 + random.bounded(7));
            for (QChar &c : keyword) {
                const int roll = random.bounded(10);
                if (roll == 0)
                    c = c.isUpper() ? c.toLower() : c.toUpper();
                else if (roll == 1)
                    c = random.bounded(2) ? '%' : '_';
            }
        }
        Filters filters;
        if (random.bounded(3) == 0)
            filters.library = Libraries.at(random.bounded(int(Libraries.size())));
        if (random.bounded(3) == 0)
            filters.category = int(random.bounded(3));
        const QStringList expected = plain(db, keyword, filters);
        if (!expected.isEmpty())
            ++nonEmpty;
        const QStringList found = searched(store, keyword, filters);
        if (found != expected) {
            qWarning() << "keyword" << keyword << "library" << filters.library.value_or("-")
                       << "category" << filters.category.value_or(-9);
            QCOMPARE(found, expected);
        }
    }
    // The comparison means something only if many keywords find entries.
    QVERIFY2(nonEmpty > keywords / 3, qPrintable(QString::number(nonEmpty)));
}

void TestSearchIndex::sameAsPlainStatement()
{
    FunctionStore store(m_db->directory(), QString());
    store.OpenStore();
    QVERIFY(hasSearchIndex(*m_db));
    compareMany(*m_db, store, 2000);
    // The edge cases named, with and without filters.
    for (const QString keyword : {"中文字",
                                  "中文",
                                  "中",
                                  "a'b",
                                  "'",
                                  "\"",
                                  "\"\"",
                                  "AND",
                                  "OR b",
                                  "NEAR(a b)",
                                  "-a",
                                  "a*",
                                  "%",
                                  "_",
                                  "%%%",
                                  "___",
                                  "a%b%c",
                                  "abc%",
                                  "ÉÉÉ",
                                  "ééé",
                                  "KKK",
                                  "\u212a\u212a\u212a",
                                  "ß",
                                  "𝄞𝄞𝄞",
                                  "only in the declaration",
                                  "only in the example",
                                  "n1",
                                  "N12"}) {
        for (const Filters &filters : {Filters{}, Filters{QString("user32"), 1}}) {
            QCOMPARE(searched(store, keyword, filters), plain(*m_db, keyword, filters));
        }
    }
}

void TestSearchIndex::fileWithoutIndex()
{
    // An older file: the same entries, no index. The program searches it by
    // scanning, and leaves its schema as it is.
    TestDatabase older;
    older.exec("DROP TRIGGER winfun_search_insert");
    older.exec("DROP TRIGGER winfun_search_delete");
    older.exec("DROP TRIGGER winfun_search_update");
    older.exec("DROP TABLE winfun_search");
    older.exec("ATTACH DATABASE :path AS fixture", {{":path", m_db->path()}});
    older.exec("INSERT INTO winfun SELECT * FROM fixture.winfun");
    older.exec("DETACH DATABASE fixture");

    FunctionStore store(older.directory(), QString());
    store.OpenStore();
    QVERIFY(!hasSearchIndex(older));
    compareMany(older, store, 300);
    QVERIFY(
        older.rows("SELECT name FROM sqlite_master WHERE name LIKE 'winfun_search%'").isEmpty());
}

namespace {
// Alpha and enough other entries that a word of Alpha's alone is a rare one.
QList<QVariantHash> alphaAndOthers()
{
    QList<QVariantHash> entries = {TestDatabase::entry("Alpha", {{"explain", "old words"}})};
    for (int i = 0; i < 30; ++i)
        entries.append(
            TestDatabase::entry(QStringLiteral("Other%1").arg(i), {{"explain", "common"}}));
    return entries;
}
} // namespace

void TestSearchIndex::indexFollowsWrites()
{
    TestDatabase db(alphaAndOthers());
    FunctionStore store(db.directory(), QString());
    store.OpenStore();
    QVERIFY(hasSearchIndex(db));

    FunctionEntry beta;
    beta.name = "Beta";
    beta.description = "fresh text";
    store.InsertEntry(beta);
    QCOMPARE(searched(store, "fresh", {}), QStringList{"Beta"});

    FunctionEntry alpha = *store.OpenEntryByName("Alpha");
    alpha.description = "new words";
    store.UpdateCurrentEntry(alpha);
    QCOMPARE(searched(store, "old words", {}), QStringList());
    QCOMPARE(searched(store, "new words", {}), QStringList{"Alpha"});

    // A bookmark does not touch the index; a removed row leaves it.
    QVERIFY(store.SetBookmark("Alpha"));
    QCOMPARE(searched(store, "new words", {}), QStringList{"Alpha"});
    db.exec("DELETE FROM winfun WHERE name='Beta'");
    QCOMPARE(searched(store, "fresh", {}), QStringList());
    db.exec("INSERT INTO winfun_search(winfun_search, rank) VALUES ('integrity-check', 1)");
}

// Whether a search went through the index shows when the index is made to
// miss a row on purpose: a rare word of that row is then not found, a word
// in most rows is (the table is scanned for it).
void TestSearchIndex::indexIsConsulted()
{
    TestDatabase db(alphaAndOthers());
    FunctionStore store(db.directory(), QString());
    store.OpenStore();
    QCOMPARE(searched(store, "old", {}), QStringList{"Alpha"});
    db.exec("UPDATE winfun SET \"explain\"='old words common' WHERE name='Alpha'");
    const QVariantHash alpha = db.row("Alpha");
    db.exec("INSERT INTO winfun_search(winfun_search, rowid, name, \"explain\", other, others)"
            " VALUES ('delete', :id, :name, :explain, NULL, NULL)",
            {{":id", alpha.value("id")}, {":name", "Alpha"}, {":explain", "old words common"}});
    QCOMPARE(searched(store, "old", {}), QStringList());
    QCOMPARE(searched(store, "common", {}).size(), 31);
    QCOMPARE(searched(store, "ol", {}), QStringList{"Alpha"}); // two characters: scanned
}

QTEST_GUILESS_MAIN(TestSearchIndex)
#include "tst_searchindex.moc"
