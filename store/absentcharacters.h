#pragma once

#include <sqlite3.h>

#ifdef __cplusplus
extern "C" {
#endif

// The name of the SQL function lumidex_absent(text, ...): the ASCII letters
// and digits that none of its texts contains, each once, as lower-case
// letters separated by spaces ("b q 7"), in the order of the alphabet.
#define LUMIDEX_ABSENT_FUNCTION "lumidex_absent"

// The characters the function tells of, in its order.
#define LUMIDEX_ABSENT_ALPHABET "0123456789abcdefghijklmnopqrstuvwxyz"

// Registers the function with the connection; an SQLite error code.
int lumidex_register_absent_function(sqlite3 *db);

#ifdef __cplusplus
}
#endif
