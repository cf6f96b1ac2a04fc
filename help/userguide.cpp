#include "userguide.h"

#include "userprompt.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace UserGuide {

namespace {
const QString guideFile = QStringLiteral("guide.html");
const QString installedFolder = QStringLiteral("/usr/share/doc/ledgora/guide");
} // namespace

QStringList searchFolders(const QString& programFolder)
{
    const QDir program(programFolder);
    QStringList folders{program.filePath(QStringLiteral("guide")),
                        QDir::cleanPath(program.filePath(QStringLiteral("../../share/doc/ledgora/guide")))};
    if (!folders.contains(installedFolder))
        folders << installedFolder;
    return folders;
}

QString locate(const QStringList& folders)
{
    for (const QString& folder : folders) {
        const QFileInfo file(QDir(folder).filePath(guideFile));
        if (file.isFile() && !file.isSymLink())
            return file.absoluteFilePath();
    }
    return {};
}

bool open(QWidget* parent, const QStringList& folders)
{
    const QString guide = locate(folders);
    if (guide.isEmpty()) {
        UserPrompt::error(parent,
                          QStringLiteral("Le guide de l'utilisateur n'est pas installé.\n\nIl a été cherché dans :\n")
                              + folders.join(QLatin1Char('\n')));
        return false;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(guide))) {
        UserPrompt::error(parent,
                          QStringLiteral("Le guide de l'utilisateur n'a pas pu être ouvert :\n") + guide
                              + QStringLiteral("\n\nLe bureau n'a pas de programme pour ouvrir les pages HTML."));
        return false;
    }
    return true;
}

} // namespace UserGuide
