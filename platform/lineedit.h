#pragma once

#include <QLineEdit>

// A single-line edit that reports every key press before it handles it, as a
// key-down event with the key and the modifiers held.
class LineEdit : public QLineEdit
{
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

signals:
    void keyDown(int key, Qt::KeyboardModifiers modifiers);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
