#pragma once

#include <QString>
#include <QStringList>

// What an import did, for the report at its end.
struct ImportSummary
{
    qint64 rows = 0;
    // Columns of the program that the source lacks; they were stored as NULL.
    QStringList missingColumns;
    // Columns of the source that the program does not know; not carried over.
    QStringList ignoredColumns;
    // Names that more than one row has (each name once); every row was kept.
    QStringList duplicateNames;
    // Rows whose name an earlier row already had.
    qint64 duplicateRows = 0;

    // The lines shown to the user at the end of an import into target.
    QString report(const QString &target) const;
};
