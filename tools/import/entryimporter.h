#pragma once

#include "importsummary.h"

#include <functional>
#include <QHash>
#include <QVariantHash>

class DatabaseBuilder;
class TableReader;
struct WinfunColumn;

// Carries the rows of the source's function table into a new database:
// columns are matched by name without regard to letter case, whatever their
// order; columns the source lacks become NULL, columns the program does not
// know are left out. Texts are carried unchanged.
class EntryImporter
{
public:
    static constexpr const char *TableName = "winfun";

    // Opens the function table of the reader. Throws ImportError when the
    // source has none.
    explicit EntryImporter(TableReader &reader);

    // Writes every row into builder; progress(rowsDone) follows each row and
    // may throw to stop. Throws ImportError for a value that cannot be
    // carried over; the builder is then left uncommitted.
    void run(DatabaseBuilder &builder, const std::function<void(qint64)> &progress = {});

    // The program's columns for one row of the source. rowNumber (from 1)
    // only serves the messages.
    QVariantHash mapRow(const QVariantHash &row, qint64 rowNumber) const;

    // The columns are known from the start, the rows after run().
    const ImportSummary &summary() const { return m_summary; }
    qint64 sourceRowCount() const;

private:
    TableReader &m_reader;
    QString m_table;
    QHash<QString, const WinfunColumn *> m_columnOfSource;
    ImportSummary m_summary;
};
