// The detail area: showing one function entry.

#include "tform1.h"
#include "ui_tform1.h"

#include "functionstore.h"
#include "text.h"

void TForm1::ShowFunction(const QString &name)
{
    setStatus(QString());
    m_ui->Edit4->setText(name);
    // Until every field is loaded, the area holds the new name over the
    // previous entry's texts; a failure below leaves it so.
    m_detailPartial = true;
    // No entry of that name shows as an entry whose every field is empty.
    const FunctionEntry entry =
        m_store->OpenEntryByName(m_ui->Edit4->text()).value_or(FunctionEntry());
    m_shownVersion = entry.version;
    LoadDetailFields(entry);
    m_detailPartial = false;
}

void TForm1::LoadDetailFields(const FunctionEntry &entry)
{
    // A field the file could not give stops the loading there: the controls
    // before it show the new entry, those after it the previous one.
    const auto text = [&entry](QString FunctionEntry::*field) {
        return Text::trimmed(entry.read(field));
    };

    const QString library = text(&FunctionEntry::library);
    int libraryIndex = -1;
    for (int i = 0; i < m_ui->ComboBox4->count(); ++i) {
        if (m_ui->ComboBox4->itemText(i).compare(library, Qt::CaseInsensitive) == 0) {
            libraryIndex = i;
            break;
        }
    }
    m_ui->ComboBox4->setCurrentIndex(libraryIndex);

    const qint64 category = entry.read(&FunctionEntry::category);
    m_ui->ComboBox1->setCurrentIndex(
        category >= 0 && category < m_ui->ComboBox1->count() ? int(category) : -1);

    m_ui->CheckBox1->setChecked(entry.read(&FunctionEntry::win95));
    m_ui->CheckBox2->setChecked(entry.read(&FunctionEntry::winnt));

    m_memo4Content.show(m_ui->Memo4, text(&FunctionEntry::description));
    m_memo1Content.show(m_ui->Memo1, text(&FunctionEntry::declaration));

    // Older entries keep their notes in three fields and leave notes empty.
    QString notes = text(&FunctionEntry::notes);
    if (notes.isEmpty())
        notes = text(&FunctionEntry::returned) + text(&FunctionEntry::parameter) +
                text(&FunctionEntry::other);
    m_memo2Content.show(m_ui->Memo2, notes);

    m_memo3Content.show(m_ui->Memo3, text(&FunctionEntry::example));
}
