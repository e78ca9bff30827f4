#pragma once

#include <QTabWidget>

// A page control: when the page changes while the focus is on a control of
// the page being left, the focus goes to the first tab stop of the new page
// (rather than to the control that last had the focus there).
class PageControl : public QTabWidget
{
    Q_OBJECT
public:
    explicit PageControl(QWidget *parent = nullptr);

private:
    void focusFirstTabStop(QWidget *page);
};
