#include "smalldisk.h"

#include <QFile>
#include <QProcess>

#include <cerrno>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// Runs a system tool; empty when it succeeded, else what it said.
QString runTool(const QString& program, const QStringList& args)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, args);
    if (!tool.waitForFinished(30000))
        return program + QStringLiteral(" : ") + tool.errorString();
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return QString::fromLocal8Bit(tool.readAll()).trimmed();
    return {};
}

} // namespace

SmallDisk::SmallDisk(qint64 bytes)
{
#ifdef Q_OS_LINUX
    if (::geteuid() != 0) {
        m_reason = QStringLiteral("monter un tmpfs demande d'être root");
        return;
    }
    if (!m_mountPoint.isValid()) {
        m_reason = QStringLiteral("dossier temporaire impossible");
        return;
    }
    m_reason = runTool(QStringLiteral("mount"),
                       {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                        QStringLiteral("size=%1,mode=0700").arg(bytes), QStringLiteral("tmpfs"), m_mountPoint.path()});
    m_mounted = m_reason.isEmpty();
#else
    Q_UNUSED(bytes);
    m_reason = QStringLiteral("tmpfs n'existe que sous Linux");
#endif
}

SmallDisk::~SmallDisk()
{
    // Lazily: a file a failed test left open must not keep the mount.
    if (m_mounted)
        runTool(QStringLiteral("umount"), {QStringLiteral("-l"), m_mountPoint.path()});
}

bool SmallDisk::fill(qint64 room)
{
#ifdef Q_OS_LINUX
    if (!m_mounted)
        return false;
    const QByteArray filler = QFile::encodeName(filePath(QStringLiteral(".remplissage")));
    const int descriptor = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return false;
    const QByteArray block(4096, 'r');
    ssize_t written = 0;
    while ((written = ::write(descriptor, block.constData(), size_t(block.size()))) > 0) { }
    const bool full = written < 0 && errno == ENOSPC;
    // The room left is given back from the filler, in whole pages.
    off_t size = ::lseek(descriptor, 0, SEEK_END);
    const off_t page = 4096;
    const off_t freed = (room + page - 1) / page * page;
    const bool shrunk = freed == 0 || (size >= freed && ::ftruncate(descriptor, size - freed) == 0);
    ::close(descriptor);
    return full && shrunk;
#else
    Q_UNUSED(room);
    return false;
#endif
}
