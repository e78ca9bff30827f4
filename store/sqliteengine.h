#pragma once

#include <QSqlDatabase>
#include <QString>

class QSqlError;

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

} // namespace SqliteEngine
