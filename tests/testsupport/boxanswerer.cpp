#include "boxanswerer.h"

#include <QAbstractButton>
#include <QApplication>

#include <utility>

namespace {
QList<BoxAnswerer::Box> &allBoxes()
{
    static QList<BoxAnswerer::Box> all;
    return all;
}
} // namespace

BoxAnswerer::BoxAnswerer(QList<QMessageBox::StandardButton> answers, QObject *parent)
    : QObject(parent), m_answers(std::move(answers))
{
    connect(&m_timer, &QTimer::timeout, this, &BoxAnswerer::poll);
    m_timer.start(5);
}

const QList<BoxAnswerer::Box> &BoxAnswerer::seen()
{
    return allBoxes();
}

void BoxAnswerer::poll()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || box == m_answered || !box->isVisible())
        return;
    m_answered = box;
    QStringList texts;
    for (QAbstractButton *button : box->buttons())
        texts.append(button->text());
    m_boxes.append({box->windowTitle(), box->text(), box->icon(), box->standardButtons(), texts,
                    box->informativeText(), box->detailedText()});
    allBoxes().append(m_boxes.last());
    if (m_action)
        std::exchange(m_action, nullptr)();
    const auto answer = m_answers.value(m_boxes.size() - 1, m_answers.last());
    if (QAbstractButton *button = box->button(answer))
        button->click();
    else
        box->reject();
}
