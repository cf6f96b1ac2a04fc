#include "printsetup.h"

#include "jobfiles.h"
#include "userdatafolder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

void initPrintResources()
{
    Q_INIT_RESOURCE(print);
}

QPageLayout pdfPageLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0), QPageLayout::Point,
                       QMarginsF(0, 0, 0, 0));
}

int removeLeftoverPrintFiles()
{
    const QDir folder(userDataFolder());
    const QFileInfo folderInfo(folder.absolutePath());
    if (!folderInfo.isDir() || folderInfo.isSymLink())
        return 0;
    static const QRegularExpression name(QStringLiteral("^impression-[A-Za-z0-9]{6}\\.html$"));
    int removed = 0;
    const QFileInfoList files
        = folder.entryInfoList({QStringLiteral("impression-*.html")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& file : files) {
        // Only this program's own files, never through a link.
        if (file.isSymLink() || !file.isFile() || !name.match(file.fileName()).hasMatch())
            continue;
        if (JobFiles::removeIfUnused(file.absoluteFilePath()))
            ++removed;
    }
    return removed;
}

QString withInlineScript(const QString& html)
{
    initPrintResources();
    QFile script(QStringLiteral(":/print.js"));
    if (!script.open(QIODevice::ReadOnly))
        return html;
    QString inlined = html;
    return inlined.replace(QStringLiteral("<script src='qrc:/print.js'></script>"),
                           QStringLiteral("<script>") + QString::fromUtf8(script.readAll())
                               + QStringLiteral("</script>"));
}

QString pageCountScript()
{
    return QStringLiteral("document.querySelectorAll('#root > .page').length");
}
