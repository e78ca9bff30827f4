#pragma once

#include "namelist.h"

#include <QList>
#include <QString>

#include <optional>

class ParallelRead;
class QSqlDatabase;

// Reads every name of winfun with its key, in NOCASE order, as one
// NameReader over "SELECT rowid, name FROM winfun ORDER BY name COLLATE
// NOCASE" would, but in ranges of names, each on one of the other
// connections, in threads (see ParallelRead): on a large table SQLite's
// stepping, not the disk, is what a start-up waits for.
class ParallelNameReader
{
public:
    // The names, and their keys into keys; none when the ranges cannot be
    // read (see ParallelRead). Throws StoreError when the caller's
    // connection cannot read.
    static std::optional<NameList> read(QSqlDatabase &db, ParallelRead &parallel,
                                        QList<qint64> *keys, qsizetype expected, int threads);
};
