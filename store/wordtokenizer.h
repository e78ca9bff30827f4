#pragma once

#include <sqlite3.h>

#ifdef __cplusplus
extern "C" {
#endif

// The name under which the tokenizer of the word index is registered.
#define LUMIDEX_WORD_TOKENIZER "lumidex_words"

// The longest word the tokenizer gives, in bytes; longer runs give none.
#define LUMIDEX_WORD_MAX_BYTES 255

// Registers the tokenizer with the connection's FTS5; an SQLite error code.
int lumidex_register_word_tokenizer(sqlite3 *db);

#ifdef __cplusplus
}
#endif
