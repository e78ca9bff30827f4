// Editing: browse mode and add mode, saving a new entry, modifying the
// shown one. Nothing is written without the user's confirmation.

#include "tform1.h"
#include "ui_tform1.h"

#include "functionstore.h"
#include "messagedialogs.h"
#include "storeerror.h"
#include "text.h"

namespace {
const QString DuplicateName = QStringLiteral("\n系统提示:函数名重复，函数名是唯一值");
}

QString TForm1::declarationTemplate()
{
    return QStringLiteral(
               "Declare Function 函数名 Lib \"库名\" Alias \"别名\" (参数) As 返回参数") +
           QStringLiteral("   申明中函数名和库名是必填项");
}

namespace {
// As long as a name edit takes by default.
constexpr int MaxNewNameLength = 32767;
} // namespace

bool TForm1::inAddMode() const
{
    // The mode is not kept anywhere else.
    return !m_ui->N6->isEnabled();
}

void TForm1::switchMode()
{
    m_ui->Edit4->setReadOnly(!m_ui->Edit4->isReadOnly());
    m_ui->N6->setEnabled(!m_ui->N6->isEnabled());
    m_ui->N4->setEnabled(!m_ui->N4->isEnabled());
    m_ui->N9->setEnabled(!m_ui->N9->isEnabled());
    m_ui->PageControl1->setEnabled(!m_ui->PageControl1->isEnabled());
}

void TForm1::setEditCaptions(bool adding)
{
    m_ui->Button7->setText(adding ? QStringLiteral("保存(&S)") : QStringLiteral("添加(&A)"));
    m_ui->Button8->setText(adding ? QStringLiteral("取消(&C)") : QStringLiteral("修改(&U)"));
}

void TForm1::Button7Click()
{
    if (!inAddMode()) {
        switchMode();
        m_ui->ComboBox4->setCurrentIndex(0);
        m_ui->ComboBox1->setCurrentIndex(0);
        m_ui->Edit4->clear();
        m_memo1Content.clear(m_ui->Memo1);
        m_ui->Memo1->setPlainText(declarationTemplate());
        m_memo2Content.clear(m_ui->Memo2);
        m_memo3Content.clear(m_ui->Memo3);
        m_memo4Content.clear(m_ui->Memo4);
        setEditCaptions(true);
        m_detailPartial = false;
        setStatus(QStringLiteral("处于添加函数状态"));
        return;
    }

    if (!ValidateEntry())
        return;
    if (!MessageDialogs::confirm(this, QStringLiteral("是否真要添加刚才所写的函数？"))) {
        setStatus(QStringLiteral("当前添加已被取消"));
        return;
    }
    // The entry is stored before the window leaves add mode: when the store
    // fails (a lock, a full disk), the window stays as it was, and the user
    // can save again what was typed instead of having to type it anew.
    try {
        StoreDetailFields();
    } catch (const StoreError &error) {
        // Someone else saved the same name after the check above.
        if (error.kind() == StoreError::Kind::DuplicateName) {
            MessageDialogs::information(this, DuplicateName);
            return;
        }
        if (refused(error))
            return;
        throw;
    }
    switchMode();
    setEditCaptions(false);
    m_ui->ListBox1->addItem(Text::trimmed(m_ui->Edit4->text()));
    setStatus(QStringLiteral("当前函数已保存"));
}

void TForm1::Button8Click()
{
    if (inAddMode()) {
        setEditCaptions(false);
        m_ui->Edit4->clear();
        switchMode();
        return;
    }

    // An entry that could not be shown whole must not receive the texts of
    // the entry shown before it.
    if (m_detailPartial) {
        setStatus(QStringLiteral("当前函数未能完整读出，未修改"));
        return;
    }
    if (!ValidateEntry())
        return;
    if (!MessageDialogs::confirm(this, QStringLiteral("是否真要更新当前函数的内容？"))) {
        setStatus(QStringLiteral("当前修改已被取消"));
        return;
    }
    try {
        StoreDetailFields();
    } catch (const StoreError &error) {
        if (refused(error))
            return;
        throw;
    }
    setStatus(QStringLiteral("当前函数已被修改"));
}

bool TForm1::ValidateEntry()
{
    const bool adding = inAddMode();
    const QString name = Text::trimmed(m_ui->Edit4->text());
    if (name.isEmpty()) {
        MessageDialogs::information(this, QStringLiteral("\n系统提示:函数名为空，函数名是必填项"));
        return false;
    }

    if (adding && name.size() > MaxNewNameLength) {
        MessageDialogs::information(
            this, QStringLiteral("\n系统提示:函数名过长（%1 个字符），函数名最多 %2 个字符")
                      .arg(name.size())
                      .arg(MaxNewNameLength));
        return false;
    }

    // Plain substring tests, letter case counting; an empty library text
    // never counts as contained.
    const QString declaration = m_ui->Memo1->toPlainText();
    const QString library = Text::trimmed(m_ui->ComboBox4->currentText());
    if (!declaration.contains(name, Qt::CaseSensitive) || library.isEmpty() ||
        !declaration.contains(library, Qt::CaseSensitive)) {
        MessageDialogs::information(this,
                                    QStringLiteral("\n系统提示:申明与函数名、库名不符，请验证"));
        return false;
    }

    // In browse mode the lookup makes the shown entry the current entry, the
    // one the modification writes into.
    const bool found = m_store->OpenEntryByName(name).has_value();
    if (adding && found) {
        MessageDialogs::information(this, DuplicateName);
        return false;
    }
    // There is no entry to write into, and a modification must not create one.
    if (!adding && !found) {
        setStatus(QStringLiteral("当前函数不存在，未修改"));
        return false;
    }
    return true;
}

void TForm1::StoreDetailFields()
{
    FunctionEntry entry;
    entry.name = Text::trimmed(m_ui->Edit4->text());
    entry.library = m_ui->ComboBox4->currentText();
    entry.category = m_ui->ComboBox1->currentIndex();
    entry.win95 = m_ui->CheckBox1->isChecked();
    entry.winnt = m_ui->CheckBox2->isChecked();
    // Each memo's whole text, lines joined with CR LF; what the user left
    // as it was shown is written as it was stored.
    entry.description = m_memo4Content.stored(m_ui->Memo4);
    entry.declaration = m_memo1Content.stored(m_ui->Memo1);
    entry.notes = m_memo2Content.stored(m_ui->Memo2);
    entry.example = m_memo3Content.stored(m_ui->Memo3);
    entry.version = m_shownVersion;
    // The area now shows the entry as stored, in its new version.
    if (inAddMode())
        m_shownVersion = m_store->InsertEntry(entry);
    else
        m_shownVersion = m_store->UpdateCurrentEntry(entry);
}
