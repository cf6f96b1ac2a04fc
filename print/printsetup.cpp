#include "printsetup.h"

#include "failurereason.h"
#include "jobfiles.h"
#include "privatefiles.h"
#include "userdatafolder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>

namespace {

const QString printFilePattern = QStringLiteral("impression-XXXXXX.html");

} // namespace

void initPrintResources()
{
    Q_INIT_RESOURCE(print);
}

QPageLayout pdfPageLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0), QPageLayout::Point,
                       QMarginsF(0, 0, 0, 0));
}

QUrl writeExportFile(const QString& html, QScopedPointer<QTemporaryFile>& file, QString* error)
{
    // The document holds the names, social-security numbers and nationalities
    // of everyone in the register: nobody else may read it, and it does not
    // outlive the job.
    const QString folder = userDataFolder();
    file.reset();
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("le dossier %1 ne peut pas être créé").arg(QDir::toNativeSeparators(folder));
        return QUrl();
    }
    file.reset(new QTemporaryFile(QDir(folder).filePath(printFilePattern)));
    const QByteArray bytes = html.toUtf8();
    errno = 0;
    // Kept open and marked in use for the life of the job: another copy of
    // the program starting meanwhile knows the file is no leftover. The mark
    // goes with the process, however it ends.
    if (!file->open() || !PrivateFiles::restrict(*file) || !JobFiles::markInUse(*file)
        || file->write(bytes) != bytes.size() || !file->flush()) {
        *error = FailureReason::ofSystem(errno);
        file.reset();
        return QUrl();
    }
    return QUrl::fromLocalFile(file->fileName());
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
