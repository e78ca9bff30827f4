#pragma once

#include "namelist.h"

#include <QList>
#include <QString>

#include <optional>

class QSqlDatabase;

// Reads every name of winfun with its key, in NOCASE order, as one
// NameReader over "SELECT rowid, name FROM winfun ORDER BY name COLLATE
// NOCASE" would, but in ranges of names, each on a read-only connection of
// its own in a thread of its own: on a large table SQLite's stepping, not the
// disk, is what a start-up waits for.
//
// The other connections must see the table as the caller's connection does.
// They do while it holds its read lock in a rollback journal: no other
// program can commit until it lets go. So none are used when the caller's
// connection is writing (they would not see its changes), when the file
// keeps a write-ahead log (each reader there has a view of its own), or when
// one of them cannot read at once; the caller then reads alone. That the
// path still names the caller's file is the caller's to make sure of.
class ParallelNameReader
{
public:
    // The names, and their keys into keys; none when the ranges cannot be
    // read as told above. Throws StoreError when the caller's connection
    // cannot read.
    static std::optional<NameList> read(QSqlDatabase &db, const QString &path, QList<qint64> *keys,
                                        qsizetype expected, int threads);
};
