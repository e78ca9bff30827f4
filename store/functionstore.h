#pragma once

#include "functionentry.h"
#include "namelist.h"

#include <memory>
#include <optional>
#include <QString>

class DbConnection;
class DbQuery;
class StorageEngine;
struct DatabaseSettings;

// The function entries and the operations that read and write them, taking
// and handing out values. Behind them, the connection ADOConnection1 and two
// queries: the main query ADOQuery1 carries the lookups and the writes of
// an entry, and stands on the current entry after OpenEntryByName found one
// or after a write; the second query ADOQuery2 carries only ClearBookmark.
// Every failure is a StoreError.
//
// Where the engine keeps row versions (a server), an entry read carries its
// version, and a modification is written only if the stored entry still has
// the version of the entry given; else it fails with Kind::EntryChanged.
class FunctionStore
{
public:
    // The database file "lumidex.mdb" in databaseDirectory, which is the
    // executable's directory in the program.
    FunctionStore(const QString &databaseDirectory, const QString &password);
    // The database the settings name: the file or a server's.
    explicit FunctionStore(const DatabaseSettings &settings);
    ~FunctionStore();

    // The setting DatabasePassword: the environment variable
    // LUMIDEX_DATABASE_PASSWORD, else the key DatabasePassword of lumidex.ini
    // in the given directory, else empty.
    static QString readDatabasePassword(const QString &directory);

    // The connection string that OpenStore gives the connection.
    QString composeConnectionString() const;

    // Opens the connection. After a failure, every later operation tries
    // again.
    void OpenStore();
    // In the engine's order; names are not made unique. A list ends the
    // current entry.
    NameList ListAllNames();
    NameList ListBookmarkedNames();
    // The first entry whose name equals the given one, which becomes the
    // current entry; none when no entry has that name.
    std::optional<FunctionEntry> OpenEntryByName(const QString &name);
    // No keyword: empty text. No library or category filter: std::nullopt.
    NameList SearchNames(const QString &keyword, const std::optional<QString> &library,
                         const std::optional<int> &category);
    // Adds an entry with the entry's name and detail fields; it becomes the
    // current entry, not bookmarked. Returns its row version.
    std::optional<qint64> InsertEntry(const FunctionEntry &entry);
    // Writes the entry's detail fields into the current entry; the name and
    // the bookmark stay. Without a current entry nothing is written. Returns
    // the row version written.
    std::optional<qint64> UpdateCurrentEntry(const FunctionEntry &entry);
    // Bookmarks the entry of that name, looked up afresh. False when no entry
    // has the name or it is bookmarked already: then nothing is written.
    bool SetBookmark(const QString &name);
    // Clears the bookmark of every entry of that name; a name that no entry
    // has changes nothing. The current entry is not touched. Returns the
    // number of entries of that name.
    int ClearBookmark(const QString &name);

private:
    bool hasCurrentEntry() const;
    void openEntry(const QString &name);
    FunctionEntry readCurrentEntry();
    std::optional<qint64> currentVersion();
    void writeFields(const FunctionEntry &entry, bool adding);
    void endCurrentEntry();

    std::unique_ptr<DatabaseSettings> m_settings;
    std::unique_ptr<StorageEngine> m_engine;
    std::unique_ptr<DbConnection> ADOConnection1;
    std::unique_ptr<DbQuery> ADOQuery1;
    std::unique_ptr<DbQuery> ADOQuery2;
};
