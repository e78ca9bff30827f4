#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>

// Answers every message box that the program shows while it lives, with OK
// (which also confirms), and keeps each box's caption and text. Arm it before
// the call that shows a box: the box's own event loop runs the poll.
class BoxRecorder : public QObject
{
    Q_OBJECT
public:
    struct Box
    {
        QString title;
        QString text;
    };

    explicit BoxRecorder(QObject *parent = nullptr);

    const QList<Box> &boxes() const { return m_boxes; }
    int count() const { return int(m_boxes.size()); }
    // The boxes shown since the given count.
    QList<Box> since(int count) const { return m_boxes.mid(count); }

    // Runs while the next box is open, before it is answered: what another
    // program does while the user reads the box.
    void whileNextBoxIsOpen(std::function<void()> action) { m_action = std::move(action); }

    // Every caption and text shown under any recorder in this process.
    static const QStringList &allTexts();

private:
    void poll();

    QList<Box> m_boxes;
    std::function<void()> m_action;
    QTimer m_timer;
    // A pointer that forgets a closed box: the next box may reuse its address.
    QPointer<QMessageBox> m_answered;
};
