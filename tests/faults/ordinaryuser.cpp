#include "ordinaryuser.h"

#include <QFile>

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
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    return errno == EACCES || errno == EROFS || errno == EPERM;
}
