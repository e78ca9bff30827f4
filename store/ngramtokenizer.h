#pragma once

#include <sqlite3.h>

#ifdef __cplusplus
extern "C" {
#endif

// The name under which the keyword search index's tokenizer is registered.
#define LUMIDEX_NGRAM_TOKENIZER "lumidex_ngram"

// Registers the tokenizer with the connection's FTS5; an SQLite error code.
int lumidex_register_ngram_tokenizer(sqlite3 *db);

#ifdef __cplusplus
}
#endif
