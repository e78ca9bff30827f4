#pragma once

#include <QString>

// Where the program's database file lumidex.mdb and its settings file
// lumidex.ini are. A file beside the executable (a build folder, a portable
// copy) is used where it is. An installed program cannot write beside its
// executable: it uses the user's own database, made on first start as a copy
// of the sample database installed with it, and the user's settings.
class DataLocation
{
public:
    // executableDirectory: the folder of the running program, which
    // lumidex-import shares with lumidex.
    explicit DataLocation(const QString &executableDirectory);
    static DataLocation ofProgram();

    // The executable's folder when lumidex.mdb is there, else the user's
    // data folder: QStandardPaths::AppDataLocation of lumidex (whichever of
    // the programs asks), ~/.local/share/lumidex.
    QString databaseDirectory() const;
    QString databaseFile() const;

    // The folder of lumidex.ini: the executable's when the file is there,
    // else the user's configuration folder, ~/.config/lumidex.
    QString settingsDirectory() const;

    // The sample database installed with the program; it need not exist.
    QString installedSample() const;

    // Makes the user's database as a copy of the installed sample when the
    // database is in the user's data folder and not there yet. The copy is
    // the user's to write, whatever the installed file's mode; it appears
    // complete or not at all. Returns whether the database file exists now.
    bool provideDatabase() const;

private:
    QString m_executableDirectory;
};
