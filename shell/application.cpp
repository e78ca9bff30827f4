#include "application.h"

#include "helpviewer.h"
#include "parallelread.h"

#include <QFont>
#include <QLibraryInfo>
#include <QTranslator>

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    ParallelRead::configureProcess();
    setApplicationName(QStringLiteral("lumidex"));
    setApplicationVersion(QStringLiteral(LUMIDEX_VERSION));
    loadTranslations();
    substituteFonts();
}

Application::~Application()
{
    // The help window goes with the program.
    delete m_helpViewer;
}

Application *Application::instance()
{
    return static_cast<Application *>(QCoreApplication::instance());
}

void Application::loadTranslations()
{
    // Qt's own texts (standard buttons read 确定 and 取消).
    auto *translator = new QTranslator(this);
    if (translator->load(QStringLiteral("qtbase_zh_CN"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(translator);
    else
        delete translator;
}

void Application::substituteFonts()
{
    // Where the Windows face is missing, a Song face from the system stands in
    // for Latin and Chinese alike.
    const QStringList songFaces = {QStringLiteral("AR PL SungtiL GB"),
                                   QStringLiteral("AR PL UMing CN")};
    QFont::insertSubstitutions(QStringLiteral("宋体"), songFaces);
    QFont::insertSubstitutions(QStringLiteral("SimSun"), songFaces);
}

void Application::helpContext(int context)
{
    if (!m_helpViewer) {
        m_helpViewer = new HelpViewer;
        // Closing the main window ends the program even while help is open.
        m_helpViewer->setAttribute(Qt::WA_QuitOnClose, false);
    }
    m_helpViewer->showContext(m_helpFile, context);
}

int Application::messageBox(const QString &text, const QString &caption, QMessageBox::Icon icon,
                            QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, caption, text, buttons, activeWindow());
    box.setTextFormat(Qt::PlainText);
    return box.exec();
}

QString Application::errorText(const QString &message)
{
    QString text = message;
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        text += QLatin1Char('.');
    return text;
}

void Application::showError(const QString &message)
{
    messageBox(errorText(message), m_title, QMessageBox::Critical);
}

void Application::showException(const std::exception &error)
{
    showError(QString::fromUtf8(error.what()));
}

// The last resort: the window's handlers show the store's errors
// themselves. Whatever else escapes an event handler ends here, instead of
// ending the program.
bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        showException(error);
        return false;
    }
}
