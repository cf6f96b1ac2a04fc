#include "wholefile.h"

#include "failurereason.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <io.h>
#include <windows.h>
#endif

namespace {

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

#ifdef Q_OS_UNIX
// Syncs the folder that holds `path`, so that a rename into it is on the disk.
// A file system that cannot sync a folder (some network shares) says EINVAL:
// its own server keeps the name.
int syncFolderOf(const QString& path)
{
    const int folder = ::open(encoded(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return errno;
    const int synced = ::fsync(folder) == 0 || errno == EINVAL || errno == ENOTSUP ? 0 : errno;
    ::close(folder);
    return synced;
}
#endif

} // namespace

WholeFile::WholeFile(const QString& target)
    : m_target(target)
{
}

WholeFile::~WholeFile()
{
    if (m_descriptor >= 0 || !m_temporary.isEmpty())
        cancel();
}

bool WholeFile::open()
{
    const QString folder = QFileInfo(m_target).absolutePath();
    if (!QFileInfo(folder).isDir())
        return fail(ENOENT);
    // A fresh name each time: another program may be writing the same target.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = m_target + QLatin1Char('.')
            + QString::number(QRandomGenerator::global()->generate(), 36) + QStringLiteral(".partiel");
#ifdef Q_OS_UNIX
        m_descriptor = ::open(encoded(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              S_IRUSR | S_IWUSR);
#else
        m_descriptor = ::_wopen(reinterpret_cast<const wchar_t*>(candidate.utf16()),
                                _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#endif
        if (m_descriptor >= 0) {
#ifdef Q_OS_UNIX
            // Marked in use while it is written (as JobFiles marks its files):
            // another copy of the program, sweeping what killed runs left,
            // spares it.
            ::flock(m_descriptor, LOCK_SH | LOCK_NB);
#endif
            m_temporary = candidate;
            m_failure.clear();
            return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        }
        if (errno != EEXIST)
            return fail(errno);
    }
    return fail(EEXIST);
}

qint64 WholeFile::readData(char*, qint64)
{
    return -1;
}

qint64 WholeFile::writeData(const char* data, qint64 size)
{
    if (m_descriptor < 0 || failed())
        return -1;
    // write() may take part of the bytes; each part is checked.
    for (qint64 done = 0; done < size;) {
#ifdef Q_OS_UNIX
        const ssize_t written = ::write(m_descriptor, data + done, size_t(size - done));
#else
        const int written = ::_write(m_descriptor, data + done, unsigned(std::min<qint64>(size - done, 1 << 30)));
#endif
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return fail(written < 0 ? errno : ENOSPC), -1;
        done += written;
    }
    return size;
}

bool WholeFile::commit(const Check& check)
{
    if (m_descriptor < 0 || failed()) {
        if (!failed())
            fail(EBADF);
        cancel();
        return false;
    }
    QIODevice::close();
#ifdef Q_OS_UNIX
    // The bytes are on the disk before the name points at them; close() is
    // checked too, since a network share may only report a full disk there.
    const bool synced = ::fsync(m_descriptor) == 0;
    const int syncError = errno;
    const bool closed = ::close(m_descriptor) == 0;
#else
    const bool synced = ::_commit(m_descriptor) == 0;
    const int syncError = errno;
    const bool closed = ::_close(m_descriptor) == 0;
#endif
    const int closeError = errno;
    m_descriptor = -1;
    if (!synced || !closed) {
        fail(!synced ? syncError : closeError);
        cancel();
        return false;
    }
    if (check && !check(m_temporary)) {
        if (!failed())
            m_failure = QStringLiteral("relecture du fichier écrit impossible");
        cancel();
        return false;
    }
#ifdef Q_OS_UNIX
    if (::rename(encoded(m_temporary).constData(), encoded(m_target).constData()) != 0) {
        fail(errno);
        cancel();
        return false;
    }
    m_temporary.clear();
    if (const int folderError = syncFolderOf(m_target); folderError != 0)
        return fail(folderError);
#else
    if (!MoveFileExW(reinterpret_cast<const wchar_t*>(m_temporary.utf16()),
                     reinterpret_cast<const wchar_t*>(m_target.utf16()),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        fail(EACCES);
        cancel();
        return false;
    }
    m_temporary.clear();
#endif
    return true;
}

void WholeFile::cancel()
{
    if (isOpen())
        QIODevice::close();
    if (m_descriptor >= 0) {
#ifdef Q_OS_UNIX
        ::close(m_descriptor);
#else
        ::_close(m_descriptor);
#endif
        m_descriptor = -1;
    }
    removeTemporary();
}

void WholeFile::removeTemporary()
{
    if (!m_temporary.isEmpty())
        QFile::remove(m_temporary);
    m_temporary.clear();
}

bool WholeFile::fail(int errnoValue)
{
    if (m_failure.isEmpty())
        m_failure = FailureReason::ofSystem(errnoValue);
    setErrorString(m_failure);
    return false;
}

bool writeWholeFile(const QString& target, const QByteArray& bytes, QString* error)
{
    WholeFile file(target);
    const bool written = file.open() && file.write(bytes) == bytes.size() && file.commit();
    if (!written && error)
        *error = file.failure();
    return written;
}
