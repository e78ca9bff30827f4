#pragma once

#include <QStringList>

class QSqlDatabase;
struct sqlite3;

// The keyword search index of an SQLite file. Files made by this program
// carry an FTS5 table over name, explain, other and others whose tokens are
// every character of the texts alone, with the next and with the next two
// (see ngramtokenizer.c), so a keyword of up to three characters is answered
// by the index alone; beside it, a second FTS5 table holds the ASCII letters
// and digits each row lacks (see absentcharacters.c), for a letter found in
// nearly every row; a third holds the pieces of the words of each row (see
// piecetokenizer.c), which tell the rows that hold a keyword such as NULL or
// Window without reading them. Triggers only note which rows changed, in a
// plain table (one for the words, one for the other two), so that any
// program can still write winfun without the tokenizers; the
// indexes catch up with the notes before they are asked. Files of earlier
// versions may carry whole words in place of the pieces, the n-gram index
// alone, with notes of their own name, or a trigram index, kept in step by
// its own triggers.
class SearchIndex
{
public:
    enum class Kind
    {
        None,
        Trigram,
        // The n-gram index alone, as the previous version made it.
        Ngram,
        // The n-gram index and the absent letters: what new files get.
        NgramAndAbsent
    };
    static bool hasNgrams(Kind kind) { return kind == Kind::Ngram || kind == Kind::NgramAndAbsent; }

    // Makes the tokenizers, the function that names absent letters and the
    // one that hands over many keys at once known to the connection; false
    // when its SQLite has no FTS5. Every connection of the store that uses
    // the index calls it.
    static bool registerTokenizer(QSqlDatabase &db);
    static bool registerTokenizer(sqlite3 *handle);

    // The statements that give a new, empty file its indexes.
    static QStringList schema();
    // The indexes and their triggers as earlier versions made them, for
    // tests that make such a file.
    static QStringList ngramSchema();
    static QStringList trigramSchema();
    // The table where the triggers note changed rows, for an n-gram kind.
    static QString logTable(Kind kind);

    // Which index the file holds, exactly as it is made, with the triggers
    // that keep it in step; None when the file holds neither or its engine
    // cannot read it.
    static Kind find(QSqlDatabase &db);

    // Indexes the rows changed since the indexes of that kind last caught
    // up, in the transaction the caller has opened. Throws StoreError.
    static void catchUp(QSqlDatabase &db, Kind kind);

    // The word index a file holds, exactly as it is made, with the triggers
    // that keep it in step.
    enum class Words
    {
        None,
        // The words themselves, as the previous version made them: a row
        // holding a keyword as a word of its own holds the keyword.
        Whole,
        // The pieces of the words, which tell exactly the rows that hold a
        // keyword of letters and digits: what new files get.
        Pieces
    };
    // The word index of the file; None when it holds none or its engine
    // cannot read it.
    static Words findWords(QSqlDatabase &db);
    // The statements that make a word index of that kind; with Whole, as
    // the previous version made it, for tests that make such a file.
    static QStringList wordSchema(Words words);
    static QString wordTable(Words words);
    static QString wordLogTable(Words words);
    // Indexes the words of the rows changed since the word index last caught
    // up, in the transaction the caller has opened. Throws StoreError.
    static void catchUpWords(QSqlDatabase &db, Words words);

    // Merges each index of a new file (schema()) into one b-tree, where
    // each term is found with one look: after the rows of a whole file came
    // in (0.6 s at 30,000 rows, 18 s at a million). Throws StoreError.
    static void optimize(QSqlDatabase &db);
};
