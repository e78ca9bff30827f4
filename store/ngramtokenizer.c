#include "ngramtokenizer.h"

#include "fts5tokenizer.h"

#include <string.h>

/*
 * Every character of a text is indexed three times, at the same position: as
 * itself, with the character after it, and with the two after it. A keyword
 * of up to three characters is then one token, and its rows are exactly
 * those whose text contains it; a longer keyword is asked for by its
 * three-character pieces, each a string of its own, and the rows found are
 * checked.
 *
 * The characters are the ones SQLite's LIKE sees: the text ends at its first
 * NUL byte, bytes are decoded as LIKE decodes them (any byte sequence, valid
 * UTF-8 or not, gives the same characters), and only the ASCII letters are
 * folded to small letters. Each character goes into a token in one canonical
 * encoding, so byte sequences that LIKE takes for the same character give the
 * same token.
 */

/* Characters of at most 7 bytes each in their canonical encoding. */
enum
{
    MaxCharBytes = 7,
    MaxTokenBytes = 3 * MaxCharBytes
};

/* The value bits of each lead byte from 0xc0 on, as LIKE reads them. */
static const unsigned char LeadMask[64] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f,
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f,
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f,
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x00, 0x01, 0x02, 0x03, 0x00, 0x01, 0x00, 0x00,
};

/* The next character at *text (before end), as LIKE decodes it: a lead byte
 * takes every continuation byte that follows, and a result that is not a
 * character of its own becomes U+FFFD. */
static unsigned int readChar(const unsigned char **text, const unsigned char *end)
{
    unsigned int c = *(*text)++;
    if (c >= 0xc0) {
        c = LeadMask[c - 0xc0];
        while (*text < end && (**text & 0xc0) == 0x80)
            c = (c << 6) + (0x3f & *(*text)++);
        if (c < 0x80 || (c & 0xfffff800) == 0xd800 || (c & 0xfffffffe) == 0xfffe)
            c = 0xfffd;
    } else if (c >= 'A' && c <= 'Z') {
        c += 'a' - 'A';
    }
    return c;
}

/* UTF-8, extended past U+10FFFF so that every value has its own bytes. */
static int encodeChar(unsigned int c, unsigned char *out)
{
    if (c < 0x80) {
        out[0] = (unsigned char)c;
        return 1;
    }
    int n = c < 0x800         ? 2
            : c < 0x10000     ? 3
            : c < 0x200000    ? 4
            : c < 0x4000000   ? 5
            : c < 0x80000000u ? 6
                              : 7;
    static const unsigned char Leads[8] = {0, 0, 0xc0, 0xe0, 0xf0, 0xf8, 0xfc, 0xfe};
    for (int i = n - 1; i > 0; --i) {
        out[i] = (unsigned char)(0x80 | (c & 0x3f));
        c >>= 6;
    }
    out[0] = (unsigned char)(Leads[n] | c);
    return n;
}

/* One character of the text, encoded, with its place in the text. */
typedef struct
{
    unsigned char bytes[MaxCharBytes];
    int size;
    int start; /* byte offsets of the character in the text */
    int end;
} Char;

static int emit(void *ctx, int colocated, const Char *chars, int count,
                int (*token)(void *, int, const char *, int, int, int))
{
    unsigned char buffer[MaxTokenBytes];
    int size = 0;
    for (int i = 0; i < count; ++i) {
        memcpy(buffer + size, chars[i].bytes, (size_t)chars[i].size);
        size += chars[i].size;
    }
    return token(ctx, colocated ? FTS5_TOKEN_COLOCATED : 0, (const char *)buffer, size,
                 chars[0].start, chars[count - 1].end);
}

typedef struct
{
    Char chars[3];
    int have;
    const unsigned char *begin;
    const unsigned char *at;
    const unsigned char *end;
} Window;

/* Reads characters until the window holds three or the text ends. */
static void fill(Window *w)
{
    while (w->have < 3 && w->at < w->end) {
        Char *c = &w->chars[w->have++];
        c->start = (int)(w->at - w->begin);
        c->size = encodeChar(readChar(&w->at, w->end), c->bytes);
        c->end = (int)(w->at - w->begin);
    }
}

static void advance(Window *w)
{
    w->chars[0] = w->chars[1];
    w->chars[1] = w->chars[2];
    --w->have;
    fill(w);
}

static int tokenize(Fts5Tokenizer *tokenizer, void *ctx, int flags, const char *text, int size,
                    int (*token)(void *, int, const char *, int, int, int))
{
    (void)tokenizer;
    Window w;
    w.have = 0;
    w.begin = w.at = (const unsigned char *)text;
    w.end = w.begin + size;
    const unsigned char *nul = memchr(w.begin, 0, (size_t)size);
    if (nul)
        w.end = nul;
    fill(&w);

    int rc = SQLITE_OK;
    if (flags & FTS5_TOKENIZE_QUERY) {
        /* A query string: one token when it has at most three characters,
         * otherwise its pieces of three, one position after the other. */
        if (w.have < 3)
            return w.have ? emit(ctx, 0, w.chars, w.have, token) : SQLITE_OK;
        while (rc == SQLITE_OK && w.have == 3) {
            rc = emit(ctx, 0, w.chars, 3, token);
            advance(&w);
        }
        return rc;
    }
    while (rc == SQLITE_OK && w.have > 0) {
        rc = emit(ctx, 0, w.chars, 1, token);
        if (rc == SQLITE_OK && w.have > 1)
            rc = emit(ctx, 1, w.chars, 2, token);
        if (rc == SQLITE_OK && w.have > 2)
            rc = emit(ctx, 1, w.chars, 3, token);
        advance(&w);
    }
    return rc;
}

int lumidex_register_ngram_tokenizer(sqlite3 *db)
{
    return lumidex_register_tokenizer(db, LUMIDEX_NGRAM_TOKENIZER, tokenize);
}
