#include "boxrecorder.h"

#include <QAbstractButton>
#include <QApplication>

#include <utility>

namespace {
QStringList &texts()
{
    static QStringList all;
    return all;
}
} // namespace

BoxRecorder::BoxRecorder(QObject *parent) : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &BoxRecorder::poll);
    m_timer.start(5);
}

const QStringList &BoxRecorder::allTexts()
{
    return texts();
}

void BoxRecorder::poll()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || box == m_answered || !box->isVisible())
        return;
    m_answered = box;
    m_boxes.append({box->windowTitle(), box->text()});
    texts() << box->windowTitle() << box->text() << box->informativeText()
            << box->detailedText();
    if (m_action)
        std::exchange(m_action, nullptr)();
    if (QAbstractButton *ok = box->button(QMessageBox::Ok))
        ok->click();
    else
        box->reject();
}
