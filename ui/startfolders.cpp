/*
 * Gives starting folders for file dialogs, falling back when a standard folder is missing: the
 * desktop falls back to the documents folder, and that in turn to the home folder.
 */
#include "startfolders.h"

#include <QDir>
#include <QStandardPaths>

namespace {

QString existing(QStandardPaths::StandardLocation location)
{
    const QString folder = QStandardPaths::writableLocation(location);
    // Gives an empty string both when the platform has no such location and when the folder does
    // not exist on disk.
    return !folder.isEmpty() && QDir(folder).exists() ? folder : QString();
}

} // namespace

namespace StartFolders {

QString documents()
{
    const QString folder = existing(QStandardPaths::DocumentsLocation);
    return folder.isEmpty() ? QDir::homePath() : folder;
}

QString desktop()
{
    const QString folder = existing(QStandardPaths::DesktopLocation);
    return folder.isEmpty() ? documents() : folder;
}

} // namespace StartFolders
