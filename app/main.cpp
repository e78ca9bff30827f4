#include "application.h"
#include "commandline.h"
#include "databasesettings.h"
#include "datalocation.h"
#include "tform1.h"

#include <QDir>
#include <QIcon>

int main(int argc, char *argv[])
{
    try {
        Application app(argc, argv);
        const DataLocation location = DataLocation::ofProgram();
        const DatabaseSettings database =
            DatabaseSettings::read(location.settingsDirectory(), location.databaseDirectory());
        CommandLine commandLine(
            QStringLiteral("Lumidex 中文帮助阅览器：阅读和编辑 Windows API 函数资料库的窗口程序。\n"
                           "\n"
                           "数据库: %1\n"
                           "设置:   %2")
                .arg(database.describe(),
                     QDir(location.settingsDirectory()).filePath(QStringLiteral("lumidex.ini"))));
        if (const std::optional<int> exitCode = commandLine.process())
            return *exitCode;
        app.setTitle(QStringLiteral("Lumidex 中文帮助阅览器"));
        app.setHelpFile(QStringLiteral("LUMIDEX.HLP"));
        // The installed menu entry and icon, by which the desktop knows the window.
        app.setDesktopFileName(QStringLiteral("example.lumidex.Lumidex"));
        app.setWindowIcon(QIcon::fromTheme(QStringLiteral("example.lumidex.Lumidex")));
        // Installed, the user's database is a copy of the sample database,
        // made on first start; when it cannot be made, the window says that
        // the database cannot be opened. A database on a server needs none.
        if (!database.isServer())
            location.provideDatabase();
        try {
            TForm1 form1;
            form1.show();
            app.exec();
        } catch (const std::exception &error) {
            app.showException(error);
        }
    } catch (const std::exception &) {
        // Without an application object there is nothing to show it in.
    }
    // Once the window has opened, the exit code is 0 in every case.
    return 0;
}
