#pragma once

#include "namelist.h"
#include "searchfilter.h"
#include "statement.h"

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
    // Runs on the open connection before each statement of the store.
    virtual void beforeStatement(QSqlDatabase &db) = 0;
    // The first column of each row of the statement, as text (empty for a
    // null).
    virtual NameList readNames(QSqlDatabase &db, const Statement &statement) = 0;
    // The statement that finds the names of the entries the filter asks for.
    virtual Statement searchStatement(QSqlDatabase &db, const SearchFilter &filter) = 0;
};
