#pragma once

#include <sqlite3.h>

#ifdef __cplusplus
extern "C" {
#endif

// The name under which the tokenizer of the word index is registered.
#define LUMIDEX_WORD_TOKENIZER "lumidex_words"

// The longest word the tokenizer gives, in bytes; longer runs give none.
#define LUMIDEX_WORD_MAX_BYTES 255

// Whether the byte belongs to a word: an ASCII letter, digit or underscore.
static inline int lumidex_is_word_byte(unsigned int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Registers the tokenizer with the connection's FTS5; an SQLite error code.
int lumidex_register_word_tokenizer(sqlite3 *db);

#ifdef __cplusplus
}
#endif
