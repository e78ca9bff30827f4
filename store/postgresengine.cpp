#include "postgresengine.h"

#include "connectionhandle.h"
#include "postgresnamereader.h"
#include "winfuncolumns.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlQuery>

#include <libpq-fe.h>
#include <poll.h>

namespace {

// Long enough for a server across a slow network, short enough that a user
// who starts the program hears soon of a server that does not answer.
constexpr int ConnectTimeoutSeconds = 10;

// The rows' text that the keyword search looks in, as the trigram index
// holds it: the four searched columns, folded, one after the other. A
// keyword found in one of them is found in this text, so the index narrows
// the rows without losing any; the columns themselves decide.
const QString SearchText = QStringLiteral(
    "lower((coalesce(name, '') || E'\\x1f' || coalesce(\"explain\", '') || E'\\x1f' ||"
    " coalesce(other, '') || E'\\x1f' || coalesce(others, '')) COLLATE \"C\")");

const QString Bookmarked = QStringLiteral(
    "EXISTS (SELECT 1 FROM bookmark b WHERE b.entry = w.id AND b.username = current_user)");

const QString Vanished = QStringLiteral("找不到要更新的记录，它可能已被其他程序删除");

QString foldedColumn(const QString &column)
{
    return QStringLiteral("lower(%1 COLLATE \"C\")").arg(column);
}

// A statement without values, sent as it is: the server prepares only
// queries and changes of rows, not the statements that make the schema.
void exec(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        throw StoreError::from(query.lastError());
}

// Whether the keyword holds a run of three letters or digits between its
// wildcards: only such a run gives the trigram index something to look up.
// Without one the index would have to hand over every row, and the search
// reads the table instead.
bool hasTrigramRun(const QString &keyword)
{
    int run = 0;
    for (const QChar c : keyword) {
        run = c.isLetterOrNumber() ? run + 1 : 0;
        if (run >= 3)
            return true;
    }
    return false;
}

// The SQLSTATE in a message of libpq's verbose form ("FATAL:  28P01: ..."),
// whatever language the words are in; empty when the server sent none,
// which means the client never got to talk to it. Every SQLSTATE holds a
// digit, no severity word does.
QString sqlState(const QString &message)
{
    static const QRegularExpression code(QStringLiteral(":\\s+((?=[0-9A-Z]*[0-9])[0-9A-Z]{5}):"));
    const QRegularExpressionMatch match = code.match(message);
    return match.hasMatch() ? match.captured(1) : QString();
}

// The server as messages name it.
QString serverName(const DatabaseSettings &settings)
{
    return QStringLiteral("%1（端口 %2）")
        .arg(settings.host.isEmpty() ? QStringLiteral("localhost") : settings.host)
        .arg(settings.port);
}

QString firstLine(const QString &text)
{
    return text.section(QLatin1Char('\n'), 0, 0).trimmed();
}

// Why a connection with these settings cannot be opened: a connection of its
// own through libpq, whose verbose messages carry the server's SQLSTATE.
StoreError diagnose(const DatabaseSettings &settings)
{
    const QByteArray host = settings.host.toUtf8(), port = QByteArray::number(settings.port),
                     name = settings.name.toUtf8(), user = settings.user.toUtf8(),
                     password = settings.password.toUtf8(), sslMode = settings.sslMode.toUtf8(),
                     timeout = QByteArray::number(ConnectTimeoutSeconds);
    QList<const char *> keys = {"host", "port", "dbname", "user", "connect_timeout"};
    QList<const char *> values = {host.constData(), port.constData(), name.constData(),
                                  user.constData(), timeout.constData()};
    if (!settings.password.isEmpty()) {
        keys.append("password");
        values.append(password.constData());
    }
    if (!settings.sslMode.isEmpty()) {
        keys.append("sslmode");
        values.append(sslMode.constData());
    }
    keys.append(nullptr);
    values.append(nullptr);

    PGconn *conn = PQconnectStartParams(keys.constData(), values.constData(), 0);
    QString message;
    bool needsPassword = false;
    if (conn) {
        PQsetErrorVerbosity(conn, PQERRORS_VERBOSE);
        PostgresPollingStatusType status =
            PQstatus(conn) == CONNECTION_BAD ? PGRES_POLLING_FAILED : PGRES_POLLING_WRITING;
        while (status != PGRES_POLLING_OK && status != PGRES_POLLING_FAILED) {
            pollfd fd = {PQsocket(conn), short(status == PGRES_POLLING_READING ? POLLIN : POLLOUT),
                         0};
            if (fd.fd < 0 || poll(&fd, 1, ConnectTimeoutSeconds * 1000) <= 0)
                break;
            status = PQconnectPoll(conn);
        }
        message = QString::fromUtf8(PQerrorMessage(conn));
        needsPassword = PQconnectionNeedsPassword(conn);
        PQfinish(conn);
    }

    const QString where = serverName(settings);
    const QString code = sqlState(message);
    const auto unavailable = [](const QString &text) {
        return StoreError(text, StoreError::Kind::Unavailable);
    };
    if (code == QLatin1String("28P01"))
        return unavailable(QStringLiteral("数据库服务器 %1拒绝了用户 %2 的登录：用户名或密码不正确")
                               .arg(where, settings.user));
    if (code == QLatin1String("28000"))
        return unavailable(QStringLiteral("数据库服务器 %1不允许用户 %2 连接数据库 %3")
                               .arg(where, settings.user, settings.name));
    if (code == QLatin1String("3D000"))
        return unavailable(
            QStringLiteral("数据库服务器 %1上没有数据库 %2").arg(where, settings.name));
    if (needsPassword)
        return unavailable(QStringLiteral("数据库服务器 %1要求用户 %2 提供密码，但没有设置 "
                                          "DatabasePassword")
                               .arg(where, settings.user));
    if (code.isEmpty())
        return unavailable(
            QStringLiteral("无法连接数据库服务器 %1：%2").arg(where, firstLine(message)));
    return unavailable(QStringLiteral("无法打开数据库服务器 %1上的数据库 %2：%3")
                           .arg(where, settings.name, firstLine(message)));
}

} // namespace

PostgresEngine::PostgresEngine(const DatabaseSettings &settings) : m_settings(settings) {}

QString PostgresEngine::folded(const QString &text)
{
    QString result = text;
    for (QChar &c : result) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return result;
}

QSqlDatabase &PostgresEngine::connect(ConnectionHandle &handle, const DatabaseSettings &settings)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        throw StoreError(
            QStringLiteral("没有 Qt 的 PostgreSQL 驱动（Debian 软件包 libqt6sql6-psql），"
                           "无法连接数据库服务器"),
            StoreError::Kind::Unavailable);
    QSqlDatabase &db = handle.add(QStringLiteral("QPSQL"));
    db.setHostName(settings.host);
    db.setPort(settings.port);
    db.setDatabaseName(settings.name);
    db.setUserName(settings.user);
    db.setPassword(settings.password);
    QStringList options = {QStringLiteral("connect_timeout=%1").arg(ConnectTimeoutSeconds),
                           QStringLiteral("application_name=lumidex")};
    if (!settings.sslMode.isEmpty())
        options.append(QStringLiteral("sslmode=") + settings.sslMode);
    db.setConnectOptions(options.join(QLatin1Char(';')));
    if (!db.open()) {
        handle.remove();
        throw diagnose(settings);
    }
    return db;
}

void PostgresEngine::open(ConnectionHandle &handle)
{
    QSqlDatabase &db = connect(handle, m_settings);
    try {
        QSqlQuery query = Statement{
            QStringLiteral("SELECT to_regclass('winfun') IS NOT NULL,"
                           " to_regclass('bookmark') IS NOT NULL"),
            {}}.run(db);
        if (!query.next())
            throw StoreError::from(query.lastError());
        for (const int column : {0, 1}) {
            if (!query.value(column).toBool())
                throw StoreError(
                    QStringLiteral("数据库服务器 %1上的数据库 %2 中没有表 %3")
                        .arg(serverName(m_settings), m_settings.name,
                             column == 0 ? QStringLiteral("winfun") : QStringLiteral("bookmark")),
                    StoreError::Kind::Unavailable);
        }
    } catch (const StoreError &) {
        handle.remove();
        throw;
    }
}

NameList PostgresEngine::readNames(QSqlDatabase &db, const Statement &statement)
{
    try {
        return PostgresNameReader(db).read(statement);
    } catch (const StoreError &error) {
        throw refine(error, false);
    }
}

NameList PostgresEngine::searchNames(QSqlDatabase &db, const SearchFilter &filter)
{
    return readNames(db, searchStatement(filter));
}

Statement PostgresEngine::searchStatement(const SearchFilter &filter)
{
    Statement result;
    QStringList conditions;
    if (!filter.keyword.isEmpty()) {
        QString keyword = filter.keyword;
        keyword.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        result.bindings.append(
            {QStringLiteral(":pattern"), folded(QLatin1Char('%') + keyword + QLatin1Char('%'))});
        if (hasTrigramRun(filter.keyword))
            conditions.append(SearchText + QStringLiteral(" LIKE :pattern"));
        QStringList columns;
        for (const char *column : {"name", "\"explain\"", "other", "others"})
            columns.append(foldedColumn(QLatin1String(column)) + QStringLiteral(" LIKE :pattern"));
        conditions.append(QLatin1Char('(') + columns.join(QStringLiteral(" OR ")) +
                          QLatin1Char(')'));
    }
    if (filter.library) {
        conditions.append(foldedColumn(QStringLiteral("libsclass")) +
                          QStringLiteral(" = :library"));
        result.bindings.append({QStringLiteral(":library"), folded(*filter.library)});
    }
    if (filter.category) {
        conditions.append(QStringLiteral("class = :category"));
        result.bindings.append({QStringLiteral(":category"), *filter.category});
    }
    result.sql = QStringLiteral("SELECT name FROM winfun");
    if (!conditions.isEmpty())
        result.sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    return result;
}

Statement PostgresEngine::allNames() const
{
    // An index-only scan of winfun_name, in its order.
    return {QStringLiteral("SELECT name FROM winfun ORDER BY lower(name COLLATE \"C\")"), {}};
}

Statement PostgresEngine::bookmarkedNames() const
{
    return {QStringLiteral("SELECT w.name FROM bookmark b JOIN winfun w ON w.id = b.entry"
                           " WHERE b.username = current_user"),
            {}};
}

Statement PostgresEngine::entriesNamed(const QString &name) const
{
    return {QStringLiteral("SELECT w.*, %1 AS sign FROM winfun w"
                           " WHERE lower(w.name COLLATE \"C\") = :name")
                .arg(Bookmarked),
            {{QStringLiteral(":name"), folded(name)}}};
}

Statement PostgresEngine::allEntries() const
{
    return {QStringLiteral("SELECT w.*, %1 AS sign FROM winfun w ORDER BY w.id").arg(Bookmarked),
            {}};
}

Statement PostgresEngine::noEntry() const
{
    return {QStringLiteral("SELECT * FROM winfun WHERE false"), {}};
}

Statement PostgresEngine::setBookmark(const QVariant &key, const QString &name) const
{
    // Nothing is added for an entry that has gone, nor for one that this
    // user bookmarked meanwhile from another window.
    return {QStringLiteral("INSERT INTO bookmark (entry) SELECT id FROM winfun"
                           " WHERE id = :key AND name = :name ON CONFLICT DO NOTHING"),
            {{QStringLiteral(":key"), key}, {QStringLiteral(":name"), name}}};
}

Statement PostgresEngine::clearBookmark(const QString &name) const
{
    return {QStringLiteral("DELETE FROM bookmark WHERE username = current_user AND entry IN"
                           " (SELECT id FROM winfun WHERE lower(name COLLATE \"C\") = :name)"),
            {{QStringLiteral(":name"), folded(name)}}};
}

QString PostgresEngine::sameValue(const QString &column, const QString &placeholder) const
{
    return QStringLiteral("\"%1\" IS NOT DISTINCT FROM %2").arg(column, placeholder);
}

QString PostgresEngine::versionColumn() const
{
    return QStringLiteral("version");
}

StoreError PostgresEngine::refine(const StoreError &error, bool writing) const
{
    const QString code = error.nativeCode();
    if (code == QLatin1String("23505"))
        return StoreError(QStringLiteral("函数名重复，函数名是唯一值"),
                          StoreError::Kind::DuplicateName, code);
    if (code == QLatin1String("42501"))
        return StoreError(writing ? QStringLiteral("系统提示:数据库用户 %1 没有修改数据库的权限，"
                                                   "数据库未作改动")
                                        .arg(m_settings.user)
                                  : QStringLiteral("系统提示:数据库用户 %1 没有读取数据库的权限")
                                        .arg(m_settings.user),
                          StoreError::Kind::NotPermitted, code);
    if (code == QLatin1String("25006"))
        return StoreError(QStringLiteral("系统提示:所连接的数据库服务器是只读的备用服务器，不能"
                                         "修改，数据库未作改动"),
                          StoreError::Kind::ReadOnly, code);
    // The entry of a new bookmark went away meanwhile.
    if (code == QLatin1String("23503"))
        return StoreError(Vanished, StoreError::Kind::Failure, code);
    return error;
}

void PostgresEngine::createTables(QSqlDatabase &db, bool replace)
{
    if (replace) {
        exec(db, QStringLiteral("DROP TABLE IF EXISTS bookmark"));
        exec(db, QStringLiteral("DROP TABLE IF EXISTS winfun"));
    } else {
        QSqlQuery query =
            Statement{QStringLiteral("SELECT to_regclass('winfun') IS NOT NULL"), {}}.run(db);
        if (query.next() && query.value(0).toBool())
            throw StoreError(QStringLiteral("数据库 %1 中已有表 winfun").arg(db.databaseName()));
    }
    // A trusted extension: the database's owner may add it.
    exec(db, QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm"));

    // The integer key keeps each row's identity; the version counts its
    // changes.
    QStringList columns = {
        QStringLiteral("id bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")};
    QStringList inserted, modified;
    for (const WinfunColumn &column : WinfunColumns::all()) {
        // The bookmark lives in a table of its own.
        if (column.written == WinfunColumn::Written::Bookmark)
            continue;
        const QString name = QLatin1Char('"') + column.name + QLatin1Char('"');
        columns.append(name + (column.kind == WinfunColumn::Kind::Integer
                                   ? QStringLiteral(" bigint")
                                   : QStringLiteral(" text")));
        if (column.written == WinfunColumn::Written::OnInsert ||
            column.written == WinfunColumn::Written::Detail)
            inserted.append(name);
        if (column.written == WinfunColumn::Written::Detail)
            modified.append(name);
    }
    columns.append(QStringLiteral("version bigint NOT NULL DEFAULT 1"));
    exec(db, QStringLiteral("CREATE TABLE winfun (%1)").arg(columns.join(QStringLiteral(", "))));
    exec(db, QStringLiteral("CREATE OR REPLACE FUNCTION winfun_count_change() RETURNS trigger"
                            " LANGUAGE plpgsql AS"
                            " $$BEGIN NEW.version := OLD.version + 1; RETURN NEW; END$$"));
    exec(db, QStringLiteral("CREATE TRIGGER winfun_count_change BEFORE UPDATE ON winfun"
                            " FOR EACH ROW EXECUTE FUNCTION winfun_count_change()"));

    // Each user sees and changes only the bookmarks that are the user's own.
    exec(db, QStringLiteral("CREATE TABLE bookmark ("
                            "username name NOT NULL DEFAULT current_user,"
                            " entry bigint NOT NULL REFERENCES winfun (id) ON DELETE CASCADE,"
                            " PRIMARY KEY (username, entry))"));
    exec(db, QStringLiteral("ALTER TABLE bookmark ENABLE ROW LEVEL SECURITY"));
    exec(db,
         QStringLiteral("CREATE POLICY own_bookmarks ON bookmark"
                        " USING (username = current_user) WITH CHECK (username = current_user)"));

    // Readers browse, search and keep their bookmarks; editors also add
    // entries and change their detail columns, never a name.
    exec(db, QStringLiteral("GRANT SELECT ON winfun TO lumidex_reader"));
    exec(db, QStringLiteral("GRANT SELECT, INSERT, DELETE ON bookmark TO lumidex_reader"));
    exec(db, QStringLiteral("GRANT INSERT (%1) ON winfun TO lumidex_editor")
                 .arg(inserted.join(QStringLiteral(", "))));
    exec(db, QStringLiteral("GRANT UPDATE (%1) ON winfun TO lumidex_editor")
                 .arg(modified.join(QStringLiteral(", "))));
}

QStringList PostgresEngine::tableColumns()
{
    QStringList names = {QStringLiteral("id")};
    for (const WinfunColumn &column : WinfunColumns::all()) {
        if (column.written != WinfunColumn::Written::Bookmark)
            names.append(column.name);
    }
    return names;
}

void PostgresEngine::finishTables(QSqlDatabase &db, qint64 lastKey)
{
    exec(db, QStringLiteral("ALTER TABLE winfun ALTER COLUMN id RESTART WITH %1").arg(lastKey + 1));
    try {
        // Names unique and in order, and the name list read from the index
        // alone.
        exec(db, QStringLiteral("CREATE UNIQUE INDEX winfun_name ON winfun"
                                " (lower(name COLLATE \"C\")) INCLUDE (name)"));
    } catch (const StoreError &error) {
        if (error.nativeCode() != QLatin1String("23505"))
            throw;
        // A file need not have unique names.
        static const QRegularExpression key(QStringLiteral("\\)=\\((.*)\\) "));
        throw StoreError(
            QStringLiteral("服务器上的函数名不得重复（ASCII 字母不分大小写），而 %1 不止一个")
                .arg(key.match(error.message()).captured(1)));
    }
    exec(db, QStringLiteral("CREATE INDEX winfun_search ON winfun USING gin (%1 gin_trgm_ops)")
                 .arg(SearchText));
}

void PostgresEngine::analyze(QSqlDatabase &db)
{
    exec(db, QStringLiteral("VACUUM ANALYZE winfun"));
}
