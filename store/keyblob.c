#include "keyblob.h"

#include "fts5tokenizer.h"

#include <stddef.h>

typedef struct
{
    sqlite3_int64 *keys;
    sqlite3_int64 count;
    sqlite3_int64 capacity;
} Keys;

/* Appends a key; false when out of memory. */
static int append(Keys *keys, sqlite3_int64 key)
{
    if (keys->count == keys->capacity) {
        const sqlite3_int64 capacity = keys->capacity ? 2 * keys->capacity : 1024;
        sqlite3_int64 *grown =
            sqlite3_realloc64(keys->keys, (sqlite3_uint64)capacity * sizeof(sqlite3_int64));
        if (!grown)
            return 0;
        keys->keys = grown;
        keys->capacity = capacity;
    }
    keys->keys[keys->count++] = key;
    return 1;
}

/* The blob takes the buffer over. */
static void resultOf(sqlite3_context *context, Keys *keys)
{
    if (!keys->keys) {
        sqlite3_result_zeroblob(context, 0);
        return;
    }
    sqlite3_result_blob64(context, keys->keys, (sqlite3_uint64)keys->count * sizeof(sqlite3_int64),
                          sqlite3_free);
    keys->keys = NULL;
}

static void step(sqlite3_context *context, int count, sqlite3_value **values)
{
    (void)count;
    Keys *keys = sqlite3_aggregate_context(context, sizeof(Keys));
    if (!keys || !append(keys, sqlite3_value_int64(values[0])))
        sqlite3_result_error_nomem(context);
}

static void final(sqlite3_context *context)
{
    Keys *keys = sqlite3_aggregate_context(context, 0);
    if (!keys) {
        sqlite3_result_zeroblob(context, 0);
        return;
    }
    resultOf(context, keys);
}

static int appendRow(const Fts5ExtensionApi *api, Fts5Context *fts, void *keys)
{
    return append(keys, api->xRowid(fts)) ? SQLITE_OK : SQLITE_NOMEM;
}

/* FTS5 reads the phrase's list straight through, without a step of the
   statement for each row. */
static void phraseKeys(const Fts5ExtensionApi *api, Fts5Context *fts, sqlite3_context *context,
                       int count, sqlite3_value **values)
{
    (void)count;
    (void)values;
    if (api->xPhraseCount(fts) != 1) {
        sqlite3_result_error(context, LUMIDEX_PHRASE_KEYS_FUNCTION ": one phrase only", -1);
        return;
    }
    Keys keys = {NULL, 0, 0};
    const int rc = api->xQueryPhrase(fts, 0, &keys, appendRow);
    if (rc != SQLITE_OK) {
        sqlite3_free(keys.keys);
        sqlite3_result_error_code(context, rc);
        return;
    }
    resultOf(context, &keys);
}

int lumidex_register_keys_function(sqlite3 *db)
{
    return sqlite3_create_function(db, LUMIDEX_KEYS_FUNCTION, 1,
                                   SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, NULL,
                                   NULL, step, final);
}

int lumidex_register_phrase_keys_function(sqlite3 *db)
{
    fts5_api *api = NULL;
    const int rc = lumidex_fts5_api(db, &api);
    if (rc != SQLITE_OK)
        return rc;
    return api->xCreateFunction(api, LUMIDEX_PHRASE_KEYS_FUNCTION, NULL, phraseKeys, NULL);
}
