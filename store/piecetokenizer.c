#include "piecetokenizer.h"

#include "fts5tokenizer.h"
#include "wordtokenizer.h"

#include <string.h>

/*
 * The pieces of a text are the tails of its words (see wordtokenizer.c),
 * from each character on that leaves at least LUMIDEX_PIECE_MIN_BYTES, each
 * cut to LUMIDEX_PIECE_MAX_BYTES: "GetDC" gives "getdc" and "etdc". A row
 * contains a keyword of such characters, as LIKE sees it, exactly when one of
 * its pieces begins with the keyword, so the index asked for the prefix finds
 * the keyword's rows, no more and no fewer, for a keyword of up to
 * LUMIDEX_PIECE_MAX_BYTES. A run gives as many pieces as it has characters,
 * each at most LUMIDEX_PIECE_MAX_BYTES long, so no text costs more than that
 * many times its length.
 *
 * A keyword, tokenized for a query, is one piece: the whole run, folded.
 */

static void fold(char *to, const unsigned char *from, int length)
{
    for (int k = 0; k < length; ++k) {
        const unsigned char c = from[k];
        to[k] = (char)(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
}

static int tokenize(Fts5Tokenizer *tokenizer, void *ctx, int flags, const char *text, int size,
                    int (*token)(void *, int, const char *, int, int, int))
{
    (void)tokenizer;
    const unsigned char *bytes = (const unsigned char *)text;
    const unsigned char *nul = memchr(bytes, 0, (size_t)size);
    const int end = nul ? (int)(nul - bytes) : size;
    const int query = (flags & FTS5_TOKENIZE_QUERY) != 0;
    char piece[LUMIDEX_PIECE_MAX_BYTES];
    int rc = SQLITE_OK;
    for (int i = 0; i < end && rc == SQLITE_OK;) {
        if (!lumidex_is_word_byte(bytes[i])) {
            ++i;
            continue;
        }
        const int start = i;
        while (i < end && lumidex_is_word_byte(bytes[i]))
            ++i;
        const int last = query ? start : i - LUMIDEX_PIECE_MIN_BYTES;
        for (int from = start; from <= last && rc == SQLITE_OK; ++from) {
            const int length =
                i - from < LUMIDEX_PIECE_MAX_BYTES ? i - from : LUMIDEX_PIECE_MAX_BYTES;
            fold(piece, bytes + from, length);
            rc = token(ctx, 0, piece, length, from, from + length);
        }
    }
    return rc;
}

int lumidex_register_piece_tokenizer(sqlite3 *db)
{
    return lumidex_register_tokenizer(db, LUMIDEX_PIECE_TOKENIZER, tokenize);
}
