#include "wordtokenizer.h"

#include "fts5tokenizer.h"

/*
 * The words of a text are its runs of ASCII letters, digits and underscores,
 * the letters folded to small ones: the characters of a C identifier, and of
 * the words a keyword is most often made of (NULL, HWND, GetLastError). Every
 * other byte ends a word, Chinese characters too, so that "返回NULL" holds the
 * word "null". As for LIKE, the text ends at its first NUL byte; bytes of
 * ASCII are ASCII characters to LIKE however the bytes around them decode, so
 * a row with the word holds the word's characters, in a row, as LIKE sees
 * them. A run longer than LUMIDEX_WORD_MAX_BYTES gives no word: the index
 * then only knows fewer of the rows that contain a word, never more.
 */

static int tokenize(Fts5Tokenizer *tokenizer, void *ctx, int flags, const char *text, int size,
                    int (*token)(void *, int, const char *, int, int, int))
{
    (void)tokenizer;
    (void)flags;
    const unsigned char *bytes = (const unsigned char *)text;
    const int end = lumidex_text_end(bytes, size);
    char word[LUMIDEX_WORD_MAX_BYTES];
    int rc = SQLITE_OK;
    int at = 0;
    for (int start; rc == SQLITE_OK && (start = lumidex_next_word(bytes, end, &at)) >= 0;) {
        const int length = at - start;
        if (length > LUMIDEX_WORD_MAX_BYTES)
            continue;
        lumidex_fold_word(word, bytes + start, length);
        rc = token(ctx, 0, word, length, start, at);
    }
    return rc;
}

int lumidex_register_word_tokenizer(sqlite3 *db)
{
    return lumidex_register_tokenizer(db, LUMIDEX_WORD_TOKENIZER, tokenize);
}
