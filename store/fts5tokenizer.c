#include "fts5tokenizer.h"

#include <stddef.h>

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

int lumidex_fts5_api(sqlite3 *db, fts5_api **api)
{
    *api = NULL;
    sqlite3_stmt *stmt = NULL;
    int rc = sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &stmt, NULL);
    if (rc != SQLITE_OK)
        return rc;
    sqlite3_bind_pointer(stmt, 1, (void *)api, "fts5_api_ptr", NULL);
    sqlite3_step(stmt);
    rc = sqlite3_finalize(stmt);
    if (rc != SQLITE_OK)
        return rc;
    return *api ? SQLITE_OK : SQLITE_ERROR;
}

int lumidex_register_tokenizer(sqlite3 *db, const char *name, LumidexTokenize tokenize)
{
    fts5_api *api = NULL;
    const int rc = lumidex_fts5_api(db, &api);
    if (rc != SQLITE_OK)
        return rc;
    fts5_tokenizer methods = {createTokenizer, deleteTokenizer, tokenize};
    return api->xCreateTokenizer(api, name, NULL, &methods, NULL);
}
