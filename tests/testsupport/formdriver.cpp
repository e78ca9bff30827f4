#include "formdriver.h"

#include "panelstatusbar.h"
#include "sortedlistbox.h"
#include "tform1.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

QWidget *FormDriver::window() const
{
    return m_form.get();
}

FormDriver::FormDriver(const QString &databaseDirectory)
    : m_form(std::make_unique<TForm1>(databaseDirectory))
{
    m_form->show();
    m_form->activateWindow();
    if (!QTest::qWaitForWindowActive(m_form.get()))
        qWarning("the main window did not become active");
}

FormDriver::~FormDriver() = default;

QString FormDriver::status() const
{
    return panel(1);
}

QString FormDriver::panel(int index) const
{
    return m_form->findChild<PanelStatusBar *>(QStringLiteral("StatusBar1"))->panelText(index);
}

void FormDriver::click(const QString &button)
{
    QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
}

bool FormDriver::select(const QString &listBox, const QString &text)
{
    auto *list = child<SortedListBox>(listBox);
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i) == text) {
            list->setItemIndex(i);
            return true;
        }
    }
    return false;
}

QStringList FormDriver::items(const QString &listBox) const
{
    auto *list = child<SortedListBox>(listBox);
    QStringList result;
    for (int i = 0; i < list->count(); ++i)
        result.append(list->item(i));
    return result;
}

void FormDriver::showEntry(const QString &name)
{
    child<QTabWidget>(QStringLiteral("PageControl1"))->setCurrentIndex(0);
    if (!select(QStringLiteral("ListBox1"), name))
        qWarning("no entry %s in the index", qPrintable(name));
    click(QStringLiteral("Button1"));
}

void FormDriver::type(const QString &control, const QString &text)
{
    QWidget *widget = child(control);
    if (auto *memo = qobject_cast<QPlainTextEdit *>(widget))
        memo->moveCursor(QTextCursor::End);
    for (const QChar c : text) {
        if (c == QLatin1Char('\n'))
            QTest::keyClick(widget, Qt::Key_Return);
        else if (c.unicode() < 128)
            QTest::keyClick(widget, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void FormDriver::retype(const QString &memo, const QString &text)
{
    child<QPlainTextEdit>(memo)->clear();
    type(memo, text);
}

void FormDriver::key(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWidget *target = QApplication::focusWidget();
    QTest::keyClick(target ? target : m_form.get(), key, modifiers);
}
