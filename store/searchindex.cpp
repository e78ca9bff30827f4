#include "searchindex.h"

#include "absentcharacters.h"
#include "keyblob.h"
#include "ngramtokenizer.h"
#include "piecetokenizer.h"
#include "sqlitehandle.h"
#include "statement.h"
#include "storeerror.h"
#include "wordtokenizer.h"

#include <QHash>
#include <QSqlQuery>

namespace {

const QString NgramTable =
    QStringLiteral("CREATE VIRTUAL TABLE winfun_ngram USING fts5("
                   "name, \"explain\", other, others, content='winfun', content_rowid='id',"
                   " tokenize='" LUMIDEX_NGRAM_TOKENIZER "', detail='none', columnsize=0)");
// The letters and digits each row lacks, one token each; nothing but the
// store reads it, so it keeps no copy of its text.
const QString AbsentTable =
    QStringLiteral("CREATE VIRTUAL TABLE winfun_absent USING fts5("
                   "absent, content='', tokenize='ascii', detail='none', columnsize=0)");
// The pieces of the words of each row (see piecetokenizer.c), or, as the
// previous version made it, the words themselves (see wordtokenizer.c);
// neither keeps a copy of the text.
const QString PieceTable =
    QStringLiteral("CREATE VIRTUAL TABLE winfun_pieces USING fts5("
                   "name, \"explain\", other, others, content='',"
                   " tokenize='" LUMIDEX_PIECE_TOKENIZER "', detail='none', columnsize=0)");
const QString WordTable =
    QStringLiteral("CREATE VIRTUAL TABLE winfun_words USING fts5("
                   "name, \"explain\", other, others, content='',"
                   " tokenize='" LUMIDEX_WORD_TOKENIZER "', detail='none', columnsize=0)");
const QString AbsentOf =
    QStringLiteral(LUMIDEX_ABSENT_FUNCTION "(name, \"explain\", other, others)");

// The table that notes changed rows and its triggers, named after the
// prefix: one row per change, the row's key, and whether the indexes hold
// the row with the values given (its values before the change). Each
// version of the indexes has notes of its own, so that a program that knows
// an earlier version never takes notes meant for the later one.
QList<std::pair<QString, QString>> logObjects(const QString &prefix)
{
    const QString log = prefix + QStringLiteral("_log");
    const auto object = [&](const QString &name, const QString &sql) {
        return std::pair(prefix + name, QString(sql)
                                            .replace(QStringLiteral("%LOG"), log)
                                            .replace(QStringLiteral("%PREFIX"), prefix));
    };
    return {
        object(QStringLiteral("_log"),
               QStringLiteral("CREATE TABLE %LOG (seq INTEGER PRIMARY KEY, id, indexed,"
                              " name, \"explain\", other, others)")),
        object(QStringLiteral("_insert"),
               QStringLiteral("CREATE TRIGGER %PREFIX_insert AFTER INSERT ON winfun BEGIN"
                              " INSERT INTO %LOG (id, indexed) VALUES (new.id, 0); END")),
        object(QStringLiteral("_delete"),
               QStringLiteral(
                   "CREATE TRIGGER %PREFIX_delete AFTER DELETE ON winfun BEGIN"
                   " INSERT INTO %LOG (id, indexed, name, \"explain\", other, others)"
                   " VALUES (old.id, 1, old.name, old.\"explain\", old.other, old.others); END")),
        // Only a change of an indexed column counts: setting a bookmark does
        // not.
        object(QStringLiteral("_update"),
               QStringLiteral(
                   "CREATE TRIGGER %PREFIX_update AFTER UPDATE OF id, name, \"explain\", other,"
                   " others ON winfun BEGIN"
                   " INSERT INTO %LOG (id, indexed, name, \"explain\", other, others)"
                   " VALUES (old.id, 1, old.name, old.\"explain\", old.other, old.others);"
                   " INSERT INTO %LOG (id, indexed) SELECT new.id, 0 WHERE new.id IS NOT old.id;"
                   " END")),
        // A row that INSERT OR REPLACE or UPDATE OR REPLACE removes to make
        // room goes without its delete trigger: it is noted before.
        object(QStringLiteral("_replace_insert"),
               QStringLiteral(
                   "CREATE TRIGGER %PREFIX_replace_insert BEFORE INSERT ON winfun BEGIN"
                   " INSERT INTO %LOG (id, indexed, name, \"explain\", other, others)"
                   " SELECT id, 1, name, \"explain\", other, others FROM winfun WHERE id = new.id;"
                   " END")),
        object(QStringLiteral("_replace_update"),
               QStringLiteral(
                   "CREATE TRIGGER %PREFIX_replace_update BEFORE UPDATE OF id ON winfun"
                   " WHEN new.id IS NOT old.id BEGIN"
                   " INSERT INTO %LOG (id, indexed, name, \"explain\", other, others)"
                   " SELECT id, 1, name, \"explain\", other, others FROM winfun WHERE id = new.id;"
                   " END")),
    };
}

const QString IndexPrefix = QStringLiteral("winfun_index");
const QString EarlierNgramPrefix = QStringLiteral("winfun_ngram");

// The word indexes keep notes of their own, named after the table, so that a
// program that knows only the other indexes catches them up and leaves the
// words' notes alone.
QList<std::pair<QString, QString>> wordObjects(SearchIndex::Words words)
{
    const QString table = SearchIndex::wordTable(words);
    QList<std::pair<QString, QString>> objects = {
        {table, words == SearchIndex::Words::Pieces ? PieceTable : WordTable}};
    objects.append(logObjects(table));
    return objects;
}

QList<std::pair<QString, QString>> objectsOf(SearchIndex::Kind kind)
{
    QList<std::pair<QString, QString>> objects = {{QStringLiteral("winfun_ngram"), NgramTable}};
    if (kind == SearchIndex::Kind::NgramAndAbsent)
        objects.append({QStringLiteral("winfun_absent"), AbsentTable});
    objects.append(
        logObjects(kind == SearchIndex::Kind::NgramAndAbsent ? IndexPrefix : EarlierNgramPrefix));
    return objects;
}

QStringList statementsOf(const QList<std::pair<QString, QString>> &objects)
{
    QStringList statements;
    for (const auto &object : objects)
        statements.append(object.second);
    return statements;
}

// The index of the earlier version.
const QString TrigramTable =
    QStringLiteral("CREATE VIRTUAL TABLE winfun_search USING fts5("
                   "name, \"explain\", other, others, content='winfun', content_rowid='id',"
                   " tokenize='trigram', detail='none', columnsize=0)");
const QString TrigramInsert =
    QStringLiteral("CREATE TRIGGER winfun_search_insert AFTER INSERT ON winfun BEGIN"
                   " INSERT INTO winfun_search(rowid, name, \"explain\", other, others)"
                   " VALUES (new.id, new.name, new.\"explain\", new.other, new.others); END");
const QString TrigramDelete = QStringLiteral(
    "CREATE TRIGGER winfun_search_delete AFTER DELETE ON winfun BEGIN"
    " INSERT INTO winfun_search(winfun_search, rowid, name, \"explain\", other, others)"
    " VALUES ('delete', old.id, old.name, old.\"explain\", old.other, old.others); END");
const QString TrigramUpdate = QStringLiteral(
    "CREATE TRIGGER winfun_search_update AFTER UPDATE OF id, name, \"explain\", other, others"
    " ON winfun BEGIN"
    " INSERT INTO winfun_search(winfun_search, rowid, name, \"explain\", other, others)"
    " VALUES ('delete', old.id, old.name, old.\"explain\", old.other, old.others);"
    " INSERT INTO winfun_search(rowid, name, \"explain\", other, others)"
    " VALUES (new.id, new.name, new.\"explain\", new.other, new.others); END");

void exec(QSqlDatabase &db, const QString &sql)
{
    Statement{sql, {}}.run(db);
}

// Whether sqlite_master holds exactly these objects, by name and text.
bool holds(QSqlDatabase &db, const QList<std::pair<QString, QString>> &objects)
{
    const QHash<QString, QString> expected(objects.cbegin(), objects.cend());
    QStringList names;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        names.append(QLatin1Char('\'') + it.key() + QLatin1Char('\''));
    QSqlQuery query = Statement{
        QStringLiteral("SELECT name, sql FROM sqlite_master WHERE name IN (%1)")
            .arg(names.join(QLatin1Char(','))),
        {}}.run(db);
    int found = 0;
    while (query.next()) {
        if (expected.value(query.value(0).toString()) != query.value(1).toString())
            return false;
        ++found;
    }
    return found == expected.size();
}

// Each write to an FTS5 table leaves its rows in a small b-tree of their
// own, which FTS5 merges with others of their size only every few dozen
// writes, and each term a search asks for is looked up in every b-tree (a
// rare term at 30,000 rows 3 µs in one, 25 µs in the 15 of a file after
// some hundred saves). Merging a few pages after each catch-up, as FTS5
// would later, keeps them few: at 30,000 rows 7 after 300 saves instead of
// 15, for 0.04 ms more a catch-up of one saved row (1.6 ms for one of 30).
void mergeSmall(QSqlDatabase &db, const QString &table)
{
    exec(db, QStringLiteral("INSERT INTO %1(%1, rank) VALUES('merge', 16)").arg(table));
}

} // namespace

bool SearchIndex::registerTokenizer(QSqlDatabase &db)
{
    return registerTokenizer(sqliteHandle(db));
}

bool SearchIndex::registerTokenizer(sqlite3 *handle)
{
    return lumidex_register_ngram_tokenizer(handle) == SQLITE_OK &&
           lumidex_register_absent_function(handle) == SQLITE_OK &&
           lumidex_register_word_tokenizer(handle) == SQLITE_OK &&
           lumidex_register_piece_tokenizer(handle) == SQLITE_OK &&
           lumidex_register_keys_function(handle) == SQLITE_OK &&
           lumidex_register_phrase_keys_function(handle) == SQLITE_OK;
}

QStringList SearchIndex::schema()
{
    return statementsOf(objectsOf(Kind::NgramAndAbsent)) + wordSchema(Words::Pieces);
}

QStringList SearchIndex::wordSchema(Words words)
{
    return words == Words::None ? QStringList() : statementsOf(wordObjects(words));
}

QStringList SearchIndex::ngramSchema()
{
    return statementsOf(objectsOf(Kind::Ngram));
}

QString SearchIndex::logTable(Kind kind)
{
    return (kind == Kind::NgramAndAbsent ? IndexPrefix : EarlierNgramPrefix) +
           QStringLiteral("_log");
}

QStringList SearchIndex::trigramSchema()
{
    return {TrigramTable, TrigramInsert, TrigramDelete, TrigramUpdate};
}

SearchIndex::Kind SearchIndex::find(QSqlDatabase &db)
{
    // A file that cannot say is searched by the scan, which then reports
    // whatever is wrong with it.
    try {
        for (const Kind kind : {Kind::NgramAndAbsent, Kind::Ngram}) {
            if (holds(db, objectsOf(kind))) {
                // Without FTS5 or the tokenizer the tables cannot be read.
                exec(db, QStringLiteral("SELECT rowid FROM winfun_ngram WHERE 0"));
                if (kind == Kind::NgramAndAbsent)
                    exec(db, QStringLiteral("SELECT rowid FROM winfun_absent WHERE 0"));
                return kind;
            }
        }
        if (holds(db, {{QStringLiteral("winfun_search"), TrigramTable},
                       {QStringLiteral("winfun_search_insert"), TrigramInsert},
                       {QStringLiteral("winfun_search_delete"), TrigramDelete},
                       {QStringLiteral("winfun_search_update"), TrigramUpdate}})) {
            exec(db, QStringLiteral("SELECT rowid FROM winfun_search WHERE 0"));
            return Kind::Trigram;
        }
    } catch (const StoreError &) {
    }
    return Kind::None;
}

SearchIndex::Words SearchIndex::findWords(QSqlDatabase &db)
{
    try {
        for (const Words words : {Words::Pieces, Words::Whole}) {
            if (holds(db, wordObjects(words))) {
                exec(db, QStringLiteral("SELECT rowid FROM %1 WHERE 0").arg(wordTable(words)));
                return words;
            }
        }
    } catch (const StoreError &) {
    }
    return Words::None;
}

QString SearchIndex::wordTable(Words words)
{
    return words == Words::Pieces ? QStringLiteral("winfun_pieces")
                                  : QStringLiteral("winfun_words");
}

QString SearchIndex::wordLogTable(Words words)
{
    return wordTable(words) + QStringLiteral("_log");
}

void SearchIndex::catchUpWords(QSqlDatabase &db, Words words)
{
    // As catchUp below: the words a row was indexed with go, its words now
    // come in.
    const QString table = wordTable(words);
    const QString log = wordLogTable(words);
    exec(db,
         QStringLiteral("INSERT INTO %2(%2, rowid, name, \"explain\", other, others)"
                        " SELECT 'delete', id, name, \"explain\", other, others"
                        " FROM %1 WHERE indexed AND seq IN (SELECT min(seq) FROM %1 GROUP BY id)")
             .arg(log, table));
    exec(db, QStringLiteral("INSERT INTO %2(rowid, name, \"explain\", other, others)"
                            " SELECT id, name, \"explain\", other, others FROM winfun"
                            " WHERE id IN (SELECT id FROM %1)")
                 .arg(log, table));
    exec(db, QStringLiteral("DELETE FROM ") + log);
    mergeSmall(db, table);
}

void SearchIndex::catchUp(QSqlDatabase &db, Kind kind)
{
    // The first note of a row tells what the indexes hold of it: its values
    // then, or nothing when it came after. Whatever happened to it since, the
    // indexes then take the row as it is now, if it is still there.
    const QString log = logTable(kind);
    const QString first =
        QStringLiteral(" FROM %1 WHERE indexed AND seq IN (SELECT min(seq) FROM %1 GROUP BY id)")
            .arg(log);
    const QString changed = QStringLiteral(" FROM winfun WHERE id IN (SELECT id FROM %1)").arg(log);
    exec(db,
         QStringLiteral("INSERT INTO winfun_ngram(winfun_ngram, rowid, name, \"explain\","
                        " other, others) SELECT 'delete', id, name, \"explain\", other, others") +
             first);
    if (kind == Kind::NgramAndAbsent)
        exec(db, QStringLiteral("INSERT INTO winfun_absent(winfun_absent, rowid, absent)"
                                " SELECT 'delete', id, ") +
                     AbsentOf + first);
    exec(db, QStringLiteral("INSERT INTO winfun_ngram(rowid, name, \"explain\", other, others)"
                            " SELECT id, name, \"explain\", other, others") +
                 changed);
    if (kind == Kind::NgramAndAbsent)
        exec(db, QStringLiteral("INSERT INTO winfun_absent(rowid, absent) SELECT id, ") + AbsentOf +
                     changed);
    exec(db, QStringLiteral("DELETE FROM ") + log);
    mergeSmall(db, QStringLiteral("winfun_ngram"));
    if (kind == Kind::NgramAndAbsent)
        mergeSmall(db, QStringLiteral("winfun_absent"));
}

void SearchIndex::optimize(QSqlDatabase &db)
{
    for (const QString &table : {QStringLiteral("winfun_ngram"), QStringLiteral("winfun_absent"),
                                 wordTable(Words::Pieces)})
        exec(db, QStringLiteral("INSERT INTO %1(%1) VALUES('optimize')").arg(table));
}
