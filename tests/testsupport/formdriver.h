#pragma once

#include <memory>
#include <QAction>
#include <QWidget>

class TForm1;

// Opens the real main window on a database directory, shows and activates it,
// and reaches its controls by their object names.
class FormDriver
{
public:
    explicit FormDriver(const QString &databaseDirectory);
    ~FormDriver();

    TForm1 *form() const { return m_form.get(); }
    QWidget *window() const;

    template <typename T = QWidget> T *child(const QString &name) const
    {
        T *widget = window()->findChild<T *>(name);
        if (!widget)
            qFatal("no child %s of the expected kind", qPrintable(name));
        return widget;
    }
    QAction *action(const QString &name) const { return child<QAction>(name); }

    // The status line (panel 1 of the status bar) and the other panels.
    QString status() const;
    QString panel(int index) const;

    // Clicks a button with the mouse.
    void click(const QString &button);
    // Selects the item with exactly this text in a list box; false when the
    // list has no such item.
    bool select(const QString &listBox, const QString &text);
    // The items of a list box, in the order it shows them.
    QStringList items(const QString &listBox) const;
    // Shows an entry the way a user does: the index page, the item, the
    // show button.
    void showEntry(const QString &name);
    // Types text at the end of a control key by key; a line feed is the
    // Enter key.
    void type(const QString &control, const QString &text);
    // Replaces a memo's text by typing it.
    void retype(const QString &memo, const QString &text);
    // Sends a key to the widget with the focus (or to the window).
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

private:
    std::unique_ptr<TForm1> m_form;
};
