#include "sqliteengine.h"

#include "namelist.h"
#include "storeerror.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <limits>
#include <sqlite3.h>

namespace SqliteEngine {

namespace {

// Long enough to ride out another program's short write, short enough that
// the user hears of a lock that does not go away.
constexpr int BusyTimeoutMs = 5000;

QSqlDatabase open(const QString &connectionName, const QString &path, const char *mode)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    // A URI keeps "#", "%" and "?" in a path from being read as URI syntax,
    // and mode=rw keeps a missing file from being created empty.
    db.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) +
                       QStringLiteral("?mode=") + QLatin1String(mode));
    db.setConnectOptions(
        QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
    if (!db.open()) {
        const QString text = message(db.lastError());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw StoreError(text);
    }
    return db;
}

// The keyword search index. The trigram tokenizer indexes every run of three
// characters, letter case folded, so any substring of three characters or
// more can be looked up; rows are kept in step by the triggers below. The
// index stores no positions (detail=none): it only narrows the rows whose
// text is then checked, and it costs a quarter of the space this way.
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
    QSqlQuery query(db);
    if (!query.exec(sql))
        throw StoreError(message(query.lastError()));
}

} // namespace

QString message(const QSqlError &error)
{
    const QString text = error.databaseText();
    return text.isEmpty() ? error.text() : text;
}

QSqlDatabase openExisting(const QString &connectionName, const QString &path)
{
    QSqlDatabase db = open(connectionName, path, "rw");
    // A file that is not a database opens without complaint and fails only at
    // its first statement, so ask it something now.
    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
        const QString text = message(probe.lastError());
        probe = QSqlQuery();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw StoreError(text);
    }
    return db;
}

QSqlDatabase createNew(const QString &connectionName, const QString &path)
{
    if (QFileInfo::exists(path))
        throw StoreError(QStringLiteral("文件已存在: %1").arg(path));
    QSqlDatabase db = open(connectionName, path, "rwc");
    createSchema(db);
    return db;
}

void createSchema(QSqlDatabase &db)
{
    // name and libsclass compare without regard to letter case. The integer
    // key keeps each row's identity stable, so the row being edited is the
    // row written back.
    exec(db, QStringLiteral("CREATE TABLE winfun ("
                            " id INTEGER PRIMARY KEY,"
                            " name TEXT COLLATE NOCASE,"
                            " libsclass TEXT COLLATE NOCASE,"
                            " class INTEGER,"
                            " win95 TEXT,"
                            " winnt TEXT,"
                            " \"explain\" TEXT,"
                            " \"declare\" TEXT,"
                            " others TEXT,"
                            " returned TEXT,"
                            " parameter TEXT,"
                            " other TEXT,"
                            " recode TEXT,"
                            " sign BOOLEAN DEFAULT 0)"));
    exec(db, QStringLiteral("CREATE INDEX winfun_name ON winfun(name)"));
    // The bookmarked names at start-up come from this small index instead of
    // a scan of the whole table.
    exec(db, QStringLiteral("CREATE INDEX winfun_bookmarked ON winfun(name) WHERE sign=1"));
    exec(db, SearchIndexTable);
    exec(db, SearchIndexInsert);
    exec(db, SearchIndexDelete);
    exec(db, SearchIndexUpdate);
}

namespace {

sqlite3 *handleOf(QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw StoreError(QStringLiteral("数据库连接不是 SQLite 连接"));
    sqlite3 *result = *static_cast<sqlite3 *const *>(handle.constData());
    if (!result)
        throw StoreError(QStringLiteral("数据库连接未打开"));
    return result;
}

// Binds the way Qt's SQLite driver does, so that a statement finds the same
// rows through either path.
int bind(sqlite3_stmt *stmt, int index, const QVariant &value)
{
    if (value.isNull())
        return sqlite3_bind_null(stmt, index);
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return sqlite3_bind_int64(stmt, index, value.toLongLong());
    case QMetaType::Double:
        return sqlite3_bind_double(stmt, index, value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob64(stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                   SQLITE_TRANSIENT);
    }
    default: {
        const QString text = value.toString();
        return sqlite3_bind_text16(stmt, index, text.utf16(), int(text.size() * sizeof(QChar)),
                                   SQLITE_TRANSIENT);
    }
    }
}

struct Statement
{
    sqlite3_stmt *stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

[[noreturn]] void failWith(sqlite3 *handle)
{
    throw StoreError(QString::fromUtf8(sqlite3_errmsg(handle)));
}

} // namespace

QString readTexts(QSqlDatabase &db, const QString &sql,
                  const QList<std::pair<QString, QVariant>> &params, NameList &names)
{
    sqlite3 *handle = handleOf(db);
    Statement statement;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &statement.stmt, nullptr) !=
        SQLITE_OK)
        failWith(handle);
    if (!statement.stmt || sqlite3_column_count(statement.stmt) < 1)
        throw StoreError(QStringLiteral("语句不返回数据: %1").arg(sql));
    for (const auto &[placeholder, value] : params) {
        const int index =
            sqlite3_bind_parameter_index(statement.stmt, placeholder.toUtf8().constData());
        if (index == 0)
            throw StoreError(QStringLiteral("语句中没有参数 %1").arg(placeholder));
        if (bind(statement.stmt, index, value) != SQLITE_OK)
            failWith(handle);
    }
    const QString column = QString::fromUtf8(sqlite3_column_name(statement.stmt, 0));
    int rc;
    while ((rc = sqlite3_step(statement.stmt)) == SQLITE_ROW) {
        const auto *chars = static_cast<const QChar *>(sqlite3_column_text16(statement.stmt, 0));
        const int bytes = sqlite3_column_bytes16(statement.stmt, 0);
        if (names.text.size() + bytes / 2 > std::numeric_limits<quint32>::max())
            throw StoreError(QStringLiteral("名称列表过长"));
        names.append(QStringView(chars, bytes / qsizetype(sizeof(QChar))));
    }
    if (rc != SQLITE_DONE)
        failWith(handle);
    return column;
}

bool hasSearchIndex(QSqlDatabase &db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE name IN"
                                   " ('winfun_search', 'winfun_search_insert',"
                                   " 'winfun_search_delete', 'winfun_search_update')")))
        return false;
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
    if (found != expected.size())
        return false;
    // An engine without FTS5 cannot read the table.
    QSqlQuery probe(db);
    return probe.exec(QStringLiteral("SELECT rowid FROM winfun_search WHERE 0"));
}

QString searchIndexCondition()
{
    return QStringLiteral(
        "id IN (SELECT rowid FROM winfun_search WHERE winfun_search MATCH :match)");
}

bool searchIndexNarrows(QSqlDatabase &db, const QStringList &terms)
{
    QSqlQuery size(db);
    if (!size.exec(QStringLiteral("SELECT max(id) / 3 FROM winfun")) || !size.next())
        throw StoreError(message(size.lastError()));
    const qint64 limit = size.value(0).toLongLong();
    if (limit <= 0 || terms.isEmpty())
        return false;
    // Counting stops at the limit, so a term found everywhere costs a third
    // of its list. One rare term is enough and is cheap to find.
    QSqlQuery count(db);
    count.prepare(QStringLiteral("SELECT count(*) FROM (SELECT rowid FROM winfun_search"
                                 " WHERE winfun_search MATCH :match LIMIT :limit)"));
    const auto found = [&](const QString &query) {
        count.bindValue(QStringLiteral(":match"), query);
        count.bindValue(QStringLiteral(":limit"), limit);
        if (!count.exec() || !count.next())
            throw StoreError(message(count.lastError()));
        const qint64 n = count.value(0).toLongLong();
        count.finish();
        return n;
    };
    for (qsizetype i = 0; i < terms.size() && i < 2; ++i) {
        if (found(terms.at(i)) < limit)
            return true;
    }
    return terms.size() > 2 && found(searchIndexQuery(terms)) < limit;
}

QString searchIndexQuery(const QStringList &terms)
{
    return terms.join(QLatin1String(" AND "));
}

QString searchIndexQuery(const QString &keyword)
{
    return searchIndexQuery(searchIndexTerms(keyword));
}

QStringList searchIndexTerms(const QString &keyword)
{
    // The keyword as characters (code points), as LIKE and the tokenizer count
    // them. A NUL would end the LIKE pattern early, and a lone surrogate is
    // read differently by the two: leave such keywords to the scan.
    // Each character is kept as the place where it starts in the keyword.
    QList<qsizetype> starts;
    QList<bool> wildcards;
    for (qsizetype i = 0; i < keyword.size(); ++i) {
        const QChar c = keyword.at(i);
        starts.append(i);
        wildcards.append(c == QLatin1Char('%') || c == QLatin1Char('_'));
        if (c.isHighSurrogate() && i + 1 < keyword.size() && keyword.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate() || c.isNull())
            return {};
    }
    starts.append(keyword.size());

    // Each trigram of each run as an FTS string, all of them required. A
    // string in quotes is never read as query syntax (AND, NEAR, "-", "*"),
    // and a quote inside it is doubled. Any subset of the trigrams still
    // finds every matching row, so a pasted page of text stops at a few.
    constexpr qsizetype MaxTerms = 16;
    QStringList terms;
    QSet<QString> seen;
    qsizetype runStart = 0;
    const qsizetype count = wildcards.size();
    for (qsizetype i = 0; i <= count && terms.size() < MaxTerms; ++i) {
        if (i < count && !wildcards.at(i))
            continue;
        for (qsizetype t = runStart; t + 3 <= i && terms.size() < MaxTerms; ++t) {
            QString term = keyword.mid(starts.at(t), starts.at(t + 3) - starts.at(t));
            if (seen.contains(term))
                continue;
            seen.insert(term);
            term.replace(QLatin1Char('"'), QLatin1String("\"\""));
            terms.append(QLatin1Char('"') + term + QLatin1Char('"'));
        }
        runStart = i + 1;
    }
    return terms;
}

void remove(const QString &connectionName)
{
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

} // namespace SqliteEngine
