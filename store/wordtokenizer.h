#pragma once

#include <sqlite3.h>
#include <string.h>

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

// Where the text ends as LIKE reads it: at its first NUL byte, if any.
static inline int lumidex_text_end(const unsigned char *text, int size)
{
    const unsigned char *nul = (const unsigned char *)memchr(text, 0, (size_t)size);
    return nul ? (int)(nul - text) : size;
}

// The next word of text at or after *at and before end: its first byte, *at
// moved past its last; -1 when there is none.
static inline int lumidex_next_word(const unsigned char *text, int end, int *at)
{
    int i = *at;
    while (i < end && !lumidex_is_word_byte(text[i]))
        ++i;
    if (i == end)
        return -1;
    const int start = i;
    while (i < end && lumidex_is_word_byte(text[i]))
        ++i;
    *at = i;
    return start;
}

// The bytes of a word with its capital letters made small, as LIKE folds.
static inline void lumidex_fold_word(char *to, const unsigned char *from, int length)
{
    for (int k = 0; k < length; ++k) {
        const unsigned char c = from[k];
        to[k] = (char)(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
}

// Registers the tokenizer with the connection's FTS5; an SQLite error code.
int lumidex_register_word_tokenizer(sqlite3 *db);

#ifdef __cplusplus
}
#endif
