#pragma once

#include <QString>
#include <QTemporaryDir>

// A small file system of its own (tmpfs) mounted on a new folder, to see
// what the program does when the disk is full. Mounting needs root; where it
// is refused, isMounted() is false and reason() says why, for QSKIP.
class SmallDisk
{
public:
    explicit SmallDisk(qint64 bytes = 256 * 1024);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool isMounted() const { return m_mounted; }
    QString reason() const { return m_reason; }
    QString path() const { return m_mountPoint.path(); }
    QString filePath(const QString& name) const { return m_mountPoint.filePath(name); }

    // Fills the disk with a file of its own so that no more than `room`
    // bytes can still be written. False when it could not.
    bool fill(qint64 room = 0);

private:
    QTemporaryDir m_mountPoint;
    bool m_mounted = false;
    QString m_reason;
};

// Skips the test, with the reason, when `disk` is not mounted.
#define SMALLDISK_OR_SKIP(disk)                                                                                        \
    do {                                                                                                               \
        if (!(disk).isMounted())                                                                                       \
            QSKIP(qPrintable(QStringLiteral("pas de petit système de fichiers : ") + (disk).reason()));                \
    } while (false)
