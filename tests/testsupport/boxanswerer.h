#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QTimer>

// Answers the message boxes that the program shows while it lives: each box
// is recorded and answered with the next of the given buttons (the last one
// repeats). Arm it before the call that shows the box.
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
    };

    explicit BoxAnswerer(QList<QMessageBox::StandardButton> answers = {QMessageBox::Ok},
                         QObject *parent = nullptr);

    const QList<Box> &boxes() const { return m_boxes; }
    int count() const { return int(m_boxes.size()); }
    const Box &last() const { return m_boxes.last(); }

private:
    void poll();

    QList<QMessageBox::StandardButton> m_answers;
    QList<Box> m_boxes;
    QTimer m_timer;
    // Guarded: the next box may be made at the address of the last one.
    QPointer<QMessageBox> m_answered;
};
