#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

#include "windowdriver.h"

class DatabaseProbe;

// What the user does in a fault case, on the two entries of twoEntries():
// Alpha, bookmarked, and Beta.
enum class FaultAction
{
    Search,    // searches for "a"
    Show,      // shows the first name of the index
    Save,      // saves the new entry Gamma
    Modify,    // writes a new description into Beta
    Bookmark,  // bookmarks Beta
    Unbookmark // removes the bookmark of Alpha
};
Q_DECLARE_METATYPE(FaultAction)

namespace FaultActions {

inline const QString Description = QStringLiteral("新的说明");

// What the window shows that an action may change.
struct WindowState
{
    WindowDriver::Fields fields;
    QStringList index;
    QStringList bookmarks;
    QString status;
    bool adding = false;
    bool operator==(const WindowState &) const = default;
};
WindowState stateOf(const WindowDriver &driver);

// The steps before the action: Gamma typed with the description, Beta
// shown with its description changed to it, Beta shown. False when Beta is
// not listed.
bool prepare(WindowDriver &driver, FaultAction action, const QString &description = Description);
// The click that does it. False when it could not be done (a list without
// the item).
bool perform(WindowDriver &driver, FaultAction action);
// Whether the window and the file hold what the action writes, after
// prepare() with the same description.
bool stored(const WindowDriver &driver, DatabaseProbe &probe, FaultAction action,
            const QString &description = Description);

} // namespace FaultActions
