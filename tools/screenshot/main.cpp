// lumidex-screenshot OUT.png [PAGE [NAME]]: starts the main window on the
// database beside the executable, shows page PAGE (0, 1 or 2), shows the entry
// NAME if given, and writes the window into OUT.png.

#include "application.h"
#include "commandline.h"
#include "sortedlistbox.h"
#include "tform1.h"

#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

int main(int argc, char *argv[])
{
    Application app(argc, argv);
    CommandLine commandLine(
        QStringLiteral("在可执行文件旁的数据库上打开主窗口，把它画进 PNG 文件。"));
    commandLine.addArgument(QStringLiteral("OUT.png"), QStringLiteral("要写成的图片。"));
    commandLine.addArgument(QStringLiteral("PAGE"), QStringLiteral("显示的页面：0、1 或 2。"),
                            CommandLine::Arity::Optional);
    commandLine.addArgument(QStringLiteral("NAME"), QStringLiteral("显示的函数条目。"),
                            CommandLine::Arity::Optional);
    if (const std::optional<int> exitCode = commandLine.process())
        return *exitCode;
    const QStringList args = commandLine.arguments();
    const QString out = args.at(0);
    int page = 0;
    if (args.size() > 1) {
        bool isNumber = false;
        page = args.at(1).toInt(&isNumber);
        if (!isNumber || page < 0 || page > 2)
            return commandLine.fail(QStringLiteral("页面 %1 不是 0、1 或 2。").arg(args.at(1)));
    }
    app.setTitle(QStringLiteral("Lumidex 中文帮助阅览器"));

    TForm1 form;
    form.show();
    auto *pages = form.findChild<QTabWidget *>(QStringLiteral("PageControl1"));
    if (args.size() > 2) {
        auto *list = form.findChild<SortedListBox *>(QStringLiteral("ListBox1"));
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i) == args.at(2)) {
                list->setItemIndex(i);
                pages->setCurrentIndex(0);
                form.findChild<QPushButton *>(QStringLiteral("Button1"))->click();
            }
        }
    }
    pages->setCurrentIndex(page);
    QTimer::singleShot(500, [&] {
        form.grab().save(out);
        app.quit();
    });
    return app.exec();
}
