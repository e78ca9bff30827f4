#include "smalldisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/mount.h>

SmallDisk::SmallDisk()
{
    m_mounted =
        ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, "size=4m") == 0;
}

SmallDisk::~SmallDisk()
{
    // Detached, so that a file still open on it cannot keep it mounted.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

void SmallDisk::fill(qint64 leave)
{
    QFile filler(QDir(path()).filePath(QStringLiteral("filler")));
    // Unbuffered, so that a refused write leaves nothing pending.
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return;
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size()) {
    }
    filler.resize(std::max<qint64>(0, QFileInfo(filler.fileName()).size() - leave));
}

void SmallDisk::free()
{
    QFile::remove(QDir(path()).filePath(QStringLiteral("filler")));
}
