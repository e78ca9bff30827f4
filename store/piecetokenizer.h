#pragma once

#include <sqlite3.h>

#ifdef __cplusplus
extern "C" {
#endif

// The name under which the tokenizer of the piece index is registered.
#define LUMIDEX_PIECE_TOKENIZER "lumidex_pieces"

// The shortest piece the tokenizer gives, and the longest, in bytes.
#define LUMIDEX_PIECE_MIN_BYTES 4
#define LUMIDEX_PIECE_MAX_BYTES 32

// Every byte a piece may hold, its letters folded to small ones.
#define LUMIDEX_PIECE_BYTES "0123456789_abcdefghijklmnopqrstuvwxyz"

// Registers the tokenizer with the connection's FTS5; an SQLite error code.
int lumidex_register_piece_tokenizer(sqlite3 *db);

#ifdef __cplusplus
}
#endif
