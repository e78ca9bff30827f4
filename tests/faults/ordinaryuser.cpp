#include "ordinaryuser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/fsuid.h>
#include <unistd.h>

namespace {
constexpr unsigned Nobody = 65534;
}

OrdinaryUser::OrdinaryUser()
{
    // The file system identity alone: the process keeps its rights for
    // everything else, and gets its own file rights back afterwards.
    if (geteuid() == 0) {
        setfsgid(Nobody);
        setfsuid(Nobody);
        m_switched = true;
    }
}

OrdinaryUser::~OrdinaryUser()
{
    if (m_switched) {
        setfsuid(0);
        setfsgid(0);
    }
}

bool OrdinaryUser::cannotWrite(const QString &path)
{
    // access() would ask with the real identity, not the file system one:
    // try it instead.
    const bool directory = QFileInfo(path).isDir();
    const QByteArray name =
        QFile::encodeName(directory ? QDir(path).filePath(QStringLiteral(".probe")) : path);
    const int fd = directory ? ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600)
                             : ::open(name.constData(), O_WRONLY | O_APPEND);
    if (fd >= 0) {
        ::close(fd);
        if (directory)
            ::unlink(name.constData());
        return false;
    }
    return errno == EACCES || errno == EROFS || errno == EPERM;
}
