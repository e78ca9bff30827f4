#pragma once

#include <QString>

class QWidget;

// The information dialogs of the program: OK alone for a failed check, OK
// and Cancel for a confirmation.
namespace MessageDialogs {

void information(QWidget *parent, const QString &text);
// True only when the user chooses OK.
bool confirm(QWidget *parent, const QString &text);

} // namespace MessageDialogs
