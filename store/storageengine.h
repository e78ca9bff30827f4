#pragma once

#include "namelist.h"
#include "nameorder.h"
#include "searchfilter.h"
#include "statement.h"
#include "storeerror.h"

class ConnectionHandle;
class QSqlDatabase;

// A database engine behind the store: how a connection to it is opened, and
// the statements that the engines word differently. Everything else the
// store says in plain SQL through Qt SQL.
class StorageEngine
{
public:
    virtual ~StorageEngine() = default;

    // Opens the existing database through the handle; never creates one.
    // Throws StoreError.
    virtual void open(ConnectionHandle &handle) = 0;
    // Runs on the open connection before each statement of the store;
    // nothing unless the engine says otherwise.
    virtual void beforeStatement(QSqlDatabase &) {}
    // The first column of each row of the statement, as text (empty for a
    // null).
    virtual NameList readNames(QSqlDatabase &db, const Statement &statement) = 0;
    // The name of every entry, in the list boxes' order.
    virtual NameList listAllNames(QSqlDatabase &db)
    {
        return NameOrder::sorted(readNames(db, allNames()));
    }
    // The names of the entries the filter asks for.
    virtual NameList searchNames(QSqlDatabase &db, const SearchFilter &filter) = 0;

    // The names of all entries, and of the bookmarked ones.
    virtual Statement allNames() const = 0;
    virtual Statement bookmarkedNames() const = 0;
    // Every column of the entries whose name equals the given one, the
    // bookmark flag as the column sign.
    virtual Statement entriesNamed(const QString &name) const = 0;
    // Every entry with every column, sign included, in the order of their
    // keys: what a copy of the database carries.
    virtual Statement allEntries() const = 0;
    // An empty result that carries every column of the table.
    virtual Statement noEntry() const = 0;
    // Sets the bookmark of the entry with that key and name; changes one
    // row, or none when the entry has gone.
    virtual Statement setBookmark(const QVariant &key, const QString &name) const = 0;
    // Clears the bookmark of every entry of that name.
    virtual Statement clearBookmark(const QString &name) const = 0;

    // The condition that the column holds the value bound to the
    // placeholder, two nulls counting as the same.
    virtual QString sameValue(const QString &column, const QString &placeholder) const = 0;
    // The column that counts the changes of a row; empty when the engine
    // keeps none.
    virtual QString versionColumn() const { return {}; }
    // The store's error for a statement that failed, reading or writing:
    // refusals the user is to be told about plainly get their kind and words.
    // The engine's error as it is unless the engine says otherwise.
    virtual StoreError refine(const StoreError &error, bool /*writing*/) const { return error; }
};
