#pragma once

#include "namelist.h"

#include <optional>
#include <QObject>

class DbConnection;
class DbQuery;

// The function entries and the operations that read and write them. The main
// query ADOQuery1 carries every statement that returns rows and every write of
// an entry; it holds the current entry after OpenEntryByName or a post. The
// second query ADOQuery2 carries only ClearBookmark.
class FunctionStore : public QObject
{
    Q_OBJECT
public:
    // The database file "lumidex.mdb" is looked for in databaseDirectory,
    // which is the executable's directory in the program.
    FunctionStore(const QString &databaseDirectory, const QString &password,
                  QObject *parent = nullptr);
    ~FunctionStore() override;

    // The setting DatabasePassword: the environment variable
    // LUMIDEX_DATABASE_PASSWORD, else the key DatabasePassword of lumidex.ini
    // in the given directory, else empty.
    static QString readDatabasePassword(const QString &directory);

    DbConnection *ADOConnection1() const { return m_connection; }
    DbQuery *ADOQuery1() const { return m_query1; }
    DbQuery *ADOQuery2() const { return m_query2; }

    // The connection string that OpenStore gives the connection.
    QString composeConnectionString() const;

    void OpenStore();
    void ListAllNames();
    void ListBookmarkedNames();
    void OpenEntryByName(const QString &name);
    // No keyword: empty text. No library or category filter: std::nullopt.
    void SearchNames(const QString &keyword, const std::optional<QString> &library,
                     const std::optional<int> &category);
    void InsertEntry(const QString &name);
    void UpdateCurrentEntry();
    void SetBookmark();
    void ClearBookmark(const QString &name);

    // Whether the main query stands on an entry (after OpenEntryByName that
    // found one, or after a post).
    bool hasCurrentEntry() const;

    // Reads the name list that the main query holds, from its current row to
    // the end.
    QStringList readNameList();
    // The same in one buffer, without a string per name: for the list boxes.
    NameList readNames();

    // Whether SearchNames can narrow the rows through the keyword search
    // index; asked of the file once per opening of the store.
    bool usesSearchIndex();

private:
    void runRowStatement(const QString &sql);

    QString m_directory;
    QString m_password;
    DbConnection *m_connection;
    DbQuery *m_query1;
    DbQuery *m_query2;
    std::optional<bool> m_searchIndex;
};
