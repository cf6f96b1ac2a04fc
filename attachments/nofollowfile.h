#pragma once

#include <QFile>
#include <QString>

// A file opened for reading without following a symbolic link at its last
// component: a link planted between the checks and the opening makes the
// opening fail instead of reading another file.
class NoFollowFile
{
public:
    explicit NoFollowFile(const QString& path);
    ~NoFollowFile();
    NoFollowFile(const NoFollowFile&) = delete;
    NoFollowFile& operator=(const NoFollowFile&) = delete;

    bool open();
    QFile& file() { return m_file; }

private:
    QString m_path;
    QFile m_file;
    int m_descriptor = -1;
};
