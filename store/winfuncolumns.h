#pragma once

#include "functionentry.h"

#include <QList>
#include <QString>
#include <QVariant>

// The columns of the table winfun, one row per function entry, in the order
// in which the detail area reads them. The schema, the database builder, the
// importer and the store's reads and writes all follow this table.
struct WinfunColumn
{
    enum class Kind
    {
        Text,
        Integer,
        YesNo, // text: "Yes" when the field is true, else "No"; only "Yes" reads as true
        Boolean
    };
    // Which write of the program sets the column.
    enum class Written
    {
        Never,
        OnInsert, // with a new entry, and never changed after
        Detail,   // by adding and by modifying an entry
        Bookmark  // by setting and clearing the bookmark
    };

    QString name;
    Kind kind;
    Written written;
    bool foldsCase;        // compared without regard to letter case
    QVariant defaultValue; // null for none
    EntryField field;
};

namespace WinfunColumns {

const QList<WinfunColumn> &all();
// The column of that name, letter case ignored; nullptr when there is none.
const WinfunColumn *find(const QString &name);

} // namespace WinfunColumns
