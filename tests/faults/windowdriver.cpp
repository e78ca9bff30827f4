#include "windowdriver.h"

#include "panelstatusbar.h"
#include "sortedlistbox.h"
#include "tform1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

template<typename T>
T *WindowDriver::control(const char *name) const
{
    T *widget = m_window->findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("the window has no control %s", name);
    return widget;
}

WindowDriver::WindowDriver(const QString &directory) : m_window(std::make_unique<TForm1>(directory))
{
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        qWarning("the main window was not exposed");
}

WindowDriver::~WindowDriver() = default;

QStringList WindowDriver::listItems(const char *list) const
{
    const auto *box = control<SortedListBox>(list);
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items.append(box->item(i));
    return items;
}

QStringList WindowDriver::indexNames() const
{
    return listItems("ListBox1");
}

QStringList WindowDriver::bookmarkNames() const
{
    return listItems("ListBox3");
}

QStringList WindowDriver::searchResults() const
{
    return listItems("ListBox2");
}

QString WindowDriver::status() const
{
    return control<PanelStatusBar>("StatusBar1")->panelText(1);
}

bool WindowDriver::inAddMode() const
{
    return !control<QMenu>("N6")->isEnabled();
}

WindowDriver::Fields WindowDriver::fields() const
{
    Fields f;
    f.name = control<QLineEdit>("Edit4")->text();
    f.library = control<QComboBox>("ComboBox4")->currentIndex();
    f.category = control<QComboBox>("ComboBox1")->currentIndex();
    f.win95 = control<QCheckBox>("CheckBox1")->isChecked();
    f.winnt = control<QCheckBox>("CheckBox2")->isChecked();
    f.explain = control<QPlainTextEdit>("Memo4")->toPlainText();
    f.declare = control<QPlainTextEdit>("Memo1")->toPlainText();
    f.others = control<QPlainTextEdit>("Memo2")->toPlainText();
    f.recode = control<QPlainTextEdit>("Memo3")->toPlainText();
    return f;
}

void WindowDriver::fill(const Fields &f)
{
    auto *edit4 = control<QLineEdit>("Edit4");
    if (!edit4->isReadOnly()) {
        edit4->clear();
        // Typed where a keyboard can type it; pasted where it holds what no
        // keyboard gives.
        bool typeable = !f.name.isEmpty();
        for (QChar c : f.name)
            typeable = typeable && c.unicode() > 32 && c.unicode() < 127;
        if (typeable)
            QTest::keyClicks(edit4, f.name);
        else
            edit4->setText(f.name);
    }
    control<QComboBox>("ComboBox4")->setCurrentIndex(f.library);
    control<QComboBox>("ComboBox1")->setCurrentIndex(f.category);
    control<QCheckBox>("CheckBox1")->setChecked(f.win95);
    control<QCheckBox>("CheckBox2")->setChecked(f.winnt);
    control<QPlainTextEdit>("Memo4")->setPlainText(f.explain);
    control<QPlainTextEdit>("Memo1")->setPlainText(f.declare);
    control<QPlainTextEdit>("Memo2")->setPlainText(f.others);
    control<QPlainTextEdit>("Memo3")->setPlainText(f.recode);
}

WindowDriver::Fields WindowDriver::entry(const QString &name)
{
    Fields f;
    f.name = name;
    f.explain = QStringLiteral("说明 ") + name;
    f.declare = QStringLiteral("Declare Function %1 Lib \"user32\" () As Long").arg(name);
    f.others = QStringLiteral("参数\n第二行");
    f.recode = QStringLiteral("例子 ") + name;
    return f;
}

void WindowDriver::click(const char *button)
{
    auto *widget = control<QPushButton>(button);
    if (!widget->isEnabled())
        qWarning("clicking %s, which is disabled", button);
    QTest::mouseClick(widget, Qt::LeftButton);
}

void WindowDriver::showPage(int index)
{
    control<QTabWidget>("PageControl1")->setCurrentIndex(index);
}

bool WindowDriver::showFromIndex(const QString &name)
{
    showPage(0);
    auto *list = control<SortedListBox>("ListBox1");
    const int row = int(listItems("ListBox1").indexOf(name));
    if (row < 0)
        return false;
    list->setItemIndex(row);
    click("Button1");
    return true;
}

void WindowDriver::startAdd()
{
    click("Button7");
}

void WindowDriver::save()
{
    click("Button7");
}

void WindowDriver::modify()
{
    click("Button8");
}

void WindowDriver::addBookmark()
{
    showPage(2);
    click("Button6");
}

bool WindowDriver::removeBookmark(const QString &name)
{
    showPage(2);
    const int row = int(bookmarkNames().indexOf(name));
    if (row < 0)
        return false;
    control<SortedListBox>("ListBox3")->setItemIndex(row);
    click("Button4");
    return true;
}

void WindowDriver::search(const QString &keyword)
{
    showPage(1);
    control<QLineEdit>("Edit2")->setText(keyword);
    click("Button3");
}

template QLineEdit *WindowDriver::control<QLineEdit>(const char *) const;
template QPlainTextEdit *WindowDriver::control<QPlainTextEdit>(const char *) const;
template QPushButton *WindowDriver::control<QPushButton>(const char *) const;
template QComboBox *WindowDriver::control<QComboBox>(const char *) const;
