// The bookmarks page. The flag is written before the list changes, so the
// list holds exactly the bookmarked names even when the store fails.

#include "tform1.h"
#include "ui_tform1.h"

#include "functionstore.h"
#include "messagedialogs.h"
#include "storeerror.h"
#include "text.h"

void TForm1::Button6Click()
{
    const QString name = Text::trimmed(m_ui->Edit4->text());
    if (name.isEmpty())
        return;
    try {
        if (!m_store->SetBookmark(name)) {
            // Nothing to do when it is bookmarked already; but an entry that
            // is not there cannot be bookmarked, and the user is told.
            if (!m_store->OpenEntryByName(name))
                MessageDialogs::information(
                    this, QStringLiteral("\n系统提示:书签未能添加，数据库中找不到函数“%1”。"
                                         "它可能已被其他程序删除或改名，请重新显示它。")
                              .arg(name));
            return;
        }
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
    const QString name = m_ui->ListBox3->item(row);
    try {
        if (m_store->ClearBookmark(name) == 0) {
            // No entry has exactly that name. When one is still listed as
            // bookmarked under it (its stored name is not quite the listed
            // text), its bookmark stays and so does the item; when none is,
            // the entry has gone and so has its bookmark.
            const NameList bookmarked = m_store->ListBookmarkedNames();
            for (qsizetype i = 0; i < bookmarked.size(); ++i) {
                if (bookmarked.at(i) == name) {
                    MessageDialogs::information(
                        this,
                        QStringLiteral("\n系统提示:书签未能删除，数据库中没有名称与“%1”完全相同"
                                       "的函数，它的书签仍在。")
                            .arg(name));
                    return;
                }
            }
        }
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
