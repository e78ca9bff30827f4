// The bookmarks page. The flag is written before the list changes, so the
// list holds exactly the bookmarked names even when the store fails.

#include "tform1.h"
#include "ui_tform1.h"

#include "functionstore.h"
#include "storeerror.h"
#include "text.h"

void TForm1::Button6Click()
{
    const QString name = Text::trimmed(m_ui->Edit4->text());
    if (name.isEmpty())
        return;
    // Nothing to do when no entry has the name or it is listed already.
    try {
        if (!m_store->SetBookmark(name))
            return;
    } catch (const StoreError &error) {
        if (refused(error))
            return;
        throw;
    }
    m_ui->ListBox3->addItem(name);
    m_ui->Button5->setEnabled(true);
    setStatus(QStringLiteral("当前书签已添加"));
}

void TForm1::Button4Click()
{
    const int row = m_ui->ListBox3->itemIndex();
    if (row < 0)
        return;
    try {
        m_store->ClearBookmark(m_ui->ListBox3->item(row));
    } catch (const StoreError &error) {
        if (refused(error))
            return;
        throw;
    }
    m_ui->ListBox3->deleteItem(row);
    setStatus(QStringLiteral("当前书签已删除"));
}

void TForm1::Button5Click()
{
    const int row = m_ui->ListBox3->itemIndex();
    if (row >= 0)
        ShowFunction(m_ui->ListBox3->item(row));
}

void TForm1::ListBox3DblClick()
{
    Button5Click();
}
