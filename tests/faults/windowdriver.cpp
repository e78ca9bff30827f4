#include "windowdriver.h"

#include "sortedlistbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

QStringList WindowDriver::listItems(const QString &list) const
{
    const auto *box = child<SortedListBox>(list);
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items.append(box->item(i));
    return items;
}

QStringList WindowDriver::indexNames() const
{
    return listItems(QStringLiteral("ListBox1"));
}

QStringList WindowDriver::bookmarkNames() const
{
    return listItems(QStringLiteral("ListBox3"));
}

QStringList WindowDriver::searchResults() const
{
    return listItems(QStringLiteral("ListBox2"));
}

bool WindowDriver::inAddMode() const
{
    return !child<QMenu>(QStringLiteral("N6"))->isEnabled();
}

WindowDriver::Fields WindowDriver::fields() const
{
    Fields f;
    f.name = child<QLineEdit>(QStringLiteral("Edit4"))->text();
    f.library = child<QComboBox>(QStringLiteral("ComboBox4"))->currentIndex();
    f.category = child<QComboBox>(QStringLiteral("ComboBox1"))->currentIndex();
    f.win95 = child<QCheckBox>(QStringLiteral("CheckBox1"))->isChecked();
    f.winnt = child<QCheckBox>(QStringLiteral("CheckBox2"))->isChecked();
    f.explain = child<QPlainTextEdit>(QStringLiteral("Memo4"))->toPlainText();
    f.declare = child<QPlainTextEdit>(QStringLiteral("Memo1"))->toPlainText();
    f.others = child<QPlainTextEdit>(QStringLiteral("Memo2"))->toPlainText();
    f.recode = child<QPlainTextEdit>(QStringLiteral("Memo3"))->toPlainText();
    return f;
}

void WindowDriver::fill(const Fields &f)
{
    auto *edit4 = child<QLineEdit>(QStringLiteral("Edit4"));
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
    child<QComboBox>(QStringLiteral("ComboBox4"))->setCurrentIndex(f.library);
    child<QComboBox>(QStringLiteral("ComboBox1"))->setCurrentIndex(f.category);
    child<QCheckBox>(QStringLiteral("CheckBox1"))->setChecked(f.win95);
    child<QCheckBox>(QStringLiteral("CheckBox2"))->setChecked(f.winnt);
    child<QPlainTextEdit>(QStringLiteral("Memo4"))->setPlainText(f.explain);
    child<QPlainTextEdit>(QStringLiteral("Memo1"))->setPlainText(f.declare);
    child<QPlainTextEdit>(QStringLiteral("Memo2"))->setPlainText(f.others);
    child<QPlainTextEdit>(QStringLiteral("Memo3"))->setPlainText(f.recode);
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

void WindowDriver::press(const QString &button)
{
    if (!child<QPushButton>(button)->isEnabled())
        qWarning("clicking %s, which is disabled", qPrintable(button));
    click(button);
}

void WindowDriver::showPage(int index)
{
    child<QTabWidget>(QStringLiteral("PageControl1"))->setCurrentIndex(index);
}

bool WindowDriver::showFromIndex(const QString &name)
{
    showPage(0);
    if (!select(QStringLiteral("ListBox1"), name))
        return false;
    press(QStringLiteral("Button1"));
    return true;
}

void WindowDriver::startAdd()
{
    press(QStringLiteral("Button7"));
}

void WindowDriver::save()
{
    press(QStringLiteral("Button7"));
}

void WindowDriver::modify()
{
    press(QStringLiteral("Button8"));
}

void WindowDriver::addBookmark()
{
    showPage(2);
    press(QStringLiteral("Button6"));
}

bool WindowDriver::removeBookmark(const QString &name)
{
    showPage(2);
    if (!select(QStringLiteral("ListBox3"), name))
        return false;
    press(QStringLiteral("Button4"));
    return true;
}

void WindowDriver::search(const QString &keyword)
{
    showPage(1);
    child<QLineEdit>(QStringLiteral("Edit2"))->setText(keyword);
    press(QStringLiteral("Button3"));
}
