#pragma once

#include <QString>

#include <cstddef>
#include <functional>
#include <vector>

class QSqlDatabase;
struct sqlite3;

// Reads on read-only connections of their own to the file at path, a thread
// each, for reads whose time goes into SQLite's own stepping rather than the
// disk: the list of all names at start-up, the rows a search checks. The
// connections are opened at the first read and kept for the next: opening
// them, each reading the schema, costs a few milliseconds.
//
// The other connections must see the file as the caller's connection does.
// They do while it holds its read lock in a rollback journal: no other
// program can commit until it lets go, and a kept connection notices at its
// next read what was committed since. So none are used when the caller's
// connection is writing (they would not see its changes), when the file
// keeps a write-ahead log (each reader there has a view of its own), or when
// one of them cannot read at once; the caller then reads alone. Nor when the
// path may not have named the caller's file while they opened: kept, they
// read the file they opened for good, whatever takes its name later.
class ParallelRead
{
public:
    using Task = std::function<void(std::size_t task, sqlite3 *connection)>;
    // How many threads a read is worth splitting into on this machine.
    static int threads();
    // Readies the process for reads in several threads at once; called
    // before SQLite is first used.
    static void configureProcess();

    // namesFile tells whether the path names the caller's file; asked
    // before and after the connections open.
    explicit ParallelRead(const QString &path, std::function<bool()> namesFile = {});
    ~ParallelRead();
    ParallelRead(const ParallelRead &) = delete;
    ParallelRead &operator=(const ParallelRead &) = delete;

    // Runs every task on one of the connections, as many at once as there
    // are connections, the caller's connection holding its read lock
    // meanwhile; false when they could not all run as told above (a task
    // that throws has failed). The connections can use the search indexes.
    bool run(QSqlDatabase &db, std::size_t tasks, const Task &task);
    // Whether the connections are open, kept from an earlier read.
    bool isOpen() const { return !m_connections.empty(); }
    // Closes the connections; the next read opens them anew.
    void close();

private:
    bool open();

    QString m_path;
    std::function<bool()> m_namesFile;
    std::vector<sqlite3 *> m_connections;
};
