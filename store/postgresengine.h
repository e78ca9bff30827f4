#pragma once

#include "databasesettings.h"
#include "storageengine.h"

class QSqlDatabase;

// The store in a database on a PostgreSQL server, through Qt's QPSQL driver:
// how the connection is opened and why it could not be, the server's schema
// with its trigram search index, and the statements that are PostgreSQL's
// own.
//
// So that the window behaves on the server exactly as on the file, the
// server follows the file engine's rules, not its own defaults:
// - Letter case: names, libraries and LIKE compare with ASCII letters
//   folded and every other character as it is (SQLite's NOCASE and LIKE).
//   Every comparison goes through lower(x COLLATE "C"), which folds ASCII
//   only, and the value compared with is folded the same way here.
// - LIKE: "%" and "_" typed by the user are wildcards, as in the file; a
//   backslash is an ordinary character (it is doubled, since PostgreSQL's
//   LIKE takes it as the escape); "'" is ordinary, the pattern being bound.
// - Name order: the names come in the order of lower(name COLLATE "C"),
//   the order of the index, which is the list's own order for names in
//   ASCII letters.
// - Names are unique without regard to ASCII letter case (a unique index),
//   so that two people adding the same name at once cannot both succeed.
// - Bookmarks are each database user's own: the table bookmark, keyed by
//   the user, in place of the file's column sign.
// - Each entry carries a row version, counted up by a trigger with every
//   change, so that a modification is written only over the entry as it was
//   read.
class PostgresEngine : public StorageEngine
{
public:
    explicit PostgresEngine(const DatabaseSettings &settings);

    // Fails with a message that says whether the server could not be
    // reached, the password was refused, the database or its table is
    // missing. The message never holds the password.
    void open(ConnectionHandle &handle) override;
    NameList readNames(QSqlDatabase &db, const Statement &statement) override;
    NameList searchNames(QSqlDatabase &db, const SearchFilter &filter) override;
    Statement allNames() const override;
    Statement bookmarkedNames() const override;
    Statement entriesNamed(const QString &name) const override;
    Statement allEntries() const override;
    Statement noEntry() const override;
    Statement setBookmark(const QVariant &key, const QString &name) const override;
    Statement clearBookmark(const QString &name) const override;
    QString sameValue(const QString &column, const QString &placeholder) const override;
    QString versionColumn() const override;
    StoreError refine(const StoreError &error, bool writing) const override;

    // Adds the connection for the settings to the handle and opens it.
    static QSqlDatabase &connect(ConnectionHandle &handle, const DatabaseSettings &settings);
    // The tables, without their indexes, with the rights of the roles
    // lumidex_reader and lumidex_editor. Fails when there is a table winfun
    // already, unless replace is given: then the old tables go, in the same
    // transaction as the caller's.
    static void createTables(QSqlDatabase &db, bool replace);
    // The columns of the table winfun on a server: the key, then the entry's
    // columns but the bookmark.
    static QStringList tableColumns();
    // Once the rows are in, with keys up to lastKey: new entries get keys
    // after it, and the indexes are made. Fails, naming one of them, when
    // names differ only in the case of ASCII letters.
    static void finishTables(QSqlDatabase &db, qint64 lastKey);
    // After the commit: the planner's figures, and the map of the pages
    // whose rows every transaction sees, which lets the name list come from
    // the index alone.
    static void analyze(QSqlDatabase &db);

    // Text as lower(text COLLATE "C") gives it: ASCII letters folded.
    static QString folded(const QString &text);

private:
    // The statement that finds the names of the entries the filter asks for.
    static Statement searchStatement(const SearchFilter &filter);

    DatabaseSettings m_settings;
};
