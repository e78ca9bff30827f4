#include "helpviewer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHelpEngineCore>
#include <QHelpLink>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// Reads the pages ("qthelp:" URLs) from the help engine instead of the file system.
class HelpBrowser : public QTextBrowser
{
public:
    explicit HelpBrowser(QWidget *parent) : QTextBrowser(parent) {}

    void setEngine(const QHelpEngineCore *engine) { m_engine = engine; }

    QVariant loadResource(int type, const QUrl &name) override
    {
        if (name.scheme() == QLatin1String("qthelp"))
            return m_engine ? QVariant(m_engine->fileData(name)) : QVariant();
        return QTextBrowser::loadResource(type, name);
    }

private:
    const QHelpEngineCore *m_engine = nullptr;
};

QString collectionPathFor(const QString &helpFile)
{
    const QString name = QFileInfo(helpFile).completeBaseName().toLower() + QStringLiteral(".qhc");
    // Beside the executable in a build folder; an installed program has it
    // among its data files.
    const QDir programDir(QCoreApplication::applicationDirPath());
    if (programDir.exists(name))
        return programDir.filePath(name);
    return QDir::cleanPath(programDir.filePath(QStringLiteral(LUMIDEX_INSTALLED_DATA "/") + name));
}

} // namespace

HelpViewer::HelpViewer(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpViewer"));
    setWindowTitle(QStringLiteral("Lumidex 帮助"));
    setFont(QApplication::font());
    // The help window must not keep the program running once the main window is closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(560, 480);

    m_browser = new HelpBrowser(this);
    m_browser->setObjectName(QStringLiteral("helpBrowser"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
}

HelpViewer::~HelpViewer() = default;

void HelpViewer::showContext(const QString &helpFile, int context)
{
    showTopic(helpFile, context);
    bringToFront();
}

QString HelpViewer::currentTopicId() const
{
    return m_topicId;
}

// Keeps the engine of the last collection opened; a request for another file replaces it.
bool HelpViewer::openEngine(const QString &collectionPath)
{
    if (m_engine && m_enginePath == collectionPath)
        return true;

    static_cast<HelpBrowser *>(m_browser)->setEngine(nullptr);
    m_engine.reset();
    m_enginePath.clear();

    auto engine = std::make_unique<QHelpEngineCore>(collectionPath);
    engine->setReadOnly(true);
    if (!engine->setupData()) {
        qWarning("HelpViewer: cannot open %s: %s", qPrintable(collectionPath),
                 qPrintable(engine->error()));
        return false;
    }
    // setupData() also accepts a file that is no collection at all; such a file registers nothing.
    if (engine->registeredDocumentations().isEmpty()) {
        qWarning("HelpViewer: %s registers no help", qPrintable(collectionPath));
        return false;
    }
    m_engine = std::move(engine);
    m_enginePath = collectionPath;
    static_cast<HelpBrowser *>(m_browser)->setEngine(m_engine.get());
    return true;
}

void HelpViewer::showTopic(const QString &helpFile, int context)
{
    m_topicId.clear();
    const QString name = helpFile.trimmed();
    if (QFileInfo(name).completeBaseName().isEmpty()) {
        showMessage(QStringLiteral("没有指定帮助文件。"));
        return;
    }

    const QString path = collectionPathFor(name);
    // Checked first: opening a missing collection would create an empty one.
    if (!QFileInfo(path).isFile()) {
        showMessage(QStringLiteral("找不到帮助文件 %1。").arg(name));
        return;
    }
    if (!openEngine(path)) {
        showMessage(QStringLiteral("无法读取帮助文件 %1。").arg(name));
        return;
    }

    const QString id = QStringLiteral("context.%1").arg(context);
    const QList<QHelpLink> links = m_engine->documentsForIdentifier(id);
    if (links.isEmpty()) {
        showMessage(
            QStringLiteral("帮助文件 %1 中没有上下文编号为 %2 的主题。").arg(name).arg(context));
        return;
    }
    const QUrl url = links.first().url;
    if (m_engine->fileData(url).isEmpty()) {
        showMessage(QStringLiteral("无法读取帮助文件 %1 中上下文编号为 %2 的主题。")
                        .arg(name)
                        .arg(context));
        return;
    }

    m_browser->setSource(url);
    m_topicId = id;
}

void HelpViewer::showMessage(const QString &text)
{
    m_browser->setHtml(QStringLiteral("<h2>无法显示帮助</h2><p>%1</p>").arg(text.toHtmlEscaped()));
}

void HelpViewer::bringToFront()
{
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}
