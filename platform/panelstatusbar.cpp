/*
 * Builds one label per width and keeps them in order in m_panels, through which texts are read and
 * set by index. A further setPanelWidths call appends panels after the existing ones.
 */
#include "panelstatusbar.h"

#include <QLabel>

PanelStatusBar::PanelStatusBar(QWidget *parent) : QStatusBar(parent)
{
    setSizeGripEnabled(true);
}

void PanelStatusBar::setPanelWidths(const QList<int> &widths)
{
    for (qsizetype i = 0; i < widths.size(); ++i) {
        auto *panel = new QLabel(this);
        panel->setObjectName(QStringLiteral("Panel%1").arg(i));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setTextFormat(Qt::PlainText);
        const bool last = i == widths.size() - 1;
        if (last)
            panel->setMinimumWidth(widths.at(i));
        else
            panel->setFixedWidth(widths.at(i));
        // Stretch 1 gives the last panel the width left over; its own width is only a minimum.
        addWidget(panel, last ? 1 : 0);
        m_panels.append(panel);
    }
}

QString PanelStatusBar::panelText(int panel) const
{
    // value gives null for an index out of range, which reads as an empty text.
    return m_panels.value(panel) ? m_panels.at(panel)->text() : QString();
}

void PanelStatusBar::setPanelText(int panel, const QString &text)
{
    if (QLabel *label = m_panels.value(panel))
        label->setText(text);
}
