#include "piecetokenizer.h"

#include "fts5tokenizer.h"
#include "wordtokenizer.h"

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

static int tokenize(Fts5Tokenizer *tokenizer, void *ctx, int flags, const char *text, int size,
                    int (*token)(void *, int, const char *, int, int, int))
{
    (void)tokenizer;
    const unsigned char *bytes = (const unsigned char *)text;
    const int end = lumidex_text_end(bytes, size);
    const int query = (flags & FTS5_TOKENIZE_QUERY) != 0;
    char piece[LUMIDEX_PIECE_MAX_BYTES];
    int rc = SQLITE_OK;
    int at = 0;
    for (int start; rc == SQLITE_OK && (start = lumidex_next_word(bytes, end, &at)) >= 0;) {
        const int last = query ? start : at - LUMIDEX_PIECE_MIN_BYTES;
        for (int from = start; from <= last && rc == SQLITE_OK; ++from) {
            const int length =
                at - from < LUMIDEX_PIECE_MAX_BYTES ? at - from : LUMIDEX_PIECE_MAX_BYTES;
            lumidex_fold_word(piece, bytes + from, length);
            rc = token(ctx, 0, piece, length, from, from + length);
        }
    }
    return rc;
}

int lumidex_register_piece_tokenizer(sqlite3 *db)
{
    return lumidex_register_tokenizer(db, LUMIDEX_PIECE_TOKENIZER, tokenize);
}
