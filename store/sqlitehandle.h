#pragma once

struct sqlite3;
class QSqlDatabase;

// The SQLite connection behind a Qt SQL connection, for what Qt does not
// offer: reading rows without a QVariant each, registering the tokenizer.
// Throws StoreError when db is not an open SQLite connection.
sqlite3 *sqliteHandle(QSqlDatabase &db);
