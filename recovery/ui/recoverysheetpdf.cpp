#include "recoverysheetpdf.h"

#include "accountkeys.h"
#include "accountrecovery.h"
#include "installation.h"
#include "outputfile.h"
#include "recoverysheet.h"
#include "webpages.h"
#include "workstationmemory.h"

#include <QDate>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace {

constexpr int engineTimeoutMs = 120000;

bool waitFor(QEventLoop& loop)
{
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, [&loop] { loop.exit(1); });
    timeout.start(engineTimeoutMs);
    return loop.exec() == 0;
}

// Renders `html` with an off-the-record page of the web engine, from memory:
// the page, which holds the key, is never written to a temporary file.
QByteArray renderPdf(const QString& html, QString* error)
{
    QEventLoop loop;
    bool loaded = false;
    QEventLoop printing;
    QByteArray pdf;
    QString why;
    // A window of its own, never shown; it goes first when this function
    // ends, with whatever the engine still had to answer.
    WebPage* made = WebPages::create(nullptr, &why, WebStorage::None);
    if (!made) {
        *error = QStringLiteral("La fiche de secours ne peut pas être mise en page : ") + why;
        return {};
    }
    const std::unique_ptr<QWidget> view(made->view());
    made->whenLoaded(&loop, [&](bool ok) {
        loaded = ok;
        loop.quit();
    });
    made->setHtml(html);
    if (!waitFor(loop) || !loaded) {
        *error = QStringLiteral("Le moteur web n'a pas pu préparer la fiche de secours.");
        return {};
    }
    made->pdfData(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 18, 18, 18),
                              QPageLayout::Millimeter),
                  [&](const QByteArray& bytes) {
                      pdf = bytes;
                      printing.quit();
                  });
    if (!waitFor(printing) || pdf.isEmpty()) {
        *error = QStringLiteral("Le moteur web n'a pas pu écrire la fiche de secours.");
        return {};
    }
    return pdf;
}

} // namespace

namespace RecoverySheet {

bool writePdf(const QString& target, const QString& dataFile, QString* error)
{
    // Checked before the page is rendered: nothing is made for nothing.
    if (const QString why = OutputFile::problem(target, dataFile, OutputFile::Kind::Pdf); !why.isEmpty()) {
        *error = QStringLiteral("La fiche de secours ne peut pas être écrite dans %1 : %2.")
                     .arg(QDir::toNativeSeparators(target), why);
        return false;
    }
    const QString key = Installation::dataFileKey();
    if (key.isEmpty()) {
        *error = QStringLiteral("La clé de l'installation est introuvable dans %1.")
                     .arg(QDir::toNativeSeparators(Installation::filePath()));
        return false;
    }
    // A new recovery code, when this administrator's session holds the
    // register's key; it replaces the former one once the sheet is written.
    const QString code = AccountKeys::holdsRegisterKey() ? AccountKeys::newRecoveryCode() : QString();
    const QByteArray pdf
        = renderPdf(html(key, installationLine(Installation::filePath(), key), dataFile, QDate::currentDate(),
                         QFileInfo(Installation::filePath()).absoluteFilePath(),
                         WorkstationMemory::currentFingerprint(), AccountKeys::groupedRecoveryCode(code)),
                    error);
    if (pdf.isEmpty())
        return false;
    QString why;
    if (!OutputFile::writeWhole(target, pdf, OutputFile::Kind::Pdf, &why)) {
        *error = QStringLiteral("La fiche de secours n'a pas pu être écrite dans %1 : %2.")
                     .arg(QDir::toNativeSeparators(target), why);
        return false;
    }
    // A sheet whose code the register does not know would deceive: removed.
    if (!code.isEmpty() && !AccountRecovery::renewCode(code, &why)) {
        QFile::remove(target);
        *error = QStringLiteral("Le code de secours n'a pas pu être enregistré dans le registre, la fiche n'est pas"
                                " gardée : %1")
                     .arg(why);
        return false;
    }
    return true;
}

} // namespace RecoverySheet
