#include "pagecontrol.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTabBar>

namespace {
// Tabs with little room beside their captions, so that a row of short
// captions fits a narrow page control, as the platform's tabs do.
class CompactTabStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    int pixelMetric(PixelMetric metric, const QStyleOption *option,
                    const QWidget *widget) const override
    {
        if (metric == PM_TabBarTabHSpace)
            return 10;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};
} // namespace

PageControl::PageControl(QWidget *parent) : QTabWidget(parent)
{
    auto *style = new CompactTabStyle(QApplication::style()->name());
    style->setParent(this);
    tabBar()->setStyle(style);
    setUsesScrollButtons(false);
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
