#include "wordtokenizer.h"

#include <string.h>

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

static int isWordByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

static int createTokenizer(void *context, const char **arguments, int count,
                           Fts5Tokenizer **tokenizer)
{
    (void)context;
    (void)arguments;
    if (count != 0)
        return SQLITE_ERROR;
    /* Nothing to keep: any non-null pointer will do. */
    static int instance;
    *tokenizer = (Fts5Tokenizer *)&instance;
    return SQLITE_OK;
}

static void deleteTokenizer(Fts5Tokenizer *tokenizer)
{
    (void)tokenizer;
}

static int tokenize(Fts5Tokenizer *tokenizer, void *ctx, int flags, const char *text, int size,
                    int (*token)(void *, int, const char *, int, int, int))
{
    (void)tokenizer;
    (void)flags;
    const unsigned char *bytes = (const unsigned char *)text;
    const unsigned char *nul = memchr(bytes, 0, (size_t)size);
    const int end = nul ? (int)(nul - bytes) : size;
    char word[LUMIDEX_WORD_MAX_BYTES];
    int rc = SQLITE_OK;
    for (int i = 0; i < end && rc == SQLITE_OK;) {
        if (!isWordByte(bytes[i])) {
            ++i;
            continue;
        }
        const int start = i;
        while (i < end && isWordByte(bytes[i]))
            ++i;
        const int length = i - start;
        if (length > LUMIDEX_WORD_MAX_BYTES)
            continue;
        for (int k = 0; k < length; ++k) {
            const unsigned char c = bytes[start + k];
            word[k] = (char)(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        }
        rc = token(ctx, 0, word, length, start, i);
    }
    return rc;
}

int lumidex_register_word_tokenizer(sqlite3 *db)
{
    fts5_api *api = NULL;
    sqlite3_stmt *stmt = NULL;
    int rc = sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &stmt, NULL);
    if (rc != SQLITE_OK)
        return rc;
    sqlite3_bind_pointer(stmt, 1, (void *)&api, "fts5_api_ptr", NULL);
    sqlite3_step(stmt);
    rc = sqlite3_finalize(stmt);
    if (rc != SQLITE_OK)
        return rc;
    if (!api)
        return SQLITE_ERROR;
    fts5_tokenizer methods = {createTokenizer, deleteTokenizer, tokenize};
    return api->xCreateTokenizer(api, LUMIDEX_WORD_TOKENIZER, NULL, &methods, NULL);
}
