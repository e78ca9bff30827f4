#pragma once

#include <sqlite3.h>

#ifdef __cplusplus
extern "C" {
#endif

// The tokenizing function of an FTS5 tokenizer.
typedef int (*LumidexTokenize)(Fts5Tokenizer *tokenizer, void *ctx, int flags, const char *text,
                               int size, int (*token)(void *, int, const char *, int, int, int));

// The connection's FTS5 interface; an SQLite error code.
int lumidex_fts5_api(sqlite3 *db, fts5_api **api);

// Registers a tokenizer that takes no arguments and keeps no state with the
// connection's FTS5 under that name; an SQLite error code.
int lumidex_register_tokenizer(sqlite3 *db, const char *name, LumidexTokenize tokenize);

#ifdef __cplusplus
}
#endif
