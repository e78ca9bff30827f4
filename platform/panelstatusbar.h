#pragma once

#include <QStatusBar>

class QLabel;

// A status bar divided into panels of fixed width; the last panel reaches
// to the right end of the bar.
class PanelStatusBar : public QStatusBar
{
    Q_OBJECT
public:
    explicit PanelStatusBar(QWidget *parent = nullptr);

    // Adds panels of the given widths, left to right.
    void setPanelWidths(const QList<int> &widths);
    int panelCount() const { return int(m_panels.size()); }
    QString panelText(int panel) const;
    void setPanelText(int panel, const QString &text);

private:
    QList<QLabel *> m_panels;
};
