#pragma once

#include <QString>
#include <QWidget>

#include <memory>

class QHelpEngineCore;
class QTextBrowser;

// The program's help window: shows one topic of a compiled Qt help file,
// chosen by its context number. One instance serves every request; each
// request replaces the page and brings the window to the front.
//
// The application names its help file like "LUMIDEX.HLP", without a
// directory. The viewer reads the collection file beside the executable whose
// name is that base name in lower case with the suffix ".qhc"
// ("LUMIDEX.HLP" -> "lumidex.qhc"), so the name works on case-sensitive file
// systems whatever case the application uses. The build compiles the topics
// into "lumidex.qch" and the collection that registers it into "lumidex.qhc";
// the collection is opened read-only, so nothing is written at run time.
//
// A topic with context number n is the page of the keyword with the id
// "context.n". When the file is missing or unreadable, or holds no such
// topic, the window says so in place of the page.
class HelpViewer : public QWidget
{
    Q_OBJECT

public:
    explicit HelpViewer(QWidget *parent = nullptr);
    ~HelpViewer() override;

    void showContext(const QString &helpFile, int context);

    // The id of the topic on show, e.g. "context.1"; empty when a message is shown.
    QString currentTopicId() const;

private:
    bool openEngine(const QString &collectionPath);
    void showTopic(const QString &helpFile, int context);
    void showMessage(const QString &text);
    void bringToFront();

    QTextBrowser *m_browser = nullptr;
    std::unique_ptr<QHelpEngineCore> m_engine;
    QString m_enginePath;
    QString m_topicId;
};
