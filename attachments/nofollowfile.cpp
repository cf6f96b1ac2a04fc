#include "nofollowfile.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

NoFollowFile::NoFollowFile(const QString& path)
    : m_path(path)
{
}

NoFollowFile::~NoFollowFile()
{
    m_file.close();
#ifdef Q_OS_UNIX
    if (m_descriptor >= 0)
        ::close(m_descriptor);
#endif
}

bool NoFollowFile::open()
{
#ifdef Q_OS_UNIX
    m_descriptor = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    return m_descriptor >= 0 && m_file.open(m_descriptor, QIODevice::ReadOnly, QFileDevice::DontCloseHandle);
#else
    m_file.setFileName(m_path);
    return m_file.open(QIODevice::ReadOnly);
#endif
}
