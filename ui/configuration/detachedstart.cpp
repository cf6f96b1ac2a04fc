#include "detachedstart.h"

#include <QProcess>

// The only place where the program handles descriptors itself.
#if defined(Q_OS_UNIX)
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#endif

namespace {

#if defined(Q_OS_UNIX)

// Marks every open descriptor above the standard streams close-on-exec. The
// process's own list of descriptors: /proc/self/fd on Linux, /dev/fd on the
// BSDs and macOS.
void closeOnExec()
{
#if defined(Q_OS_LINUX)
    DIR* dir = opendir("/proc/self/fd");
#else
    DIR* dir = opendir("/dev/fd");
#endif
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
}

#else

// Windows: QProcess::startDetached creates the process without letting it
// inherit this one's handles (none of its channels is redirected), so there
// is nothing to mark.
void closeOnExec() { }

#endif

} // namespace

bool startDetachedWithoutOpenFiles(const QString& program, const QStringList& arguments)
{
    closeOnExec();
    return QProcess::startDetached(program, arguments);
}
