// Start-up: opening the store and filling the window's lists.

#include "tform1.h"
#include "ui_tform1.h"

#include "application.h"
#include "functionstore.h"
#include "storeerror.h"

#include <QDate>
#include <QLocale>

void TForm1::FormCreate()
{
    try {
        m_store->OpenStore();
    } catch (const StoreError &error) {
        // Where the store can say why (a server that cannot be reached, a
        // password refused), the box says it too.
        QString text = QStringLiteral("系统提示:打开ACCESS数据库错误。");
        if (error.kind() == StoreError::Kind::Unavailable)
            text += QLatin1Char('\n') + error.message();
        Application::instance()->messageBox(text, QStringLiteral("错误"), QMessageBox::Information);
        return;
    }

    m_ui->ListBox1->setItems(m_store->ListAllNames());

    m_ui->ComboBox2->setCurrentIndex(0);
    m_ui->ComboBox3->setCurrentIndex(0);

    m_ui->ListBox3->setItems(m_store->ListBookmarkedNames());

    m_ui->Button5->setEnabled(m_ui->ListBox3->count() > 0);

    m_ui->StatusBar1->setPanelText(
        2, QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
}

void TForm1::FormActivate()
{
    // Only while the index page shows and the page control is enabled can
    // the type-ahead field take the focus.
    if (m_ui->Edit1->isVisible() && m_ui->Edit1->isEnabled())
        m_ui->Edit1->setFocus(Qt::ActiveWindowFocusReason);
}
