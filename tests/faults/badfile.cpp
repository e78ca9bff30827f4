#include "badfile.h"

#include "databasebuilder.h"
#include "fixtures.h"
#include "testdatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

#include <sys/stat.h>

using namespace Fixtures;

namespace BadFiles {

namespace {

void require(bool done, const char *what)
{
    if (!done)
        qFatal("cannot make the bad file: %s", what);
}

} // namespace

bool make(BadFile file, const QString &dir, const QString &path, QString *skipped)
{
    switch (file) {
    case BadFile::Missing:
        break;
    case BadFile::Empty:
        writeBytes(path, {});
        break;
    case BadFile::Folder:
        require(QDir(dir).mkdir(QStringLiteral("lumidex.mdb")), "folder");
        break;
    case BadFile::Dangling:
        require(QFile::link(QDir(dir).filePath(QStringLiteral("gone.mdb")), path), "link");
        break;
    case BadFile::Fifo:
        require(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0, "pipe");
        break;
    case BadFile::Random: {
        QByteArray bytes(8192, Qt::Uninitialized);
        QRandomGenerator generator(8);
        for (char &c : bytes)
            c = char(generator.bounded(256));
        writeBytes(path, bytes);
        break;
    }
    case BadFile::Truncated: {
        QList<QVariantHash> entries;
        for (int i = 0; i < 400; ++i)
            entries.append(fixtureEntry(QStringLiteral("Entry%1").arg(i),
                                        {{QStringLiteral("explain"), QString(500, u'长')}}));
        TestDatabase::build(path, entries);
        const QByteArray whole = readBytes(path);
        writeBytes(path, whole.left(whole.size() / 2));
        break;
    }
    case BadFile::Jet: {
        QByteArray bytes("\x00\x01\x00\x00Standard Jet DB\x00", 20);
        bytes.append(2048 - bytes.size(), '\0');
        writeBytes(path, bytes);
        break;
    }
    case BadFile::Access: {
        const QString packaged =
            QStringLiteral("/usr/share/doc/fp-units-db/3.2.2/examples/odbc/testodbc.mdb.gz");
        if (!QFileInfo::exists(packaged)) {
            *skipped = QStringLiteral("no Access file installed (fp-units-db)");
            return false;
        }
        QProcess gunzip;
        gunzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), packaged});
        require(gunzip.waitForFinished(), "gunzip");
        writeBytes(path, gunzip.readAllStandardOutput());
        break;
    }
    case BadFile::NoWinfun:
        TestDatabase::buildWithSql(path, {QStringLiteral("CREATE TABLE other (name TEXT)"),
                                          QStringLiteral("INSERT INTO other VALUES ('Alpha')")});
        break;
    case BadFile::NoName:
        TestDatabase::buildWithSql(
            path, {QStringLiteral("CREATE TABLE winfun (id INTEGER PRIMARY KEY, title TEXT)"),
                   QStringLiteral("INSERT INTO winfun (title) VALUES ('Alpha')")});
        break;
    case BadFile::NoRecode:
        TestDatabase::buildWithSql(
            path, {QStringLiteral("CREATE TABLE winfun (id INTEGER PRIMARY KEY, name TEXT,"
                                  " libsclass TEXT, class INTEGER, win95 TEXT, winnt TEXT,"
                                  " \"explain\" TEXT, \"declare\" TEXT, others TEXT,"
                                  " returned TEXT, parameter TEXT, other TEXT, sign BOOLEAN)"),
                   QStringLiteral("INSERT INTO winfun (name, others) VALUES ('Alpha', 'x')")});
        break;
    case BadFile::NoId:
        // Every column the program reads and writes, but no key to find a
        // row again by.
        TestDatabase::buildWithSql(
            path, {QStringLiteral("CREATE TABLE winfun (name TEXT, libsclass TEXT, class INTEGER,"
                                  " win95 TEXT, winnt TEXT, \"explain\" TEXT, \"declare\" TEXT,"
                                  " others TEXT, returned TEXT, parameter TEXT, other TEXT,"
                                  " recode TEXT, sign BOOLEAN DEFAULT 0)"),
                   QStringLiteral("INSERT INTO winfun (name, sign) VALUES ('Alpha', 1)"),
                   QStringLiteral("INSERT INTO winfun (name, sign) VALUES ('Beta', 0)")});
        break;
    case BadFile::TextClass:
        TestDatabase::build(path,
                            {fixtureEntry(QStringLiteral("Alpha"),
                                          {{QStringLiteral("class"), QStringLiteral("kernel")}})});
        break;
    case BadFile::HugeClass:
        // Far beyond any integer: no known category, like any other number
        // outside the table.
        TestDatabase::build(
            path, {fixtureEntry(QStringLiteral("Alpha"), {{QStringLiteral("class"), 1e300}})});
        break;
    case BadFile::NumberWin95:
        TestDatabase::build(
            path, {fixtureEntry(QStringLiteral("Alpha"),
                                {{QStringLiteral("win95"), 1}, {QStringLiteral("winnt"), 2.5}})});
        break;
    case BadFile::Nulls: {
        DatabaseBuilder builder(path);
        builder.addEntry({});
        builder.commit();
        break;
    }
    case BadFile::ReadOnlyFile:
    case BadFile::ReadOnlyDir: {
        TestDatabase::build(path, twoEntries());
        const bool fileOnly = file == BadFile::ReadOnlyFile;
        const auto all = QFile::ReadOwner | QFile::ReadOther;
        const auto write = QFile::WriteOwner | QFile::WriteOther;
        QFile::setPermissions(path, fileOnly ? all : all | write);
        QFile::setPermissions(dir, all | QFile::ExeOwner | QFile::ExeOther |
                                       (fileOnly ? write : QFileDevice::Permissions()));
        break;
    }
    }
    return true;
}

QString readOnlyTarget(BadFile file, const QString &dir, const QString &path)
{
    if (file == BadFile::ReadOnlyFile)
        return path;
    if (file == BadFile::ReadOnlyDir)
        return dir;
    return {};
}

} // namespace BadFiles
