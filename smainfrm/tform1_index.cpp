// The index page: type-ahead over all names.

#include "tform1.h"
#include "ui_tform1.h"

void TForm1::Edit1Change()
{
    FindInIndex(m_ui->Edit1->text());
}

void TForm1::FindInIndex(const QString &text)
{
    // A miss keeps the selection where it is.
    const int row = m_ui->ListBox1->findPrefix(text);
    if (row >= 0)
        m_ui->ListBox1->setItemIndex(row);
}

void TForm1::Button1Click()
{
    const int row = m_ui->ListBox1->itemIndex();
    if (row >= 0)
        ShowFunction(m_ui->ListBox1->item(row));
}

void TForm1::ListBox1DblClick()
{
    Button1Click();
}
