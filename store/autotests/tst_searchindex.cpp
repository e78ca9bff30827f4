// SearchNames answers through the search index; its result must be exactly
// that of the plain LIKE statement, for any keyword and filter, on files with
// the n-gram index, the absent letters and the pieces of words, whole words,
// the n-gram index alone or the trigram index of earlier versions, or none, and after entries are
// written by the program or by another one.

#include "connectionhandle.h"
#include "functionstore.h"
#include "keywordsearch.h"
#include "namereader.h"
#include "parallelread.h"
#include "searchindex.h"
#include "sqliteengine.h"
#include "testdatabase.h"
#include "text.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTest>

#include <algorithm>
#include <sqlite3.h>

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
// Words as the texts hold them: alone, inside longer words, next to Chinese,
// in other letter case, with underscores, broken by a space.
const QStringList Words = {"NULL", "null", "Null", "NULLABLE", "isNull", "返回NULL", "NULL值",
                           "NUL L", "_NULL_", "N_ULL", "HWND", "HWND_TOP", "GetLastError",
                           "GetLastErrorEx", "hwnd2", "nuLL9", "NULL_", "返回GetLastError",
                           // Longer than the longest piece the index keeps, and another word of
                           // the same beginning.
                           "QueryInformationJobObjectExtendedLimitNULL",
                           "InformationJobObjectLimit"};
const QStringList Separators = {" ", "(", ",", "中", "", "-", "*"};
const QStringList Libraries = {"user32", "kernel32", "gdi32"};

QString randomText(QRandomGenerator &random, int pieces)
{
    QString text;
    for (int i = 0; i < pieces; ++i)
        text += Pieces.at(random.bounded(int(Pieces.size())));
    return text;
}

QString randomWords(QRandomGenerator &random, int words)
{
    QString text;
    for (int i = 0; i < words; ++i)
        text += Separators.at(random.bounded(int(Separators.size()))) +
                Words.at(random.bounded(int(Words.size())));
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

// Which indexes the search may use in the file, asked as the engine asks.
std::pair<SearchIndex::Kind, SearchIndex::Words> indexOf(const QString &path)
{
    ConnectionHandle handle(QStringLiteral("probe"));
    SqliteEngine(path).open(handle);
    return {SearchIndex::find(handle.database()), SearchIndex::findWords(handle.database())};
}

void run(QSqlDatabase &db, const QString &sql)
{
    Statement{sql, {}}.run(db);
}

// Gives a file made by the program the shape of an earlier version's: whole
// words in place of the pieces, the n-gram index alone, the trigram index, or
// no index at all.
void reshape(const QString &path, SearchIndex::Kind kind, SearchIndex::Words words)
{
    ConnectionHandle handle(QStringLiteral("reshape"));
    SqliteEngine(path).open(handle);
    QSqlDatabase &db = handle.database();
    const auto drop = [&](const QString &prefix, const QStringList &tables) {
        for (const char *trigger :
             {"insert", "delete", "update", "replace_insert", "replace_update"})
            run(db, QStringLiteral("DROP TRIGGER %1_%2").arg(prefix, QLatin1String(trigger)));
        for (const QString &table : tables)
            run(db, QStringLiteral("DROP TABLE ") + table);
    };
    drop("winfun_pieces", {"winfun_pieces", "winfun_pieces_log"});
    if (words == SearchIndex::Words::Whole) {
        for (const QString &sql : SearchIndex::wordSchema(words))
            run(db, sql);
        run(db, "INSERT INTO winfun_words(rowid, name, \"explain\", other, others)"
                " SELECT id, name, \"explain\", other, others FROM winfun");
    }
    if (kind == SearchIndex::Kind::NgramAndAbsent)
        return;
    drop("winfun_index", {"winfun_ngram", "winfun_absent", "winfun_index_log"});
    if (kind == SearchIndex::Kind::Ngram) {
        for (const QString &sql : SearchIndex::ngramSchema())
            run(db, sql);
        run(db, QStringLiteral("INSERT INTO winfun_ngram(winfun_ngram) VALUES ('rebuild')"));
    }
    if (kind == SearchIndex::Kind::Trigram) {
        for (const QString &sql : SearchIndex::trigramSchema())
            run(db, sql);
        run(db, QStringLiteral("INSERT INTO winfun_search(winfun_search) VALUES ('rebuild')"));
    }
}

} // namespace

Q_DECLARE_METATYPE(SearchIndex::Kind)
Q_DECLARE_METATYPE(SearchIndex::Words)

class TestSearchIndex : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void indexQuery_data();
    void indexQuery();
    void sameAsPlainStatement_data();
    void sameAsPlainStatement();
    void otherProgramWrites();
    void bytesNotUtf8();
    void wordsAsLikeSeesThem();
    void indexCannotCatchUp();
    void indexIsConsulted_data();
    void indexIsConsulted();
    void manyCandidatesChecked_data();
    void manyCandidatesChecked();
    void manyRowsInRanges_data();
    void manyRowsInRanges();
    void keptAfterRead_data();
    void keptAfterRead();

private:
    // The search as the plain statement finds it, on the test's own
    // connection: the reference for every comparison.
    QStringList plain(TestDatabase &db, const QString &keyword, const Filters &filters);
    QStringList searched(FunctionStore &store, const QString &keyword, const Filters &filters);
    void compareMany(TestDatabase &db, FunctionStore &store, int keywords);
    void compareNamed(TestDatabase &db, FunctionStore &store);

    QList<QVariantHash> m_entries;
    QStringList m_texts; // texts of the fixture, for keywords that occur
};

void TestSearchIndex::initTestCase()
{
    QRandomGenerator random(4711);
    for (int i = 0; i < 2000; ++i) {
        QString name = QStringLiteral("n%1%2").arg(i).arg(randomText(random, 2));
        // Names that differ from an earlier one only in letter case.
        if (i % 100 == 99)
            name = m_entries.at(i - 50).value("name").toString().toUpper();
        QVariantHash values = {
            {"libsclass", Libraries.at(random.bounded(int(Libraries.size())))},
            // Category 7 is rare: a filter on it leaves few rows.
            {"class", i % 97 == 0 ? 7 : int(random.bounded(3))},
            // Most texts hold words such as NULL, a keyword found as a word.
            {"explain",
             randomText(random, 6 + random.bounded(10)) +
                 (random.bounded(10) < 7 ? randomWords(random, 1 + random.bounded(3)) : QString())},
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
        m_entries.append(TestDatabase::entry(name, values));
        m_texts.append(values.value("explain").toString());
        m_texts.append(name);
    }
}

void TestSearchIndex::indexQuery_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("trigram");
    QTest::addColumn<QString>("ngram");
    QTest::addColumn<bool>("exact");
    QTest::newRow("one character") << "W"
                                   << ""
                                   << "\"W\"" << true;
    QTest::newRow("two Chinese characters") << "中文"
                                            << ""
                                            << "\"中文\"" << true;
    QTest::newRow("three Chinese characters") << "中文字"
                                              << "\"中文字\""
                                              << "\"中文字\"" << true;
    QTest::newRow("short runs only") << "ab%cd_ef"
                                     << ""
                                     << "\"ab\" AND \"cd\" AND \"ef\"" << false;
    QTest::newRow("trigrams of a run") << "abcd"
                                       << "\"abc\" AND \"bcd\""
                                       << "\"abc\" AND \"bcd\"" << false;
    QTest::newRow("runs between wildcards") << "Get%Text_x"
                                            << "\"Get\" AND \"Tex\" AND \"ext\""
                                            << "\"Get\" AND \"Tex\" AND \"ext\" AND \"x\"" << false;
    QTest::newRow("quote doubled") << "a\"b"
                                   << "\"a\"\"b\""
                                   << "\"a\"\"b\"" << true;
    QTest::newRow("query syntax is text") << "AND"
                                          << "\"AND\""
                                          << "\"AND\"" << true;
    QTest::newRow("outside the BMP counts once") << "a𝄞b"
                                                 << "\"a𝄞b\""
                                                 << "\"a𝄞b\"" << true;
    QTest::newRow("lone surrogate") << QString(QChar(0xd800)) + "abc"
                                    << ""
                                    << "" << false;
    QTest::newRow("NUL") << QString("abc") + QChar(0) + "def"
                         << ""
                         << "" << false;
    QTest::newRow("wildcards only") << "%_"
                                    << ""
                                    << "" << false;
    QTest::newRow("repeated trigram once") << "aaaa"
                                           << "\"aaa\""
                                           << "\"aaa\"" << false;
    QTest::newRow("byte order mark kept")
        << QStringLiteral("\ufeffab") << QStringLiteral("\"\ufeffab\"")
        << QStringLiteral("\"\ufeffab\"") << true;
}

void TestSearchIndex::indexQuery()
{
    QFETCH(QString, keyword);
    QFETCH(QString, trigram);
    QFETCH(QString, ngram);
    QFETCH(bool, exact);
    QCOMPARE(KeywordSearch::matchAll(KeywordSearch::terms(SearchIndex::Kind::Trigram, keyword)),
             trigram);
    QCOMPARE(KeywordSearch::matchAll(KeywordSearch::terms(SearchIndex::Kind::Ngram, keyword)),
             ngram);
    const auto query = KeywordSearch({keyword, {}, {}}).indexQuery(SearchIndex::Kind::Ngram);
    QCOMPARE(query && query->exact, exact);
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
        result.append(names.at(i));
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
            // A piece of a text that is there, one to seven characters, its
            // letters' case changed and a character or two turned into
            // wildcards.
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
            filters.category = random.bounded(8) == 0 ? 7 : int(random.bounded(3));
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

// The edge cases named, with and without filters.
void TestSearchIndex::compareNamed(TestDatabase &db, FunctionStore &store)
{
    for (const QString keyword : {"中文字",
                                  "中文",
                                  "中",
                                  "文字",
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
                                  "a_c",
                                  "ÉÉÉ",
                                  "ééé",
                                  "É",
                                  "é",
                                  "KKK",
                                  "k",
                                  "\u212a",
                                  "\u212a\u212a\u212a",
                                  "ß",
                                  "𝄞",
                                  "𝄞𝄞𝄞",
                                  "NULL",
                                  "null",
                                  "nUlL",
                                  "NULLABLE",
                                  "HWND_TOP",
                                  "HWND",
                                  "GetLastError",
                                  "N_LL",
                                  "ULLA",
                                  "GetLastErrorEx",
                                  "rrorEx",
                                  "InformationJobObjectExtended",
                                  "ObjectExtendedLimitNULL",
                                  "QueryInformationJobObjectExtendedLimitNULL",
                                  "NUL L",
                                  "only in the declaration",
                                  "only in the example",
                                  "n1",
                                  "N12",
                                  "N"}) {
        for (const Filters &filters :
             {Filters{}, Filters{QString("user32"), 1}, Filters{{}, 2}, Filters{"gdi32", {}},
              Filters{{}, 7}, Filters{"user32", 7}}) {
            QCOMPARE(searched(store, keyword, filters), plain(db, keyword, filters));
        }
    }
}

void TestSearchIndex::sameAsPlainStatement_data()
{
    using Kind = SearchIndex::Kind;
    using Words = SearchIndex::Words;
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Words>("words");
    QTest::newRow("n-gram index, absent letters and pieces of words")
        << Kind::NgramAndAbsent << Words::Pieces;
    QTest::newRow("whole words of the previous version") << Kind::NgramAndAbsent << Words::Whole;
    QTest::newRow("n-gram index of an earlier version") << Kind::Ngram << Words::None;
    QTest::newRow("trigram index of an earlier version") << Kind::Trigram << Words::None;
    QTest::newRow("no index") << Kind::None << Words::None;
}

void TestSearchIndex::sameAsPlainStatement()
{
    QFETCH(SearchIndex::Kind, kind);
    QFETCH(SearchIndex::Words, words);
    TestDatabase db(m_entries);
    if (words != SearchIndex::Words::Pieces)
        reshape(db.path(), kind, words);
    QCOMPARE(indexOf(db.path()), std::pair(kind, words));

    FunctionStore store(db.directory(), QString());
    store.OpenStore();
    compareMany(db, store, kind == SearchIndex::Kind::NgramAndAbsent ? 2000 : 300);
    compareNamed(db, store);
    // The program never changes the shape of the file.
    QCOMPARE(indexOf(db.path()), std::pair(kind, words));
}

// Another program changes the file with plain SQL, without the tokenizer:
// its writes succeed, and the index catches up before the next search.
void TestSearchIndex::otherProgramWrites()
{
    TestDatabase db(m_entries.mid(0, 300));
    FunctionStore store(db.directory(), QString());
    store.OpenStore();
    QCOMPARE(searched(store, "zq", {}), QStringList());

    // Every name has an "n": a search for it lists all but the entries that
    // lack one, among them entries added since the search last read the
    // list of all names.
    QCOMPARE(searched(store, "n", {}).size(), 300);
    for (const auto &[name, description] :
         {std::pair("Ours", "zq ours"), std::pair("Mine", "zq mine")}) {
        FunctionEntry entry;
        entry.name = name;
        entry.description = description;
        store.InsertEntry(entry);
    }
    FunctionEntry changed = *store.OpenEntryByName(m_entries.at(1).value("name").toString());
    changed.description = "zq changed by us";
    store.UpdateCurrentEntry(changed);
    // The program's own writes: the entry added is not yet in the list of
    // all names the search read.
    for (const QString keyword : {"zq", "ours", "changed", "z", "n", "N"})
        QCOMPARE(searched(store, keyword, {}), plain(db, keyword, {}));

    for (const QString sql :
         {"INSERT INTO winfun (name, \"explain\") VALUES ('Theirs', 'zq 窗口')",
          "UPDATE winfun SET others='zq 中' WHERE id=5", "UPDATE winfun SET other=NULL WHERE id=6",
          "DELETE FROM winfun WHERE id=7", "UPDATE winfun SET id=1000 WHERE id=8",
          "INSERT OR REPLACE INTO winfun (id, name, \"explain\") VALUES (9, 'Replaced', 'zq')",
          "UPDATE OR REPLACE winfun SET id=11 WHERE id=10",
          "INSERT INTO winfun (id, name, others) VALUES (7, 'Again', 'zq 又')",
          // Keys far from the others: the list of all names keeps them apart.
          "INSERT INTO winfun (id, name, \"explain\") VALUES (5000000000, 'Far', 'zq')",
          "INSERT INTO winfun (id, name, \"explain\") VALUES (6000000000, 'Farn', 'zq')",
          "INSERT INTO winfun (id, name, \"explain\") VALUES (-5, 'Negative', 'zq')",
          // A word goes while its n-grams stay.
          "UPDATE winfun SET \"explain\"='zq chan ged hanged'"
          " WHERE \"explain\"='zq changed by us'"})
        db.exec(sql);
    // Bookmarks and columns that are not searched note nothing.
    db.exec("UPDATE winfun SET sign=1, \"declare\"='zq' WHERE id=12");
    for (const char *log : {"winfun_index_log", "winfun_pieces_log"})
        QCOMPARE(db.rows(QStringLiteral("SELECT seq FROM ") + QLatin1String(log)).size(), 16);

    for (const QString keyword :
         {"zq", "z", "窗口", "中", "又", "zq ", "ours", "changed", "n", "e", "E", "far", "a"})
        QCOMPARE(searched(store, keyword, {}), plain(db, keyword, {}));
    compareMany(db, store, 300);
    QVERIFY(db.rows("SELECT seq FROM winfun_index_log").isEmpty());
    QVERIFY(db.rows("SELECT seq FROM winfun_pieces_log").isEmpty());

    ConnectionHandle handle(QStringLiteral("check"));
    SqliteEngine(db.path()).open(handle);
    run(handle.database(),
        "INSERT INTO winfun_ngram(winfun_ngram, rank) VALUES ('integrity-check', 1)");
    // Each row's absent letters are those of its texts now.
    const auto keys = [&](const QString &sql) {
        QSqlQuery query = Statement{sql, {}}.run(handle.database());
        QList<qint64> found;
        while (query.next())
            found.append(query.value(0).toLongLong());
        return found;
    };
    QCOMPARE(keys("SELECT rowid FROM winfun_absent WHERE winfun_absent MATCH 'q' ORDER BY rowid"),
             keys("SELECT id FROM winfun WHERE NOT ifnull(name LIKE '%q%' OR \"explain\" LIKE '%q%'"
                  " OR other LIKE '%q%' OR others LIKE '%q%', 0) ORDER BY id"));
}

// Texts another program stored as bytes that are not UTF-8, with a NUL
// inside, or none at all: the indexes read them as LIKE does.
void TestSearchIndex::bytesNotUtf8()
{
    TestDatabase db(m_entries.mid(0, 40));
    FunctionStore store(db.directory(), QString());
    store.OpenStore();
    const QStringList texts = {
        "41C3",       // a lead byte without its continuation
        "C0AF",       // an overlong slash
        "80BF41",     // continuation bytes alone
        "4100425A",   // a NUL inside
        "EDA08041",   // a surrogate
        "F490808041", // past U+10FFFF
        "EFBFBD",     // U+FFFD itself
        "C3A4C384",   // ä Ä
    };
    int id = 1000;
    for (const QString &hex : texts)
        db.exec(QStringLiteral("INSERT INTO winfun (id, name, \"explain\") VALUES"
                               " (%1, 'odd%1', CAST(X'%2' AS TEXT))")
                    .arg(id++)
                    .arg(hex));
    // Rows whose texts, as LIKE sees them, are empty or null: a name that
    // begins with a NUL, an empty name, texts all null.
    db.exec("INSERT INTO winfun (id, name) VALUES (2000, CAST(X'0041' AS TEXT))");
    db.exec("INSERT INTO winfun (id, name, \"explain\") VALUES (2001, '', '')");
    db.exec("INSERT INTO winfun (id, name) VALUES (2002, NULL)");
    for (const QString &keyword :
         QStringList{"A", "a", "/", "Z", "z", "B", "\ufffd", "\ufffdA", QString(QChar(0x80)),
                     QString(QChar(0xbf)) + "a", "ä", "Ä", "äÄ", "\u00c3", "_", "%", "%_%", "%%"})
        QCOMPARE(searched(store, keyword, {}), plain(db, keyword, {}));
}

// A keyword that most rows hold as a word is found through the word index;
// its words are the characters LIKE sees, whatever the bytes around them.
void TestSearchIndex::wordsAsLikeSeesThem()
{
    QList<QVariantHash> entries;
    for (int i = 0; i < 30; ++i)
        entries.append(TestDatabase::entry(QStringLiteral("Word%1").arg(i),
                                           {{"explain", "returns NULL (HWND_TOP)"}}));
    TestDatabase db(entries);
    FunctionStore store(db.directory(), QString());
    store.OpenStore();
    int id = 1000;
    for (const char *text : {"CAST(X'41004E554C4C' AS TEXT)", // NULL after a NUL
                             "CAST(X'C34E554C4C' AS TEXT)",   // after a lone lead byte
                             "CAST(X'4E554C4CC3' AS TEXT)",   // before one
                             "'返回NULL值'", "'N_ULL'", "'NULLABLE'", "'_NULL_'", "'nUlL'",
                             "'HWND-TOP'", "'hwnd_top2'"})
        db.exec(QStringLiteral("INSERT INTO winfun (id, name, \"explain\") VALUES"
                               " (%1, 'odd%1', %2)")
                    .arg(id++)
                    .arg(text));
    for (const QString keyword : {"NULL", "null", "NULLABLE", "N_LL", "HWND_TOP", "hwnd_top"})
        QCOMPARE(searched(store, keyword, {}), plain(db, keyword, {}));
}

// While another program holds the write lock the index cannot take its
// notes: the search scans, with the same result.
void TestSearchIndex::indexCannotCatchUp()
{
    TestDatabase db(m_entries.mid(0, 100));
    FunctionStore store(db.directory(), QString());
    store.OpenStore();
    db.exec("INSERT INTO winfun (name, \"explain\") VALUES ('Late', 'zq')");
    db.exec("BEGIN IMMEDIATE");
    QCOMPARE(searched(store, "zq", {}), QStringList{"Late"});
    db.exec("ROLLBACK");
    QCOMPARE(db.rows("SELECT seq FROM winfun_index_log").size(), 1);
    QCOMPARE(searched(store, "zq", {}), QStringList{"Late"});
    QVERIFY(db.rows("SELECT seq FROM winfun_index_log").isEmpty());
}

namespace {
// Alpha and enough other entries that a word of Alpha's alone is a rare one.
QList<QVariantHash> alphaAndOthers()
{
    QList<QVariantHash> entries = {
        TestDatabase::entry("Alpha", {{"explain", "old words 窗口 common"}, {"others", "zq"}})};
    for (int i = 0; i < 30; ++i)
        entries.append(
            TestDatabase::entry(QStringLiteral("Other%1").arg(i), {{"explain", "common"}}));
    // All the pieces of "common", but not the word.
    entries.append(TestDatabase::entry("Zed", {{"explain", "comma mmonkey"}}));
    return entries;
}
} // namespace

// Whether a search went through the index shows when the index is made to
// miss a row on purpose: a keyword of that row is then not found, whatever
// its length, even a word found in most rows, which the word index helps
// with; a letter found in most rows is then found in that row too, from the
// rows that lack it.
void TestSearchIndex::indexIsConsulted_data()
{
    QTest::addColumn<SearchIndex::Words>("words");
    QTest::newRow("pieces of words") << SearchIndex::Words::Pieces;
    QTest::newRow("whole words") << SearchIndex::Words::Whole;
}

void TestSearchIndex::indexIsConsulted()
{
    QFETCH(SearchIndex::Words, words);
    TestDatabase db(alphaAndOthers());
    if (words == SearchIndex::Words::Whole)
        reshape(db.path(), SearchIndex::Kind::NgramAndAbsent, words);
    FunctionStore store(db.directory(), QString());
    store.OpenStore();
    QCOMPARE(searched(store, "old", {}), QStringList{"Alpha"});
    QCOMPARE(searched(store, "words", {}), QStringList{"Alpha"});
    const QString wordTable = SearchIndex::wordTable(words);
    const auto tamper = [&](const QString &sql) {
        ConnectionHandle handle(QStringLiteral("tamper"));
        SqliteEngine(db.path()).open(handle);
        Statement{sql, {}}.run(handle.database());
    };
    tamper("INSERT INTO winfun_ngram(winfun_ngram, rowid, name, \"explain\", other, others)"
           " SELECT 'delete', id, name, \"explain\", other, others FROM winfun"
           " WHERE name='Alpha'");
    tamper("INSERT INTO winfun_absent(winfun_absent, rowid, absent)"
           " SELECT 'delete', id, lumidex_absent(name, \"explain\", other, others)"
           " FROM winfun WHERE name='Alpha'");
    // The pieces answer alone; whole words only for the rows the n-grams
    // find.
    if (words == SearchIndex::Words::Pieces)
        tamper("INSERT INTO winfun_pieces(winfun_pieces, rowid, name, \"explain\", other, others)"
               " SELECT 'delete', id, name, \"explain\", other, others FROM winfun"
               " WHERE name='Alpha'");
    for (const QString keyword : {"old", "ol", "o%d", "窗口", "窗", "zq", "words", "ords"})
        QCOMPARE(searched(store, keyword, {}), QStringList());
    QCOMPARE(searched(store, "e", {}).size(), 32);
    QCOMPARE(searched(store, "common", {}).size(), 30);

    // A word the word index is made to hold: its row is then found.
    tamper(QStringLiteral("INSERT INTO %1(rowid, \"explain\")"
                          " SELECT id, 'common' FROM winfun WHERE name='Zed'")
               .arg(wordTable));
    QVERIFY(searched(store, "common", {}).contains("Zed"));
}

// A keyword the index narrows to many rows that must each be checked (many,
// but fewer than a third of the table, which would be scanned): the rows are
// checked in parts on connections of their own, or, where those could see
// another state of the file, on the search's own; the result is the plain
// statement's either way, also while another program has written and not
// committed.
void TestSearchIndex::manyCandidatesChecked_data()
{
    QTest::addColumn<QString>("journal");
    QTest::newRow("rollback journal") << "delete";
    QTest::newRow("write-ahead log") << "wal";
}

void TestSearchIndex::manyCandidatesChecked()
{
    QFETCH(QString, journal);
    const QStringList texts = {"text then get", "get then text", "GET%TEXT",   "gettext",
                               "get 中 text",   "only get",      "t_e_x_t get"};
    QList<QVariantHash> entries;
    for (int i = 0; i < 36000; ++i)
        entries.append(TestDatabase::entry(
            QStringLiteral("Many%1").arg(i),
            {{"explain", i % 3 == 0 ? texts.at(i / 3 % texts.size()) : QStringLiteral("none")},
             {"libsclass", Libraries.at(i % Libraries.size())},
             {"others", i % 50 == 0 ? QVariant("get text in the notes") : QVariant()}}));
    TestDatabase db(entries);
    db.exec(QStringLiteral("PRAGMA journal_mode=%1").arg(journal));
    FunctionStore store(db.directory(), QString());
    store.OpenStore();
    const QStringList keywords = {"get%text", "t%g", "G_T%T", "then%", "e%t%x"};
    const QList<Filters> filters = {Filters{}, Filters{QString("user32"), {}}};
    // Every keyword with and without the filter, by the plain statement and
    // by the store's search.
    const auto each = [&](const auto &find) {
        QList<QStringList> found;
        for (const QString &keyword : keywords) {
            for (const Filters &filter : filters)
                found.append(find(keyword, filter));
        }
        return found;
    };
    const auto plainly = [&](const QString &keyword, const Filters &filter) {
        return plain(db, keyword, filter);
    };
    const auto bySearch = [&](const QString &keyword, const Filters &filter) {
        return searched(store, keyword, filter);
    };
    const QList<QStringList> expected = each(plainly);
    // The candidates of get%text are the rows with "tex": enough to be
    // checked in parts, too few to be scanned.
    const qsizetype candidates = plain(db, "tex", {}).size();
    QVERIFY2(candidates > 8192 && candidates < db.count() / 3,
             qPrintable(QString::number(candidates)));
    db.exec("BEGIN IMMEDIATE");
    // A few rows, so that the writer keeps its changes in its cache and
    // readers may go on.
    db.exec("UPDATE winfun SET \"explain\"='not yet' WHERE id IN (1, 4, 7, 10)");
    QCOMPARE(each(bySearch), expected);
    db.exec("ROLLBACK");
    // The connections kept from those searches see what another program
    // commits next.
    db.exec("UPDATE winfun SET \"explain\"='get then text' WHERE id % 9 = 1");
    db.exec("DELETE FROM winfun WHERE id % 13 = 0");
    QCOMPARE(each(bySearch), each(plainly));
}

// Keywords in many rows, whose index lists are read in ranges of keys on
// connections of their own where those could be used: a run of up to three
// characters that the n-grams answer alone; a word that ends many words and
// begins many others (the pieces that begin with it read in parts, the
// word's own piece in ranges); a word with a wildcard held as a word by most
// of the rows the n-grams find (both lists in ranges, the rest of each range
// checked); and wildcards alone, which find every row with some text (the
// rows without are among those that lack the two rarest letters, each of
// which is checked: here too many of the sampled rows lack "e" and "a" for
// those alone). Where the connections cannot be used, or the rows are too
// few for them, the word's own piece and its longer pieces are read apart
// all the same. The result is the plain statement's either way. The index's
// samples see the first 1,024 to 4,096 keys; the rows beyond them are few,
// their keys far apart, so that the sample judges the rows many.
void TestSearchIndex::manyRowsInRanges_data()
{
    QTest::addColumn<QString>("journal");
    QTest::addColumn<QList<qint64>>("farKeys");
    // Too few for the other connections; the parts read apart on one.
    QTest::newRow("one connection") << "delete" << QList<qint64>{20000};
    QTest::newRow("one range") << "delete" << QList<qint64>{100000};
    QTest::newRow("ranges") << "delete" << QList<qint64>{0, 90000, 150000, 210000, 270000};
    QTest::newRow("keys outside a bitmap") << "delete" << QList<qint64>{-3, 70000, qint64(1) << 40};
    QTest::newRow("write-ahead log") << "wal" << QList<qint64>{100000};
    QTest::newRow("write-ahead log, keys far apart")
        << "wal" << QList<qint64>{-3, 70000, qint64(1) << 62};
}

void TestSearchIndex::manyRowsInRanges()
{
    QFETCH(QString, journal);
    QFETCH(QList<qint64>, farKeys);
    const QStringList texts = {"CloseHandle", "HandleEx",   "handle_x", "GetHandle2",
                               "handlez",     "x_HANDLE y", "handl e",  "HandleHandle9",
                               "WMXPAINT",    "wm_painter", "PAINT"};
    QList<QVariantHash> entries;
    for (int i = 0; i < 4096; ++i)
        entries.append(TestDatabase::entry(
            QStringLiteral("Piece%1").arg(i),
            {{"explain",
              i % 5 == 4 ? texts.at(i / 5 % texts.size()) : QStringLiteral("xhandle WM_PAINT")},
             {"libsclass", Libraries.at(i % Libraries.size())},
             {"others", i % 7 == 0 ? QVariant(texts.at(i % texts.size())) : QVariant()}}));
    TestDatabase db(entries);
    for (int i = 0; i < farKeys.size(); ++i)
        db.exec("INSERT INTO winfun (id, name, \"explain\") VALUES (:id, :name, :explain)",
                {{":id", farKeys.at(i)},
                 {":name", QStringLiteral("Far%1").arg(i)},
                 {":explain", i % 2 == 0 ? QStringLiteral("CloseHandle WM_PAINT")
                                         : QStringLiteral("CloseHandle ") + texts.at(i)}});
    // Rows without text, which only wildcards alone do not find, and rows
    // that lack the commonest letters.
    db.exec("UPDATE winfun SET name='', \"explain\"=NULL, other=NULL, others=NULL"
            " WHERE id % 89 = 0");
    db.exec("UPDATE winfun SET \"explain\"='中文 xyz 7', others=NULL WHERE id % 97 = 0");
    db.exec(QStringLiteral("PRAGMA journal_mode=%1").arg(journal));
    FunctionStore store(db.directory(), QString());
    store.OpenStore();
    const QStringList keywords = {
        "dle",   "Pa",      "中",      "_",       "%",        "%_%",      "handle", "HANDLE",
        "andle", "handlee", "handle2", "handle_", "wm_paint", "WM_PAINT", "m_pain", "wm_paint_"};
    const QList<Filters> filters = {Filters{}, Filters{QString("user32"), {}}};
    for (const QString &keyword : keywords) {
        for (const Filters &filter : filters)
            QCOMPARE(searched(store, keyword, filter), plain(db, keyword, filter));
    }
}

// The connections of a read are kept for the next unless a task left a
// statement running; kept, they hold no lock: another program writes
// without waiting.
void TestSearchIndex::keptAfterRead_data()
{
    QTest::addColumn<QString>("read");
    QTest::addColumn<bool>("kept");
    QTest::newRow("the table") << "table" << true;
    QTest::newRow("the n-gram index") << "index" << true;
    QTest::newRow("a statement left running") << "running" << false;
}

void TestSearchIndex::keptAfterRead()
{
    QFETCH(QString, read);
    QFETCH(bool, kept);
    TestDatabase db(alphaAndOthers());
    FunctionStore(db.directory(), QString()).OpenStore();
    ConnectionHandle handle(QStringLiteral("kept"));
    SqliteEngine(db.path()).open(handle);
    const auto query = KeywordSearch({"common", {}, {}}).indexQuery(SearchIndex::Kind::Ngram);
    QVERIFY(query);
    ParallelRead parallel(db.path());
    std::vector<sqlite3_stmt *> running(2, nullptr);
    std::vector<qsizetype> found(2, 0);
    QVERIFY(parallel.run(handle.database(), 2, [&](std::size_t i, sqlite3 *connection) {
        const Statement rows{QStringLiteral("SELECT rowid FROM winfun"), {}};
        if (read == "running") {
            sqlite3_prepare_v2(connection, "SELECT rowid FROM winfun", -1, &running[i], nullptr);
            sqlite3_step(running[i]);
        } else {
            found[i] = NameReader(connection)
                           .readKeys(read == "index" ? KeywordSearch::indexKeys(*query) : rows)
                           .size();
        }
    }));
    QCOMPARE(parallel.isOpen(), kept);
    for (sqlite3_stmt *statement : running)
        sqlite3_finalize(statement);
    if (read != "running")
        QCOMPARE(found, std::vector<qsizetype>(2, 32));

    sqlite3 *other = nullptr;
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(db.path()).constData(), &other,
                             SQLITE_OPEN_READWRITE, nullptr),
             SQLITE_OK);
    const int written =
        sqlite3_exec(other, "BEGIN IMMEDIATE; DELETE FROM winfun WHERE name='Zed'; COMMIT", nullptr,
                     nullptr, nullptr);
    sqlite3_close(other);
    QCOMPARE(written, SQLITE_OK);
}

QTEST_GUILESS_MAIN(TestSearchIndex)
#include "tst_searchindex.moc"
