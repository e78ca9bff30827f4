#pragma once

#include <QString>

// The database files that are not what the program expects, as the bad-file
// cases find them in place of lumidex.mdb.
enum class BadFile
{
    Missing,
    Empty,
    Folder,       // a folder of that name
    Dangling,     // a link to a file that is not there
    Fifo,         // a named pipe
    Random,       // random bytes
    Truncated,    // a database cut in half
    Jet,          // the header of an Access file and nothing else
    Access,       // a real Access file
    NoWinfun,     // a database without the table
    NoName,       // the table without the name column
    NoRecode,     // the table without the example column
    NoId,         // every column the program uses, but no key
    TextClass,    // a text in the category column
    HugeClass,    // a number far beyond any integer as the category
    NumberWin95,  // numbers in the Yes/No text columns
    Nulls,        // an entry of nulls only
    ReadOnlyFile, // the two entries, the file not writable
    ReadOnlyDir   // the two entries, the folder not writable
};

namespace BadFiles {

// Makes the file at path, in the folder dir. False (with a message) when
// this machine lacks what the file is made from.
bool make(BadFile file, const QString &dir, const QString &path, QString *skipped);
// The file or folder whose write access the case takes away, or empty.
QString readOnlyTarget(BadFile file, const QString &dir, const QString &path);

} // namespace BadFiles
