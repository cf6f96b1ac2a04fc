#include "jobfiles.h"

#include <QFile>
#include <QFileDevice>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace JobFiles {

#ifdef Q_OS_UNIX

bool markInUse(QFileDevice& openFile)
{
    return ::flock(openFile.handle(), LOCK_SH | LOCK_NB) == 0;
}

bool removeIfUnused(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A job still running holds its shared lock: its file stays.
    const bool removed = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(name.constData()) == 0;
    ::close(fd);
    return removed;
}

#else

bool markInUse(QFileDevice& openFile)
{
    return openFile.isOpen();
}

bool removeIfUnused(const QString& path)
{
    // Refused by the system while a job holds the file open.
    return !QFileInfo(path).isSymLink() && QFile::remove(path);
}

#endif

} // namespace JobFiles
