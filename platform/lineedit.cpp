/*
 * Runs directly connected keyDown slots before the key edits the text.
 */
#include "lineedit.h"

#include <QKeyEvent>

void LineEdit::keyPressEvent(QKeyEvent *event)
{
    emit keyDown(event->key(), event->modifiers());
    QLineEdit::keyPressEvent(event);
}
