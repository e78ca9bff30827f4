// The search page: keyword, library and category.

#include "tform1.h"
#include "ui_tform1.h"

#include "functionstore.h"
#include "text.h"

void TForm1::RunSearch()
{
    const QString keyword = Text::trimmed(m_ui->Edit2->text());

    // Position 0 means no filter. No selection at all (-1) is a filter too:
    // the empty library text and category -2, which match nothing.
    std::optional<QString> library;
    if (m_ui->ComboBox3->currentIndex() != 0)
        library = m_ui->ComboBox3->currentText();
    std::optional<int> category;
    if (m_ui->ComboBox2->currentIndex() != 0)
        category = m_ui->ComboBox2->currentIndex() - 1;

    const NameList names = m_store->SearchNames(keyword, library, category);

    m_ui->ListBox2->clear();
    m_ui->ListBox2->setItems(names);
    m_ui->Button2->setEnabled(m_ui->ListBox2->count() > 0);
}

void TForm1::Edit2KeyDown(int key, Qt::KeyboardModifiers)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        RunSearch();
}

void TForm1::Button3Click()
{
    RunSearch();
    setStatus(QStringLiteral("搜索完毕"));
}

void TForm1::Button2Click()
{
    const int row = m_ui->ListBox2->itemIndex();
    if (row >= 0)
        ShowFunction(m_ui->ListBox2->item(row));
}

void TForm1::ListBox2DblClick()
{
    Button2Click();
}
