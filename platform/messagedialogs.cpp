/*
 * Shows both dialogs through run, which blocks until the box is closed and returns the button
 * chosen.
 */
#include "messagedialogs.h"

#include <QMessageBox>

namespace MessageDialogs {

namespace {
const QString Caption = QStringLiteral("信息");

int run(QWidget *parent, const QString &text, QMessageBox::StandardButtons buttons)
{
    QMessageBox box(QMessageBox::Information, Caption, text, buttons, parent);
    // Without this, Qt would render text that looks like HTML as rich text.
    box.setTextFormat(Qt::PlainText);
    return box.exec();
}
} // namespace

void information(QWidget *parent, const QString &text)
{
    run(parent, text, QMessageBox::Ok);
}

bool confirm(QWidget *parent, const QString &text)
{
    // Escape or closing the box counts as Cancel.
    return run(parent, text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

} // namespace MessageDialogs
