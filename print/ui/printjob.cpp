#include "printjob.h"

#include "busydialog.h"
#include "dialogsetup.h"
#include "outputfile.h"
#include "printersetup.h"
#include "printsetup.h"
#include "savednotice.h"
#include "userprompt.h"
#include "webpages.h"

#include <QDesktopServices>
#include <QDir>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QUrl>
#include <QWidget>

namespace {

PrintJob::PrintDialogRunner& dialogRunner()
{
    static PrintJob::PrintDialogRunner runner;
    return runner;
}

bool runPrintDialog(QPrinter* printer, QWidget* parent)
{
    if (dialogRunner())
        return dialogRunner()(printer, parent);
    QPrintDialog dialog(printer, parent);
    prepareModalDialog(&dialog, QStringLiteral("Imprimer"));
    return dialog.exec() == QDialog::Accepted;
}

void showError(QWidget* parent, const QString& text)
{
    UserPrompt::message(parent, QMessageBox::Warning, QStringLiteral("Erreur"), text, {QStringLiteral("Fermer")});
}

} // namespace

PrintJob::PrintJob(QWidget* window)
    : QObject(window)
    , m_window(window)
{
    initPrintResources();
    // What a job killed earlier left behind goes before any new job.
    removeLeftoverPrintFiles();
}

PrintJob::~PrintJob() = default;

// The hidden page, and with it the web engine, comes with the first document.
WebPage* PrintJob::page(QString* error)
{
    if (!m_page) {
        // Off the record: nothing of a document is cached on disk.
        m_page = WebPages::create(m_window, error, WebStorage::None);
        if (!m_page)
            return nullptr;
        m_page->view()->setObjectName(QStringLiteral("printView"));
        m_page->whenLoaded(this, [this](bool) { printWebViewFinishLoading(); });
    }
    return m_page;
}

QWidget* PrintJob::printView() const
{
    return m_page ? m_page->view() : nullptr;
}

void PrintJob::setPrintDialogRunner(PrintDialogRunner runner)
{
    dialogRunner() = std::move(runner);
}

void PrintJob::print(const DocumentBuilder& build, const QString& busyLabel)
{
    if (m_running)
        return;
    m_printer.reset(new QPrinter(QPrinter::HighResolution));
    setUpPrinter(m_printer.data());
    if (!runPrintDialog(m_printer.data(), m_window))
        return;
    // The printer chosen may bring its own resolution.
    boundPrintResolution(m_printer.data());
    m_output = Output::Printer;
    openBusyWindow(busyLabel);
    loadDocument(build);
}

void PrintJob::exportPdf(const QString& fileName, const DocumentBuilder& build)
{
    if (m_running || fileName.isEmpty())
        return;
    openBusyWindow(QStringLiteral("Génération du PDF en cours..."));
    m_printer.reset(new QPrinter(QPrinter::HighResolution));
    setUpPrinter(m_printer.data());
    m_printer->setOutputFormat(QPrinter::PdfFormat);
    m_printer->setOutputFileName(fileName);
    m_output = Output::Pdf;
    loadDocument(build);
}

// Window-modal and indeterminate; it cannot be cancelled or closed, and goes
// when the job ends.
void PrintJob::openBusyWindow(const QString& label)
{
    if (m_progressDialog)
        m_progressDialog->deleteLater();
    m_progressDialog = openBusyDialog(m_window, label);
}

bool PrintJob::loadDocument(const DocumentBuilder& build)
{
    m_running = true;
    m_pageCount = 0;
    QString html;
    QString error;
    if (!build(&html, &error)) {
        // A document of a failed read would show a register emptier than it is.
        endJob(false);
        showError(m_window,
                  QStringLiteral("Le document n'a pas été fait : les données du registre n'ont pas pu être"
                                 " lues.\n\n")
                      + error);
        return false;
    }
    WebPage* renderer = page(&error);
    if (!renderer) {
        endJob(false);
        showError(m_window, QStringLiteral("Le document ne peut pas être mis en page : ") + error);
        return false;
    }
    // From memory, print.js within: no file ever holds the document.
    renderer->loadDocument(withInlineScript(html).toUtf8());
    return true;
}

// Runs after every load of the view, once print.js has paginated the page.
void PrintJob::printWebViewFinishLoading()
{
    if (!m_running)
        return;
    m_page->runJavaScript(pageCountScript(), [this](const QVariant& pages) {
        m_pageCount = pages.toInt();
        sendToOutput();
    });
}

void PrintJob::sendToOutput()
{
    // A PDF file, exported or chosen as printer, is the engine's own PDF:
    // text stays text, sharp and searchable.
    if (m_output == Output::Pdf || m_printer->outputFormat() == QPrinter::PdfFormat) {
        const QString fileName = m_printer->outputFileName();
        const bool openWhenDone = m_output == Output::Pdf;
        m_page->pdfData(pdfPageLayout(), [this, fileName, openWhenDone](const QByteArray& pdf) {
            writePdf(fileName, pdf, openWhenDone);
        });
        return;
    }
    // A real printer gets the pages drawn at its own resolution.
    m_page->print(m_printer.data(), [this](bool success) {
        endJob(success);
        if (!success)
            showError(m_window, QStringLiteral("Le document n'a pas pu être imprimé."));
    });
}

void PrintJob::writePdf(const QString& fileName, const QByteArray& pdf, bool openWhenDone)
{
    if (!m_running)
        return;
    QString error = QStringLiteral("le moteur web n'a pas pu produire le PDF");
    const bool written = !pdf.isEmpty() && OutputFile::writeWhole(fileName, pdf, OutputFile::Kind::Pdf, &error);
    endJob(written);
    if (!written)
        showError(m_window,
                  QStringLiteral("Le fichier PDF n'a pas pu être écrit :\n") + QDir::toNativeSeparators(fileName)
                      + QStringLiteral("\n\n") + error);
    else {
        SavedNotice::show(m_window, fileName);
        if (openWhenDone)
            QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
    }
}

void PrintJob::endJob(bool success)
{
    if (m_progressDialog) {
        m_progressDialog->close();
        m_progressDialog->deleteLater();
    }
    m_running = false;
    emit finished(success);
}
