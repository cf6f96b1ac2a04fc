#include "processprobe.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_WIN
#include <psapi.h>
#include <windows.h>
#endif

namespace ProcessProbe {

namespace {

#if defined(Q_OS_LINUX)
// A field of /proc/self/status given in kB ("VmRSS:", "VmHWM:").
qint64 statusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}
#endif

} // namespace

qint64 residentKiB()
{
#if defined(Q_OS_LINUX)
    return statusKiB("VmRSS:");
#elif defined(Q_OS_WIN)
    PROCESS_MEMORY_COUNTERS counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return -1;
    return qint64(counters.WorkingSetSize / 1024);
#else
    return -1;
#endif
}

qint64 peakResidentKiB()
{
#if defined(Q_OS_LINUX)
    return statusKiB("VmHWM:");
#elif defined(Q_OS_WIN)
    PROCESS_MEMORY_COUNTERS counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return -1;
    return qint64(counters.PeakWorkingSetSize / 1024);
#else
    return -1;
#endif
}

bool knowsThreadNames()
{
#ifdef Q_OS_LINUX
    return true;
#else
    return false;
#endif
}

QStringList threadNames()
{
    QStringList names;
#ifdef Q_OS_LINUX
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly))
            names << QString::fromLocal8Bit(comm.readAll()).trimmed();
    }
#endif
    return names;
}

bool knowsLoadedLibraries()
{
#if defined(Q_OS_LINUX) || defined(Q_OS_WIN)
    return true;
#else
    return false;
#endif
}

QStringList loadedLibraries()
{
    QStringList files;
#if defined(Q_OS_LINUX)
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly | QIODevice::Text))
        return files;
    for (QByteArray line = maps.readLine(); !line.isEmpty(); line = maps.readLine()) {
        const int path = line.indexOf('/');
        const QString file = path < 0 ? QString() : QString::fromLocal8Bit(line.mid(path).trimmed());
        if (!file.isEmpty() && !files.contains(file))
            files << file;
    }
#elif defined(Q_OS_WIN)
    HMODULE modules[1024];
    DWORD bytes = 0;
    if (!EnumProcessModules(GetCurrentProcess(), modules, sizeof modules, &bytes))
        return files;
    for (DWORD i = 0; i < qMin<DWORD>(bytes / sizeof(HMODULE), 1024); ++i) {
        wchar_t name[MAX_PATH];
        const DWORD length = GetModuleFileNameW(modules[i], name, MAX_PATH);
        if (length > 0)
            files << QString::fromWCharArray(name, int(length));
    }
#endif
    return files;
}

} // namespace ProcessProbe
