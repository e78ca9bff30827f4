#pragma once

#include <QString>

#include <cstddef>
#include <functional>

class QSqlDatabase;
struct sqlite3;

// Reads on read-only connections of their own to the file at path, a thread
// each, for reads whose time goes into SQLite's own stepping rather than the
// disk: the list of all names at start-up, the rows a search checks.
//
// The other connections must see the file as the caller's connection does.
// They do while it holds its read lock in a rollback journal: no other
// program can commit until it lets go. So none are used when the caller's
// connection is writing (they would not see its changes), when the file
// keeps a write-ahead log (each reader there has a view of its own), or when
// one of them cannot read at once; the caller then reads alone. That the
// path still names the caller's file is the caller's to make sure of.
class ParallelRead
{
public:
    using Task = std::function<void(std::size_t task, sqlite3 *connection)>;
    // How many threads a read is worth splitting into on this machine.
    static int threads();
    // Runs every task on a connection of its own, the caller's connection
    // holding its read lock meanwhile; false when they could not all run as
    // told above (a task that throws has failed).
    static bool run(QSqlDatabase &db, const QString &path, std::size_t tasks, const Task &task);
};
