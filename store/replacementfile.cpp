#include "replacementfile.h"

#include "storeerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <sys/file.h>
#include <unistd.h>

namespace {

const QString LockSuffix = QStringLiteral(".lock");
const QString NewSuffix = QStringLiteral(".new");
// SQLite's companions of a database file, whichever journal it keeps.
constexpr const char *Companions[] = {"", "-journal", "-wal", "-shm"};

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The files of the run in progress, kept as plain bytes for
// removeInProgress(): the lock last, so that no other run takes the others
// for a killed run's while they are being removed.
char inProgress[std::size(Companions) + 1][PATH_MAX + 16];
volatile std::sig_atomic_t inProgressSet = 0;

void setInProgress(const QString &path, const QString &lock)
{
    inProgressSet = 0;
    const QByteArray name = QFile::encodeName(path);
    const QByteArray lockName = QFile::encodeName(lock);
    if (name.size() >= PATH_MAX || lockName.size() >= PATH_MAX)
        return;
    for (size_t i = 0; i < std::size(Companions); ++i) {
        const QByteArray file = name + Companions[i];
        std::memcpy(inProgress[i], file.constData(), size_t(file.size()) + 1);
    }
    std::memcpy(inProgress[std::size(Companions)], lockName.constData(),
                size_t(lockName.size()) + 1);
    inProgressSet = 1;
}

// Whether another run holds the lock file. A lock file that cannot be
// opened belongs to nobody who could still use it.
bool heldByAnotherRun(const QString &lock)
{
    const int fd = open(QFile::encodeName(lock).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd); // also lets go of the lock, if this took it
    return held;
}

void syncFile(const QString &path, int flags)
{
    const int fd = open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        throw StoreError(QStringLiteral("无法打开 %1：%2").arg(path, systemError()));
    const bool synced = fsync(fd) == 0;
    const QString error = systemError();
    close(fd);
    if (!synced)
        throw StoreError(QStringLiteral("无法把 %1 写到磁盘上：%2").arg(path, error));
}

} // namespace

ReplacementFile::ReplacementFile(const QString &target) : m_target(target)
{
    removeStale();
    const QFileInfo info(target);
    QByteArray name = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") +
                                        info.fileName() + QStringLiteral(".XXXXXX") + LockSuffix);
    m_lockFd = mkstemps(name.data(), int(LockSuffix.size()));
    if (m_lockFd < 0)
        throw StoreError(
            QStringLiteral("无法在 %1 中创建文件：%2").arg(info.absolutePath(), systemError()));
    fcntl(m_lockFd, F_SETFD, FD_CLOEXEC);
    // Held as long as this run lives; the kernel lets go of it when the
    // process ends, however it ends.
    flock(m_lockFd, LOCK_EX);
    m_lock = QFile::decodeName(name);
    m_path = m_lock.chopped(LockSuffix.size()) + NewSuffix;
    setInProgress(m_path, m_lock);
}

ReplacementFile::~ReplacementFile()
{
    inProgressSet = 0;
    if (!m_placed)
        removeWritten();
    QFile::remove(m_lock);
    close(m_lockFd);
}

bool ReplacementFile::removeInProgress()
{
    if (!inProgressSet)
        return false;
    for (const char *file : inProgress)
        unlink(file);
    return true;
}

void ReplacementFile::removeWritten() const
{
    for (const char *suffix : Companions)
        QFile::remove(m_path + QLatin1String(suffix));
}

// The hidden files of runs on the same target that ended without cleaning
// up: killed, or stopped by a power cut. Only names made by this class are
// touched, and only when no live run holds their lock; files without a lock
// come from runs of earlier versions, which kept none.
void ReplacementFile::removeStale() const
{
    const QFileInfo info(m_target);
    const QDir dir = info.absoluteDir();
    const QRegularExpression made(
        QStringLiteral("^\\.%1\\.([A-Za-z0-9]{6})(\\.lock|\\.new(-journal|-wal|-shm)?)$")
            .arg(QRegularExpression::escape(info.fileName())));
    QStringList runs;
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch match = made.match(name);
        if (match.hasMatch() && !runs.contains(match.captured(1)))
            runs.append(match.captured(1));
    }
    for (const QString &run : runs) {
        const QString base =
            dir.filePath(QLatin1Char('.') + info.fileName() + QLatin1Char('.') + run);
        if (heldByAnotherRun(base + LockSuffix))
            continue;
        for (const char *suffix : Companions)
            QFile::remove(base + NewSuffix + QLatin1String(suffix));
        QFile::remove(base + LockSuffix);
    }
}

void ReplacementFile::place(Existing existing)
{
    syncFile(m_path, O_RDONLY);
    const QByteArray from = QFile::encodeName(m_path);
    const QByteArray to = QFile::encodeName(m_target);
    bool moved = false;
    if (existing == Existing::Replace) {
        // rename() swaps the name over in one step.
        moved = std::rename(from.constData(), to.constData()) == 0;
    } else {
        moved =
            renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0;
        if (!moved && (errno == EINVAL || errno == ENOSYS)) { // a file system without the flag
            moved = link(from.constData(), to.constData()) == 0;
            if (moved)
                unlink(from.constData());
        }
        if (!moved && errno == EEXIST)
            throw StoreError(
                QStringLiteral("目标文件 %1 在写入期间出现，未作改动。").arg(m_target));
    }
    if (!moved)
        throw StoreError(QStringLiteral("无法把新文件移到 %1：%2").arg(m_target, systemError()));
    m_placed = true;
    try {
        syncFile(QFileInfo(m_target).absolutePath(), O_RDONLY | O_DIRECTORY);
    } catch (const StoreError &error) {
        throw StoreError(QStringLiteral("新文件已放到 %1，但无法确认它已写到磁盘上（%2）。")
                             .arg(m_target, error.message()));
    }
}
