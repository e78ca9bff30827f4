#pragma once

#include <QtGlobal>

class DatabaseBuilder;
struct DatabaseSettings;

// Copies every entry of a database into a new one, field for field and with
// each value as the source holds it: a file to a server, a server to a file.
// The bookmarks that go along are those of the user who copies (on a file,
// the column sign). Returns the number of entries; throws StoreError.
namespace DatabaseCopy {

qint64 run(const DatabaseSettings &from, DatabaseBuilder &to);

} // namespace DatabaseCopy
