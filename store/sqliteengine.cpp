#include "sqliteengine.h"

#include "connectionhandle.h"
#include "keywordsearch.h"
#include "namereader.h"
#include "storeerror.h"
#include "winfuncolumns.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlQuery>
#include <QUrl>

#include <sys/stat.h>

namespace {

// Long enough to ride out another program's short write, short enough that
// the user hears of a lock that does not go away.
constexpr int BusyTimeoutMs = 5000;

QSqlDatabase &openFile(ConnectionHandle &handle, const QString &path, const char *mode)
{
    QSqlDatabase &db = handle.add(QStringLiteral("QSQLITE"));
    // A URI keeps "#", "%" and "?" in a path from being read as URI syntax,
    // and mode=rw keeps a missing file from being created empty.
    db.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) +
                       QStringLiteral("?mode=") + QLatin1String(mode));
    db.setConnectOptions(
        QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
    if (!db.open()) {
        const StoreError error = StoreError::from(db.lastError());
        handle.remove();
        throw error;
    }
    return db;
}

const QString SearchIndexTable =
    QStringLiteral("CREATE VIRTUAL TABLE winfun_search USING fts5("
                   "name, \"explain\", other, others, content='winfun', content_rowid='id',"
                   " tokenize='trigram', detail='none', columnsize=0)");
const QString SearchIndexInsert =
    QStringLiteral("CREATE TRIGGER winfun_search_insert AFTER INSERT ON winfun BEGIN"
                   " INSERT INTO winfun_search(rowid, name, \"explain\", other, others)"
                   " VALUES (new.id, new.name, new.\"explain\", new.other, new.others); END");
const QString SearchIndexDelete = QStringLiteral(
    "CREATE TRIGGER winfun_search_delete AFTER DELETE ON winfun BEGIN"
    " INSERT INTO winfun_search(winfun_search, rowid, name, \"explain\", other, others)"
    " VALUES ('delete', old.id, old.name, old.\"explain\", old.other, old.others); END");
// Only a change of an indexed column touches the index: setting a bookmark
// does not.
const QString SearchIndexUpdate = QStringLiteral(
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

QString columnDefinition(const WinfunColumn &column)
{
    static const QHash<WinfunColumn::Kind, QString> types = {
        {WinfunColumn::Kind::Text, QStringLiteral("TEXT")},
        {WinfunColumn::Kind::Integer, QStringLiteral("INTEGER")},
        {WinfunColumn::Kind::YesNo, QStringLiteral("TEXT")},
        {WinfunColumn::Kind::Boolean, QStringLiteral("BOOLEAN")},
    };
    QString text =
        QLatin1Char('"') + column.name + QStringLiteral("\" ") + types.value(column.kind);
    if (column.foldsCase)
        text += QStringLiteral(" COLLATE NOCASE");
    if (!column.defaultValue.isNull()) {
        const QVariant value = column.defaultValue;
        text += QStringLiteral(" DEFAULT ") + (value.typeId() == QMetaType::Bool
                                                   ? QString::number(value.toBool() ? 1 : 0)
                                                   : value.toString());
    }
    return text;
}

qint64 firstNumber(QSqlQuery query)
{
    if (!query.next())
        throw StoreError::from(query.lastError());
    return query.value(0).toLongLong();
}

// Whether the index, asked for the terms, finds less than a third of the
// table. When it finds more, reading the rows it finds one by one costs as
// much as the scan or more, so the search scans instead.
bool indexNarrows(QSqlDatabase &db, const QStringList &terms)
{
    const qint64 limit =
        firstNumber(Statement{QStringLiteral("SELECT max(id) / 3 FROM winfun"), {}}.run(db));
    if (limit <= 0 || terms.isEmpty())
        return false;
    // Counting stops at the limit, so a term found everywhere costs a third
    // of its list. One rare term is enough and is cheap to find.
    const auto found = [&](const QString &query) {
        return firstNumber(KeywordSearch::indexCount(query, limit).run(db));
    };
    for (qsizetype i = 0; i < terms.size() && i < 2; ++i) {
        if (found(terms.at(i)) < limit)
            return true;
    }
    return terms.size() > 2 && found(KeywordSearch::indexQuery(terms)) < limit;
}

// Whether the rows of sqlite_master name the index, its table and triggers
// exactly as createSchema makes them.
bool matchesSchema(QSqlQuery &query)
{
    const QHash<QString, QString> expected = {
        {QStringLiteral("winfun_search"), SearchIndexTable},
        {QStringLiteral("winfun_search_insert"), SearchIndexInsert},
        {QStringLiteral("winfun_search_delete"), SearchIndexDelete},
        {QStringLiteral("winfun_search_update"), SearchIndexUpdate},
    };
    int found = 0;
    while (query.next()) {
        if (expected.value(query.value(0).toString()) != query.value(1).toString())
            return false;
        ++found;
    }
    return found == expected.size();
}

} // namespace

SqliteEngine::SqliteEngine(const QString &path) : m_path(path) {}

std::optional<SqliteEngine::FileIdentity> SqliteEngine::identityOfPath() const
{
    struct stat info = {};
    if (stat(QFile::encodeName(m_path).constData(), &info) != 0)
        return std::nullopt;
    return FileIdentity{quint64(info.st_dev), quint64(info.st_ino)};
}

void SqliteEngine::open(ConnectionHandle &handle)
{
    m_searchIndex.reset();
    QSqlDatabase &db = openFile(handle, m_path, "rw");
    m_opened = identityOfPath();
    // A file that is not a database opens without complaint and fails only at
    // its first statement, so ask it something now.
    try {
        exec(db, QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (const StoreError &) {
        handle.remove();
        throw;
    }
}

void SqliteEngine::beforeStatement(QSqlDatabase &db)
{
    // Another program may have removed the file or put another in its place
    // (an import with --replace does). The connection still reads the old
    // file, which no one will see again, and SQLite refuses to write to it
    // with "attempt to write a readonly database"; the user hears what
    // happened instead, before anything is asked or written.
    if (identityOfPath() != m_opened)
        throw StoreError(QStringLiteral("数据库文件 %1 已被替换或删除，本次操作未执行。"
                                        "请先把尚未保存的内容复制出来，再关闭并重新启动本程序，"
                                        "以打开现在的数据库文件")
                             .arg(QDir::toNativeSeparators(m_path)));
    // Another program may have changed the tables since our last statement.
    // SQLite notices only when a statement runs, and then prepares it anew
    // with other columns, which Qt's driver does not expect: it copies the
    // row with the column count of the first preparation, past the end of
    // its buffer. A statement that reads the schema brings it up to date
    // before the caller's statement is prepared.
    // Its failure (a lock that did not go) is the caller's failure: waiting
    // again for the caller's statement would double the wait.
    exec(db, QStringLiteral("SELECT 1 FROM sqlite_master LIMIT 1"));
}

NameList SqliteEngine::readNames(QSqlDatabase &db, const Statement &statement)
{
    return NameReader(db).read(statement);
}

Statement SqliteEngine::searchStatement(QSqlDatabase &db, const SearchFilter &filter)
{
    const KeywordSearch search(filter);
    bool narrowed = false;
    if (!search.indexTerms().isEmpty()) {
        if (!m_searchIndex)
            m_searchIndex = hasSearchIndex(db);
        narrowed = *m_searchIndex && indexNarrows(db, search.indexTerms());
    }
    return search.statement(narrowed);
}

Statement SqliteEngine::allNames() const
{
    // Answered from the index on name, in its order.
    return {QStringLiteral("SELECT name FROM winfun"), {}};
}

Statement SqliteEngine::bookmarkedNames() const
{
    // The words of the partial index winfun_bookmarked, so that it answers.
    return {QStringLiteral("SELECT name FROM winfun WHERE sign=1"), {}};
}

Statement SqliteEngine::entriesNamed(const QString &name) const
{
    return {QStringLiteral("SELECT * FROM winfun WHERE name=:name"),
            {{QStringLiteral(":name"), name}}};
}

Statement SqliteEngine::allEntries() const
{
    return {QStringLiteral("SELECT * FROM winfun ORDER BY id"), {}};
}

Statement SqliteEngine::noEntry() const
{
    return {QStringLiteral("SELECT * FROM winfun WHERE 0"), {}};
}

Statement SqliteEngine::setBookmark(const QVariant &key, const QString &name) const
{
    // The name too: the key of a row that another program removed may have
    // been given to a new row meanwhile.
    return {QStringLiteral("UPDATE winfun SET sign=1 WHERE id=:key AND name IS :name"),
            {{QStringLiteral(":key"), key}, {QStringLiteral(":name"), name}}};
}

Statement SqliteEngine::clearBookmark(const QString &name) const
{
    return {QStringLiteral("UPDATE winfun SET sign=0 WHERE name=:name"),
            {{QStringLiteral(":name"), name}}};
}

QString SqliteEngine::sameValue(const QString &column, const QString &placeholder) const
{
    return QStringLiteral("\"%1\" IS %2").arg(column, placeholder);
}

void SqliteEngine::createNew(ConnectionHandle &handle, const QString &path)
{
    if (QFileInfo::exists(path))
        throw StoreError(QStringLiteral("文件已存在: %1").arg(path));
    createSchema(openFile(handle, path, "rwc"));
}

void SqliteEngine::createSchema(QSqlDatabase &db)
{
    // The integer key keeps each row's identity stable, so the row being
    // edited is the row written back.
    QStringList columns = {QStringLiteral("id INTEGER PRIMARY KEY")};
    for (const WinfunColumn &column : WinfunColumns::all())
        columns.append(columnDefinition(column));
    exec(db, QStringLiteral("CREATE TABLE winfun (%1)").arg(columns.join(QStringLiteral(", "))));
    exec(db, QStringLiteral("CREATE INDEX winfun_name ON winfun(name)"));
    // The bookmarked names at start-up come from this small index instead of
    // a scan of the whole table.
    exec(db, QStringLiteral("CREATE INDEX winfun_bookmarked ON winfun(name) WHERE sign=1"));
    exec(db, SearchIndexTable);
    exec(db, SearchIndexInsert);
    exec(db, SearchIndexDelete);
    exec(db, SearchIndexUpdate);
}

bool SqliteEngine::hasSearchIndex(QSqlDatabase &db)
{
    // A file that cannot say is searched by the scan, which then reports
    // whatever is wrong with it.
    try {
        QSqlQuery query = Statement{
            QStringLiteral("SELECT name, sql FROM sqlite_master WHERE name IN"
                           " ('winfun_search', 'winfun_search_insert',"
                           " 'winfun_search_delete', 'winfun_search_update')"),
            {}}.run(db);
        if (!matchesSchema(query))
            return false;
        // An engine without FTS5 cannot read the table.
        exec(db, QStringLiteral("SELECT rowid FROM winfun_search WHERE 0"));
        return true;
    } catch (const StoreError &) {
        return false;
    }
}
