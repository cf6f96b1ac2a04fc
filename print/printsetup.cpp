#include "printsetup.h"

#include "privatefiles.h"
#include "userdatafolder.h"

#include <QDir>
#include <QFile>
#include <QPrinter>

void initPrintResources()
{
    Q_INIT_RESOURCE(print);
}

void setUpPrinter(QPrinter* printer)
{
    printer->setDuplex(QPrinter::DuplexShortSide);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setResolution(72);
    printer->setFullPage(true);
    printer->setPageOrientation(QPageLayout::Landscape);
    printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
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
    file.reset(new QTemporaryFile(QDir(folder).filePath(QStringLiteral("impression-XXXXXX.html"))));
    const QByteArray bytes = html.toUtf8();
    if (!file->open() || !PrivateFiles::restrict(*file) || file->write(bytes) != bytes.size() || !file->flush()) {
        *error = file->errorString();
        file.reset();
        return QUrl();
    }
    file->close();
    return QUrl::fromLocalFile(file->fileName());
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
