/*
 * Settles a menu shortcut over two events. eventFilter first matches a ShortcutOverride against
 * the menu bar's items: a reachable item is left to Qt's shortcut map, while for an unreachable
 * one the event is accepted, so that Qt sends the key on as an ordinary KeyPress. The swallow
 * members carry that key to the second event, where it is dropped before a control can act on it.
 */
#include "menushortcutfilter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

MenuShortcutFilter::MenuShortcutFilter(QMenuBar *menuBar, QObject *parent)
    : QObject(parent), m_menuBar(menuBar)
{
}

namespace {
void collectActions(const QList<QAction *> &actions, QList<QAction *> &into)
{
    for (QAction *action : actions) {
        if (QMenu *menu = action->menu())
            collectActions(menu->actions(), into);
        else if (!action->isSeparator())
            into.append(action);
    }
}
} // namespace

QAction *MenuShortcutFilter::matchingAction(QKeyCombination key) const
{
    const QKeySequence pressed(key);
    QList<QAction *> actions;
    collectActions(m_menuBar->actions(), actions);
    for (QAction *action : std::as_const(actions)) {
        for (const QKeySequence &shortcut : action->shortcuts()) {
            // A shortcut of several keys in sequence never matches exactly, since pressed holds
            // one.
            if (shortcut.matches(pressed) == QKeySequence::ExactMatch)
                return action;
        }
    }
    return nullptr;
}

bool MenuShortcutFilter::isReachable(QAction *action) const
{
    if (!action->isEnabled())
        return false;
    // Every menu above the item must be enabled too.
    for (QObject *holder : action->associatedObjects()) {
        if (auto *menu = qobject_cast<QMenu *>(holder))
            return menu->isEnabled() && isReachable(menu->menuAction());
    }
    // An action in no menu, such as a top-level one on the menu bar, ends the climb.
    return true;
}

bool MenuShortcutFilter::appliesTo(QObject *watched) const
{
    // Dialogs and popups keep their own keys.
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget())
        return false;
    // An application-wide filter also sees events for objects that are not widgets; the cast gives
    // null for them.
    auto *widget = qobject_cast<QWidget *>(watched);
    return widget && widget->window() == m_menuBar->window();
}

bool MenuShortcutFilter::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        if (!appliesTo(watched))
            return false;
        QAction *action = matchingAction(keyEvent->keyCombination());
        if (!action)
            return false;
        if (isReachable(action)) {
            // Not overridden: the shortcut map runs the item.
            keyEvent->ignore();
            m_swallowing = false;
        } else {
            // Overridden, so no shortcut fires; the key press that follows is
            // used up here.
            keyEvent->accept();
            m_swallowing = true;
            m_swallowKey = keyEvent->keyCombination();
        }
        // Stops the event here, or a focused edit could claim a key such as Ctrl+C for itself.
        return true;
    }
    case QEvent::KeyPress: {
        if (!m_swallowing)
            return false;
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        // A different key means the awaited press is not coming, so it passes.
        if (keyEvent->keyCombination() != m_swallowKey) {
            m_swallowing = false;
            return false;
        }
        if (!keyEvent->isAutoRepeat())
            m_swallowing = false;
        return true;
    }
    default:
        return false;
    }
}
