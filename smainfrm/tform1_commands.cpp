// Clipboard and help commands.

#include "tform1.h"
#include "ui_tform1.h"

#include "application.h"
#include "text.h"

void TForm1::copyMemo(QPlainTextEdit *memo, const QString &message)
{
    if (Text::trimmed(memo->toPlainText()).isEmpty()) {
        setStatus(QStringLiteral("没有内容被拷贝"));
        return;
    }
    // The whole text, blank lines at the ends included; the memo keeps it
    // selected and the focus stays where it is.
    memo->selectAll();
    memo->copy();
    setStatus(message);
}

void TForm1::N7Click()
{
    copyMemo(m_ui->Memo1, QStringLiteral("F3:申明已经拷贝到剪切板上"));
}

void TForm1::F1Click()
{
    copyMemo(m_ui->Memo3, QStringLiteral("F4:实例已经拷贝到剪切板上"));
}

void TForm1::N2Click()
{
    Application::instance()->helpContext(1);
}

void TForm1::N1Click()
{
    Application::instance()->helpContext(2);
}

void TForm1::WebSite1Click()
{
    Application::instance()->helpContext(3);
}

void TForm1::N12N1Click()
{
    Application::instance()->helpContext(5);
}
