#pragma once

#include "keywordsearch.h"
#include "namecatalogue.h"
#include "parallelread.h"
#include "searchindex.h"
#include "storageengine.h"

#include <optional>
#include <QString>
#include <utility>
#include <vector>

class ConnectionHandle;
class QSqlDatabase;

// The store in an SQLite database file: how the file is opened, its schema
// with the keyword search index, and the statements that are SQLite's own.
// The bookmark is the column sign of each entry. Names compare without
// regard to the letter case of ASCII letters (the columns name and libsclass
// are COLLATE NOCASE), and so does LIKE; "%" and "_" are LIKE's wildcards,
// and there is no escape character.
class SqliteEngine : public StorageEngine
{
public:
    // A keyword's index terms with how many keys of the sample each finds,
    // the rarest first; sampled once for a search.
    using SampledTerms = std::vector<std::pair<qint64, QString>>;

    explicit SqliteEngine(const QString &path);

    // Opens the file for reading and writing; fails when it is missing,
    // unreadable or not a database.
    void open(ConnectionHandle &handle) override;
    void beforeStatement(QSqlDatabase &db) override;
    NameList readNames(QSqlDatabase &db, const Statement &statement) override;
    NameList listAllNames(QSqlDatabase &db) override;
    NameList searchNames(QSqlDatabase &db, const SearchFilter &filter) override;
    // A keyword made of one word: of the rows the n-gram index finds for it
    // (candidates), those the word index finds (words) are found, and of
    // the others those that check.among() finds.
    struct WordSearch
    {
        KeywordSearch::IndexQuery words;
        KeywordSearch::IndexQuery candidates;
        KeywordSearch check;
        // About how many rows hold the word, judged on the sample.
        qint64 wordRows = 0;
    };
    // A keyword the index narrows without answering: of the rows it finds
    // for index (candidates), those check.among() finds.
    struct CheckedSearch
    {
        KeywordSearch::IndexQuery index;
        KeywordSearch check;
    };
    // The statements whose row keys are the search's result, in the order
    // the search runs them: the keys all of found find, but those except
    // finds; every key but those when found is empty. With words, the keys
    // it finds stand first in found's place; with checked, the candidates
    // found finds too, checked; with exceptChecked, the keys except finds
    // that exceptChecked.among() finds are not excepted; with parts, the
    // first of found asks the index for the rows those parts find together,
    // and may be read in them. largest is the table's largest key when the
    // plan was made, which the reads in ranges of keys divide.
    struct KeyStatements
    {
        QList<Statement> found = {};
        std::optional<Statement> except = std::nullopt;
        std::optional<WordSearch> words = std::nullopt;
        std::optional<CheckedSearch> checked = std::nullopt;
        std::optional<KeywordSearch> exceptChecked = std::nullopt;
        std::optional<KeywordSearch::IndexParts> parts = std::nullopt;
        qint64 largest = 0;
    };
    KeyStatements keyStatements(QSqlDatabase &db, const SearchFilter &filter);
    Statement allNames() const override;
    Statement bookmarkedNames() const override;
    Statement entriesNamed(const QString &name) const override;
    Statement allEntries() const override;
    Statement noEntry() const override;
    Statement setBookmark(const QVariant &key, const QString &name) const override;
    Statement clearBookmark(const QString &name) const override;
    QString sameValue(const QString &column, const QString &placeholder) const override;

    // Creates a new database file with the schema of the function table and
    // the search index; fails when the file exists already. The connection
    // can use the index.
    static void createNew(ConnectionHandle &handle, const QString &path);
    static void createSchema(QSqlDatabase &db);

private:
    NameList searchByKeys(QSqlDatabase &db, const SearchFilter &filter);
    // keyStatements but for largest, given.
    KeyStatements plannedStatements(QSqlDatabase &db, const SearchFilter &filter, qint64 largest);
    // The keyword's rows, as the rows of found are: through the index alone
    // where it answers, through its candidates checked where it narrows the
    // rows enough, else by the scan. The terms are sampled unless given.
    KeyStatements keywordStatements(QSqlDatabase &db, const QString &keyword,
                                    QList<Statement> found, qint64 largest,
                                    const std::optional<SampledTerms> &sampled);
    // The query for the rows that lack the keyword, when the index has one
    // and it finds fewer rows than the keyword's own.
    std::optional<KeywordSearch::IndexQuery>
    fewerAbsent(QSqlDatabase &db, const SearchFilter &filter, qint64 largest);
    // The query of the word index for the keyword (see
    // KeywordSearch::wordQuery); where no piece longer than the keyword
    // begins with it, it asks for the keyword's piece alone, one list read
    // instead of the lists of many pieces merged.
    std::optional<KeywordSearch::IndexQuery> wordQuery(QSqlDatabase &db, const QString &keyword);
    // The search through the word index, when its query does not answer
    // alone and most of the keyword's rows it finds hold it as a word.
    // The terms it sampled go into sampled.
    std::optional<WordSearch> wordSearch(QSqlDatabase &db, const QString &keyword,
                                         const std::optional<KeywordSearch::IndexQuery> &words,
                                         qint64 largest, std::optional<SampledTerms> *sampled);
    // The keys among these whose rows the search finds, in order; many are
    // checked on more connections where they can be.
    QList<qint64> checkedAmong(QSqlDatabase &db, const KeywordSearch &search,
                               const QList<qint64> &keys);
    // The candidates of the search that the filter's rows (all of found)
    // hold too, checked; many are read and checked in ranges of keys on
    // more connections where they can be.
    QList<qint64> checkedCandidates(QSqlDatabase &db, const CheckedSearch &search,
                                    const QList<Statement> &found, qint64 largest);
    // The keys of the search's rows, in order; in ranges of keys on more
    // connections where the word is in many rows and they can be used.
    QList<qint64> wordKeys(QSqlDatabase &db, const WordSearch &search, qint64 largest);
    // The keys whole finds, in order, where it asks the index for the rows
    // the parts find together: on more connections, part by part and the
    // ranged part in ranges of keys, where it finds many and they can be
    // used; else the own piece (the ranged part) and the longer pieces
    // apart here where whole is a prefix whose own piece is in many rows.
    QList<qint64> partKeys(QSqlDatabase &db, const KeywordSearch::IndexParts &parts,
                           const Statement &whole, qint64 largest);
    // The keys of the rows that hold a piece beginning with this one and
    // going on, in order, from the pieces index's own list of its pieces
    // and their rows.
    QList<qint64> longerPieces(QSqlDatabase &db, const QString &piece);
    // Reads the list of all names, on more connections where it can.
    void readCatalogue(QSqlDatabase &db);
    // The word index the file holds, asked of it once per opening.
    SearchIndex::Words wordIndex(QSqlDatabase &db);

    // The file the connection has open, told apart from another file that
    // took its name.
    struct FileIdentity
    {
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const FileIdentity &) const = default;
    };
    std::optional<FileIdentity> identityOfPath() const;

    // The index the file holds, asked of it once per opening.
    SearchIndex::Kind searchIndex(QSqlDatabase &db);

    QString m_path;
    std::optional<FileIdentity> m_opened;
    // Read-only connections to the same file, kept once opened.
    ParallelRead m_parallel;
    bool m_tokenizer = false;
    NameCatalogue m_catalogue;
    std::optional<SearchIndex::Kind> m_searchIndex;
    std::optional<SearchIndex::Words> m_words;
};
