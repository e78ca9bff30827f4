#pragma once

#include <QKeyCombination>
#include <QObject>

class QAction;
class QMenuBar;

// Gives the shortcuts of a window's menu items precedence over the focused
// control, as a menu bar does on Windows: a key that matches an item's
// shortcut (with exactly its modifiers) is used up whichever control has the
// focus, and the item runs only when it and every menu above it are enabled.
// Installed on the application, since the key goes to the focused control
// first.
class MenuShortcutFilter : public QObject
{
    Q_OBJECT
public:
    explicit MenuShortcutFilter(QMenuBar *menuBar, QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *matchingAction(QKeyCombination key) const;
    bool isReachable(QAction *action) const;
    bool appliesTo(QObject *watched) const;

    QMenuBar *m_menuBar;
    QKeyCombination m_swallowKey;
    bool m_swallowing = false;
};
