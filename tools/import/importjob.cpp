#include "importjob.h"

#include "databasebuilder.h"
#include "entryimporter.h"
#include "importerror.h"
#include "storeerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryFile>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// SQLite's companions of a database file, whichever journal it keeps.
constexpr const char *Companions[] = {"", "-journal", "-wal", "-shm"};

void removeWritten(const QString &path)
{
    for (const char *suffix : Companions)
        QFile::remove(path + QLatin1String(suffix));
}

// The files being written, kept as plain bytes for removeFileInProgress().
char inProgress[std::size(Companions)][PATH_MAX + 8];
volatile std::sig_atomic_t inProgressSet = 0;

void setInProgress(const QString &path)
{
    inProgressSet = 0;
    const QByteArray name = QFile::encodeName(path);
    if (name.size() >= PATH_MAX)
        return;
    for (size_t i = 0; i < std::size(Companions); ++i) {
        const QByteArray file = name + Companions[i];
        std::memcpy(inProgress[i], file.constData(), size_t(file.size()) + 1);
    }
    inProgressSet = 1;
}

} // namespace

ImportJob::ImportJob(const QString &target, bool replace) : m_target(target), m_replace(replace)
{
    // Replacing a link replaces the file it points to, not the link.
    const QFileInfo info(target);
    if (info.isSymLink() && info.exists())
        m_target = info.canonicalFilePath();
}

bool ImportJob::removeFileInProgress()
{
    if (!inProgressSet)
        return false;
    for (const char *file : inProgress)
        unlink(file);
    return true;
}

void ImportJob::checkTarget() const
{
    const QFileInfo info(m_target);
    if (info.isDir())
        throw ImportError(QStringLiteral("目标 %1 是文件夹。").arg(m_target));
    if ((info.exists() || info.isSymLink()) && !m_replace)
        throw ImportError(
            QStringLiteral("目标文件 %1 已存在，未作改动。如要替换它，请加上 --replace。")
                .arg(m_target));
    if (!info.absoluteDir().exists())
        throw ImportError(QStringLiteral("目标文件夹 %1 不存在。").arg(info.absolutePath()));
}

void ImportJob::checkSource(const QString &source) const
{
    struct stat read = {}, written = {};
    if (stat(QFile::encodeName(source).constData(), &read) != 0 ||
        stat(QFile::encodeName(m_target).constData(), &written) != 0)
        return;
    if (read.st_dev == written.st_dev && read.st_ino == written.st_ino)
        throw ImportError(
            QStringLiteral("源文件 %1 与目标文件 %2 是同一个文件，未作改动。请另给一个目标文件。")
                .arg(source, m_target));
}

// A fresh name in the target's folder, so the final rename stays within one
// file system and is atomic.
QString ImportJob::newFileName() const
{
    const QFileInfo info(m_target);
    QTemporaryFile reserve(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                           QStringLiteral(".XXXXXX.new"));
    if (!reserve.open())
        throw ImportError(QStringLiteral("无法在 %1 中创建文件：%2")
                              .arg(info.absolutePath(), reserve.errorString()));
    // The builder insists on creating the file itself.
    return reserve.fileName();
}

void ImportJob::moveIntoPlace(const QString &written) const
{
    const QByteArray from = QFile::encodeName(written);
    const QByteArray to = QFile::encodeName(m_target);
    if (m_replace) {
        // rename() swaps the name over in one step: whoever opens the target
        // sees the old database or the new one, never a mixture.
        if (std::rename(from.constData(), to.constData()) != 0)
            throw ImportError(
                QStringLiteral("无法把新数据库移到 %1：%2").arg(m_target, systemError()));
        return;
    }
    // Without --replace a target that appeared meanwhile must survive too.
    if (renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return;
    if (errno == EINVAL || errno == ENOSYS) { // file system without that flag
        if (link(from.constData(), to.constData()) == 0) {
            unlink(from.constData());
            return;
        }
    }
    if (errno == EEXIST)
        throw ImportError(QStringLiteral("目标文件 %1 在导入期间出现，未作改动。").arg(m_target));
    throw ImportError(QStringLiteral("无法把新数据库移到 %1：%2").arg(m_target, systemError()));
}

ImportSummary ImportJob::run(TableReader &reader,
                             const std::function<void(qint64, qint64)> &progress)
{
    checkTarget();
    // Finding the table comes before anything is written.
    EntryImporter importer(reader);
    const qint64 total = importer.sourceRowCount();
    const QString written = newFileName();
    setInProgress(written);
    // Whatever stops the import (a failure, the progress callback) leaves no
    // new file behind.
    bool placed = false;
    const auto cleanup = qScopeGuard([&] {
        if (!placed)
            removeWritten(written);
        inProgressSet = 0;
    });
    try {
        {
            DatabaseBuilder builder(written);
            importer.run(builder, [&](qint64 done) {
                if (progress)
                    progress(done, total);
            });
            builder.commit();
        }
        if (m_replace && QFileInfo::exists(m_target))
            QFile::setPermissions(written, QFile::permissions(m_target));
        moveIntoPlace(written);
        placed = true;
    } catch (const StoreError &e) {
        throw ImportError(QStringLiteral("无法写入新数据库：%1").arg(e.message()));
    }
    return importer.summary();
}
