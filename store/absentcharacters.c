#include "absentcharacters.h"

#include <stddef.h>

/*
 * A one-character keyword found in nearly every row is cheaper to answer by
 * the few rows that lack it. This function names what a row lacks, for an
 * index of its own.
 *
 * A text contains an ASCII character, as LIKE sees it, when one of its bytes
 * before the first NUL is that character in either letter case: LIKE decodes
 * bytes from 0x80 on into other characters, and never takes an ASCII byte
 * into one. A null contains nothing.
 */

static const char Alphabet[] = LUMIDEX_ABSENT_ALPHABET;

static void absent(sqlite3_context *context, int count, sqlite3_value **values)
{
    unsigned char seen[128] = {0};
    for (int i = 0; i < count; ++i) {
        const unsigned char *text = sqlite3_value_text(values[i]);
        if (!text)
            continue;
        for (; *text; ++text) {
            unsigned char c = *text;
            if (c < 128)
                seen[c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c] = 1;
        }
    }
    char result[2 * sizeof Alphabet];
    int size = 0;
    for (const char *c = Alphabet; *c; ++c) {
        if (!seen[(unsigned char)*c]) {
            if (size)
                result[size++] = ' ';
            result[size++] = *c;
        }
    }
    sqlite3_result_text(context, result, size, SQLITE_TRANSIENT);
}

int lumidex_register_absent_function(sqlite3 *db)
{
    return sqlite3_create_function(db, LUMIDEX_ABSENT_FUNCTION, -1,
                                   SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, NULL,
                                   absent, NULL, NULL);
}
