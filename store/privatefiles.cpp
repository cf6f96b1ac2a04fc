#include "privatefiles.h"

#include <QFile>

namespace PrivateFiles {

bool restrict(QFileDevice& openFile)
{
    return openFile.setPermissions(file);
}

bool restrictFile(const QString& path)
{
    return QFile::setPermissions(path, file);
}

bool restrictFolder(const QString& path)
{
    return QFile::setPermissions(path, folder);
}

} // namespace PrivateFiles
