#pragma once

#include <functional>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QTimer>

// Answers the message boxes that the program shows while it lives: each box
// is recorded and answered with the next of the given buttons (the last one
// repeats). Arm it before the call that shows the box: the box's own event
// loop runs the poll.
class BoxAnswerer : public QObject
{
    Q_OBJECT
public:
    struct Box
    {
        QString title;
        QString text;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        QStringList buttonTexts;
        QString informativeText;
        QString detailedText;
    };

    explicit BoxAnswerer(QList<QMessageBox::StandardButton> answers = {QMessageBox::Ok},
                         QObject *parent = nullptr);

    const QList<Box> &boxes() const { return m_boxes; }
    int count() const { return int(m_boxes.size()); }
    const Box &last() const { return m_boxes.last(); }
    // The boxes shown since the given count.
    QList<Box> since(int count) const { return m_boxes.mid(count); }

    // Runs while the next box is open, before it is answered: what another
    // program does while the user reads the box.
    void whileNextBoxIsOpen(std::function<void()> action) { m_action = std::move(action); }

    // Every box shown under any answerer in this process, so that a test can
    // read all texts the program showed.
    static const QList<Box> &seen();

private:
    void poll();

    QList<QMessageBox::StandardButton> m_answers;
    QList<Box> m_boxes;
    std::function<void()> m_action;
    QTimer m_timer;
    // Guarded: the next box may be made at the address of the last one.
    QPointer<QMessageBox> m_answered;
};
