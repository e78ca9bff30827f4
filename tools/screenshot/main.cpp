// lumidex-screenshot OUT.png [PAGE [NAME]]: starts the main window on the
// database beside the executable, shows page PAGE (0, 1 or 2), shows the entry
// NAME if given, and writes the window into OUT.png.

#include "application.h"
#include "sortedlistbox.h"
#include "tform1.h"

#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

int main(int argc, char *argv[])
{
    Application app(argc, argv);
    app.setTitle(QStringLiteral("Lumidex 中文帮助阅览器"));
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return 2;
    TForm1 form;
    form.show();
    auto *pages = form.findChild<QTabWidget *>(QStringLiteral("PageControl1"));
    if (args.size() > 2)
        pages->setCurrentIndex(args.at(2).toInt());
    if (args.size() > 3) {
        auto *list = form.findChild<SortedListBox *>(QStringLiteral("ListBox1"));
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i) == args.at(3)) {
                list->setItemIndex(i);
                pages->setCurrentIndex(0);
                form.findChild<QPushButton *>(QStringLiteral("Button1"))->click();
                pages->setCurrentIndex(args.size() > 2 ? args.at(2).toInt() : 0);
            }
        }
    }
    QTimer::singleShot(500, [&] {
        form.grab().save(args.at(1));
        app.quit();
    });
    return app.exec();
}
