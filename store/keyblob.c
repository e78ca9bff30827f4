#include "keyblob.h"

#include <stddef.h>

typedef struct
{
    sqlite3_int64 *keys;
    sqlite3_int64 count;
    sqlite3_int64 capacity;
} Keys;

static void step(sqlite3_context *context, int count, sqlite3_value **values)
{
    (void)count;
    Keys *keys = sqlite3_aggregate_context(context, sizeof(Keys));
    if (!keys) {
        sqlite3_result_error_nomem(context);
        return;
    }
    if (keys->count == keys->capacity) {
        const sqlite3_int64 capacity = keys->capacity ? 2 * keys->capacity : 1024;
        sqlite3_int64 *grown =
            sqlite3_realloc64(keys->keys, (sqlite3_uint64)capacity * sizeof(sqlite3_int64));
        if (!grown) {
            sqlite3_result_error_nomem(context);
            return;
        }
        keys->keys = grown;
        keys->capacity = capacity;
    }
    keys->keys[keys->count++] = sqlite3_value_int64(values[0]);
}

static void final(sqlite3_context *context)
{
    Keys *keys = sqlite3_aggregate_context(context, 0);
    if (!keys || !keys->keys) {
        sqlite3_result_zeroblob(context, 0);
        return;
    }
    /* The blob takes the buffer over. */
    sqlite3_result_blob64(context, keys->keys, (sqlite3_uint64)keys->count * sizeof(sqlite3_int64),
                          sqlite3_free);
}

int lumidex_register_keys_function(sqlite3 *db)
{
    return sqlite3_create_function(db, LUMIDEX_KEYS_FUNCTION, 1,
                                   SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, NULL,
                                   NULL, step, final);
}
