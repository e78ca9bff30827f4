#include "datalocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
const QString DatabaseFileName = QStringLiteral("lumidex.mdb");
const QString SettingsFileName = QStringLiteral("lumidex.ini");
const QString ProgramName = QStringLiteral("lumidex");

QString userFolder(QStandardPaths::StandardLocation location)
{
    return QDir(QStandardPaths::writableLocation(location)).filePath(ProgramName);
}
} // namespace

DataLocation::DataLocation(const QString &executableDirectory)
    : m_executableDirectory(executableDirectory)
{
}

DataLocation DataLocation::ofProgram()
{
    return DataLocation(QCoreApplication::applicationDirPath());
}

QString DataLocation::databaseDirectory() const
{
    if (QFileInfo::exists(QDir(m_executableDirectory).filePath(DatabaseFileName)))
        return m_executableDirectory;
    return userFolder(QStandardPaths::GenericDataLocation);
}

QString DataLocation::databaseFile() const
{
    return QDir(databaseDirectory()).filePath(DatabaseFileName);
}

QString DataLocation::settingsDirectory() const
{
    if (QFileInfo::exists(QDir(m_executableDirectory).filePath(SettingsFileName)))
        return m_executableDirectory;
    return userFolder(QStandardPaths::GenericConfigLocation);
}

QString DataLocation::installedSample() const
{
    // Relative to the executable, so that an installation under any prefix,
    // or one unpacked into another folder, finds its own files.
    const QDir data(QDir(m_executableDirectory).filePath(QStringLiteral(LUMIDEX_INSTALLED_DATA)));
    return QDir::cleanPath(data.filePath(DatabaseFileName));
}

bool DataLocation::provideDatabase() const
{
    const QString file = databaseFile();
    if (QFileInfo::exists(file))
        return true;
    const QString sample = installedSample();
    if (!QFileInfo::exists(sample) || !QDir().mkpath(databaseDirectory()))
        return false;
    const QString partial = file + QStringLiteral(".new");
    QFile::remove(partial);
    // QFile::copy keeps the installed file's mode, which may be read-only.
    if (!QFile::copy(sample, partial) ||
        !QFile::setPermissions(partial, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                            QFile::ReadOther) ||
        !QFile::rename(partial, file)) {
        QFile::remove(partial);
        return false;
    }
    return true;
}
