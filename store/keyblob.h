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

#ifdef __cplusplus
}
#endif
