// The detail area: showing one function entry.

#include "tform1.h"
#include "ui_tform1.h"

#include "dbquery.h"
#include "functionstore.h"
#include "text.h"

void TForm1::ShowFunction(const QString &name)
{
    setStatus(QString());
    m_ui->Edit4->setText(name);
    // Until every field is loaded, the area holds the new name over the
    // previous entry's texts; a failure below leaves it so.
    m_detailPartial = true;
    m_store->OpenEntryByName(m_ui->Edit4->text());
    LoadDetailFields();
    m_detailPartial = false;
}

void TForm1::LoadDetailFields()
{
    DbQuery *entry = m_store->ADOQuery1();
    const auto text = [entry](const char *column) {
        return Text::trimmed(entry->fieldByName(QLatin1String(column)).asString());
    };

    const QString library = text("libsclass");
    int libraryIndex = -1;
    for (int i = 0; i < m_ui->ComboBox4->count(); ++i) {
        if (m_ui->ComboBox4->itemText(i).compare(library, Qt::CaseInsensitive) == 0) {
            libraryIndex = i;
            break;
        }
    }
    m_ui->ComboBox4->setCurrentIndex(libraryIndex);

    const qint64 category = entry->fieldByName(QStringLiteral("class")).asInteger();
    m_ui->ComboBox1->setCurrentIndex(
        category >= 0 && category < m_ui->ComboBox1->count() ? int(category) : -1);

    // Only the exact text counts: not "yes", not "Yes ".
    const QString yes = QStringLiteral("Yes");
    m_ui->CheckBox1->setChecked(entry->fieldByName(QStringLiteral("win95")).asString() == yes);
    m_ui->CheckBox2->setChecked(entry->fieldByName(QStringLiteral("winnt")).asString() == yes);

    m_ui->Memo4->setPlainText(text("explain"));
    m_ui->Memo1->setPlainText(text("declare"));

    // Older entries keep their notes in three columns and leave others empty.
    QString notes = text("others");
    if (notes.isEmpty())
        notes = text("returned") + text("parameter") + text("other");
    m_ui->Memo2->setPlainText(notes);

    m_ui->Memo3->setPlainText(text("recode"));
}
