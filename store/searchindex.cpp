#include "searchindex.h"

#include "ngramtokenizer.h"
#include "sqlitehandle.h"
#include "statement.h"
#include "storeerror.h"

#include <QHash>
#include <QSqlQuery>

namespace {

const QString NgramTable =
    QStringLiteral("CREATE VIRTUAL TABLE winfun_ngram USING fts5("
                   "name, \"explain\", other, others, content='winfun', content_rowid='id',"
                   " tokenize='" LUMIDEX_NGRAM_TOKENIZER "', detail='none', columnsize=0)");
// One row per change: the row's key, and whether the index holds the row with
// the values given (its values before the change).
const QString NgramLog =
    QStringLiteral("CREATE TABLE winfun_ngram_log (seq INTEGER PRIMARY KEY, id, indexed,"
                   " name, \"explain\", other, others)");
const QString NgramInsert =
    QStringLiteral("CREATE TRIGGER winfun_ngram_insert AFTER INSERT ON winfun BEGIN"
                   " INSERT INTO winfun_ngram_log (id, indexed) VALUES (new.id, 0); END");
const QString NgramDelete =
    QStringLiteral("CREATE TRIGGER winfun_ngram_delete AFTER DELETE ON winfun BEGIN"
                   " INSERT INTO winfun_ngram_log (id, indexed, name, \"explain\", other, others)"
                   " VALUES (old.id, 1, old.name, old.\"explain\", old.other, old.others); END");
// Only a change of an indexed column counts: setting a bookmark does not.
const QString NgramUpdate = QStringLiteral(
    "CREATE TRIGGER winfun_ngram_update AFTER UPDATE OF id, name, \"explain\", other, others"
    " ON winfun BEGIN"
    " INSERT INTO winfun_ngram_log (id, indexed, name, \"explain\", other, others)"
    " VALUES (old.id, 1, old.name, old.\"explain\", old.other, old.others);"
    " INSERT INTO winfun_ngram_log (id, indexed) SELECT new.id, 0 WHERE new.id IS NOT old.id;"
    " END");
// A row that INSERT OR REPLACE or UPDATE OR REPLACE removes to make room
// goes without its delete trigger: it is noted before.
const QString NgramReplaceInsert = QStringLiteral(
    "CREATE TRIGGER winfun_ngram_replace_insert BEFORE INSERT ON winfun BEGIN"
    " INSERT INTO winfun_ngram_log (id, indexed, name, \"explain\", other, others)"
    " SELECT id, 1, name, \"explain\", other, others FROM winfun WHERE id = new.id; END");
const QString NgramReplaceUpdate = QStringLiteral(
    "CREATE TRIGGER winfun_ngram_replace_update BEFORE UPDATE OF id ON winfun"
    " WHEN new.id IS NOT old.id BEGIN"
    " INSERT INTO winfun_ngram_log (id, indexed, name, \"explain\", other, others)"
    " SELECT id, 1, name, \"explain\", other, others FROM winfun WHERE id = new.id; END");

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
bool holds(QSqlDatabase &db, const QHash<QString, QString> &expected)
{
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

} // namespace

bool SearchIndex::registerTokenizer(QSqlDatabase &db)
{
    return lumidex_register_ngram_tokenizer(sqliteHandle(db)) == SQLITE_OK;
}

QStringList SearchIndex::schema()
{
    return {NgramTable,  NgramLog,           NgramInsert,       NgramDelete,
            NgramUpdate, NgramReplaceInsert, NgramReplaceUpdate};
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
        if (holds(db, {{QStringLiteral("winfun_ngram"), NgramTable},
                       {QStringLiteral("winfun_ngram_log"), NgramLog},
                       {QStringLiteral("winfun_ngram_insert"), NgramInsert},
                       {QStringLiteral("winfun_ngram_delete"), NgramDelete},
                       {QStringLiteral("winfun_ngram_update"), NgramUpdate},
                       {QStringLiteral("winfun_ngram_replace_insert"), NgramReplaceInsert},
                       {QStringLiteral("winfun_ngram_replace_update"), NgramReplaceUpdate}})) {
            // Without FTS5 or the tokenizer the table cannot be read.
            exec(db, QStringLiteral("SELECT rowid FROM winfun_ngram WHERE 0"));
            return Kind::Ngram;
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

void SearchIndex::catchUp(QSqlDatabase &db)
{
    // The first note of a row tells what the index holds of it: its values
    // then, or nothing when it came after. Whatever happened to it since, the
    // index then takes the row as it is now, if it is still there.
    exec(db, QStringLiteral(
                 "INSERT INTO winfun_ngram(winfun_ngram, rowid, name, \"explain\", other, others)"
                 " SELECT 'delete', id, name, \"explain\", other, others FROM winfun_ngram_log"
                 " WHERE indexed AND seq IN (SELECT min(seq) FROM winfun_ngram_log GROUP BY id)"));
    exec(db, QStringLiteral("INSERT INTO winfun_ngram(rowid, name, \"explain\", other, others)"
                            " SELECT id, name, \"explain\", other, others FROM winfun"
                            " WHERE id IN (SELECT id FROM winfun_ngram_log)"));
    exec(db, QStringLiteral("DELETE FROM winfun_ngram_log"));
}
