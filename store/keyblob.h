#pragma once

#include <sqlite3.h>

#ifdef __cplusplus
extern "C" {
#endif

// The name of the SQL aggregate lumidex_keys(key): the keys of its rows, in
// their order, as one blob of 64-bit integers in the machine's byte order.
// A statement that hands over many keys costs one row instead of one a key.
#define LUMIDEX_KEYS_FUNCTION "lumidex_keys"

// Registers the aggregate with the connection; an SQLite error code.
int lumidex_register_keys_function(sqlite3 *db);

// The name of the FTS5 function lumidex_phrase_keys(table): the keys of
// every row the query of one phrase finds, as lumidex_keys gives them, read
// by FTS5 at its first row (LIMIT 1) in about half the time a statement
// takes that steps from one key to the next; an error for a query of more
// phrases.
#define LUMIDEX_PHRASE_KEYS_FUNCTION "lumidex_phrase_keys"

// Registers the function with the connection's FTS5; an SQLite error code.
int lumidex_register_phrase_keys_function(sqlite3 *db);

#ifdef __cplusplus
}
#endif
