#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <utility>

class QSqlError;
struct NameList;

// Everything that is particular to SQLite: how a file is opened, the pragmas
// and the schema. The rest of the store speaks plain SQL through Qt SQL.
namespace SqliteEngine {

// Opens an existing database file for reading and writing. Never creates a
// file; fails when the file is missing, unreadable or not a database.
QSqlDatabase openExisting(const QString &connectionName, const QString &path);

// Creates a new, empty database file with the schema of the function table.
// Fails when the file already exists.
QSqlDatabase createNew(const QString &connectionName, const QString &path);

void createSchema(QSqlDatabase &db);

void remove(const QString &connectionName);

// The engine's own message for an error.
QString message(const QSqlError &error);

// Runs a statement that returns rows and appends the first column of each row,
// as text (empty for a null), to names; values are bound by placeholder name.
// It reads through the connection's own SQLite handle, without a QVariant
// and a QString per row, which is what makes a million names cheap. Returns
// the name of that column.
QString readTexts(QSqlDatabase &db, const QString &sql,
                  const QList<std::pair<QString, QVariant>> &params, NameList &names);

// Whether the file holds the keyword search index exactly as createSchema
// makes it, with the triggers that keep it in step with winfun. Files made
// otherwise are searched by scanning the table.
bool hasSearchIndex(QSqlDatabase &db);

// The condition on winfun that keeps only the rows the search index finds
// for the query bound to :match; the caller still checks the exact LIKE
// conditions on the row, since the index answers with a superset.
QString searchIndexCondition();

// Whether the index, asked for all the terms, finds less than a third of
// the table. When it finds more, reading the rows it finds one by one costs
// as much as the scan or more, so the search scans instead.
bool searchIndexNarrows(QSqlDatabase &db, const QStringList &terms);

// The index terms for a keyword that goes into "%keyword%": every run of at
// least three characters between the wildcards "%" and "_" must occur.
// Empty when the keyword has no such run, or holds text the index cannot
// judge: then the index is no help and the table is scanned.
QStringList searchIndexTerms(const QString &keyword);
// The index query that asks for all the terms, for :match.
QString searchIndexQuery(const QStringList &terms);
QString searchIndexQuery(const QString &keyword);

} // namespace SqliteEngine
