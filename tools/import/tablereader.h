#pragma once

#include <QStringList>
#include <QVariantHash>

// Reads the rows of one table of a source database, one at a time. The
// importer sees the source only through this, so its mapping works the same
// for any file format and can be fed rows built in memory.
class TableReader
{
public:
    virtual ~TableReader() = default;

    // The user tables of the source, as the source spells their names.
    virtual QStringList tableNames() const = 0;

    // Opens a table by its exact name for reading from its first row.
    // Throws ImportError when it cannot be opened.
    virtual void openTable(const QString &name) = 0;

    // The columns of the open table, in the source's order and spelling.
    virtual QStringList columnNames() const = 0;

    // The number of rows the source says the open table holds, or -1.
    virtual qint64 rowCount() const = 0;

    // Fills row with the next row (column name -> value; a null QVariant for
    // an absent value) and returns true, or returns false after the last row.
    // Throws ImportError when the source is damaged.
    virtual bool readRow(QVariantHash &row) = 0;
};
