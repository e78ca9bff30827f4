#pragma once

#include <QStringList>

class QSqlDatabase;

// The keyword search index of an SQLite file. Files made by this program
// carry an FTS5 table over name, explain, other and others whose tokens are
// every character of the texts alone, with the next and with the next two
// (see ngramtokenizer.c), so a keyword of up to three characters is answered
// by the index alone. Triggers only note which rows changed, in a plain
// table, so that any program can still write winfun without the tokenizer;
// the index catches up with the notes before it is asked. Files of an
// earlier version may carry a trigram index, kept in step by its own
// triggers.
class SearchIndex
{
public:
    enum class Kind
    {
        None,
        Trigram,
        Ngram
    };

    // Makes the tokenizer known to the connection; false when its SQLite has
    // no FTS5. Every connection of the store that uses the index calls it.
    static bool registerTokenizer(QSqlDatabase &db);

    // The statements that give a new, empty file the n-gram index.
    static QStringList schema();
    // The trigram index and its triggers as the earlier version made them,
    // for tests that make such a file.
    static QStringList trigramSchema();

    // Which index the file holds, exactly as it is made, with the triggers
    // that keep it in step; None when the file holds neither or its engine
    // cannot read it.
    static Kind find(QSqlDatabase &db);

    // Indexes the rows changed since the index last caught up, in the
    // transaction the caller has opened. Throws StoreError.
    static void catchUp(QSqlDatabase &db);
};
