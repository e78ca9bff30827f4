#include "pagecontrol.h"

#include <QApplication>
#include <QTabBar>

PageControl::PageControl(QWidget *parent) : QTabWidget(parent)
{
    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        QWidget *page = widget(index);
        QWidget *focus = QApplication::focusWidget();
        // The stacked pages move the focus into the new page only when it was
        // on the old one.
        if (page && focus && (focus == page || page->isAncestorOf(focus)))
            focusFirstTabStop(page);
    });
}

void PageControl::focusFirstTabStop(QWidget *page)
{
    QWidget *start = tabBar();
    for (QWidget *w = start->nextInFocusChain(); w && w != start; w = w->nextInFocusChain()) {
        if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() &&
            w->isVisibleTo(page) && !w->focusProxy()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}
