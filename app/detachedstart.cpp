#include "detachedstart.h"

#include <QProcess>

#ifdef Q_OS_UNIX
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#endif

namespace {

// Marks every open descriptor above the standard streams close-on-exec.
void closeOnExec()
{
#ifdef Q_OS_UNIX
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return;
    const int own = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (*end != '\0' || end == entry->d_name || fd <= 2 || fd == own)
            continue;
        const int flags = fcntl(int(fd), F_GETFD);
        if (flags != -1)
            fcntl(int(fd), F_SETFD, flags | FD_CLOEXEC);
    }
    closedir(dir);
#endif
}

} // namespace

bool startDetachedWithoutOpenFiles(const QString& program, const QStringList& arguments)
{
    closeOnExec();
    return QProcess::startDetached(program, arguments);
}
