#pragma once

#include <exception>
#include <QApplication>
#include <QMessageBox>

class HelpViewer;

// The application object: its title, its help file, the help requests, and
// the default handler that shows an exception escaping an event handler and
// lets the program go on.
class Application : public QApplication
{
    Q_OBJECT
public:
    Application(int &argc, char **argv);
    ~Application() override;

    static Application *instance();

    void setTitle(const QString &title) { m_title = title; }
    QString title() const { return m_title; }
    void setHelpFile(const QString &name) { m_helpFile = name; }
    QString helpFile() const { return m_helpFile; }

    // Opens the help file's topic with the given context number.
    void helpContext(int context);
    HelpViewer *helpViewer() const { return m_helpViewer; }

    // The application's message box; returns the button chosen.
    int messageBox(const QString &text, const QString &caption, QMessageBox::Icon icon,
                   QMessageBox::StandardButtons buttons = QMessageBox::Ok);

    // The default handler's box: the message, with a full stop appended when
    // its last character sorts after ".", captioned with the title.
    void showError(const QString &message);
    static QString errorText(const QString &message);
    // The same for an exception that reached the event loop.
    void showException(const std::exception &error);

    bool notify(QObject *receiver, QEvent *event) override;

private:
    void loadTranslations();
    static void substituteFonts();

    QString m_title;
    QString m_helpFile;
    HelpViewer *m_helpViewer = nullptr;
};
