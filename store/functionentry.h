#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <utility>
#include <variant>

struct FunctionEntry;

// One field of an entry, named by its member.
using EntryField =
    std::variant<QString FunctionEntry::*, qint64 FunctionEntry::*, bool FunctionEntry::*>;

// The fields of one function entry, as the store reads and writes them. The
// columns behind the fields, and which of them are written when, are in
// WinfunColumns.
struct FunctionEntry
{
    QString name;
    QString library;     // one of the library table's names, as a rule
    qint64 category = 0; // a position in the category table; -1 when none was chosen
    bool win95 = false;  // supported on Windows 95/98/Me
    bool winnt = false;  // supported on Windows NT/2000/XP
    QString description;
    QString declaration;
    QString notes;
    // Older entries keep their notes in these three and leave notes empty.
    QString returned;
    QString parameter;
    QString other;
    QString example;
    bool bookmarked = false;
    // The row version the entry was read with, where the engine keeps one:
    // a modification is written only over that version.
    std::optional<qint64> version;

    // A field of an entry read from the store. A file may lack a column or
    // hold a value of another kind in it: reading that field throws the
    // store's error for it, so that whoever reads stops there.
    template <typename T> const T &read(T FunctionEntry::*field) const
    {
        requireReadable(field);
        return this->*field;
    }

    // The fields the store could not read, each with its error.
    QList<std::pair<EntryField, QString>> unreadable;

private:
    void requireReadable(const EntryField &field) const;
};
