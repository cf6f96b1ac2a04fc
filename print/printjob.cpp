#include "printjob.h"

#include "dialogsetup.h"
#include "printsetup.h"
#include "userprompt.h"
#include "webpages.h"

#include <QDesktopServices>
#include <QDir>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QTemporaryFile>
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
    UserPrompt::message(parent, QMessageBox::Question, QStringLiteral("Erreur"), text, {QStringLiteral("Fermer")});
}

} // namespace

PrintJob::PrintJob(QWidget* window)
    : QObject(window)
    , m_window(window)
{
    initPrintResources();
}

PrintJob::~PrintJob() = default;

// The hidden page, and with it the web engine, comes with the first document.
WebPage* PrintJob::page(QString* error)
{
    if (!m_page) {
        m_page = WebPages::create(m_window, error);
        if (!m_page)
            return nullptr;
        m_page->view()->setObjectName(QStringLiteral("printView"));
        m_page->whenLoaded(this, [this](bool) { printWebViewFinishLoading(); });
        m_page->whenPdfWritten(this, [this](const QString& file, bool ok) { pdfPrintingFinished(file, ok); });
    }
    return m_page;
}

void PrintJob::setPrintDialogRunner(PrintDialogRunner runner)
{
    dialogRunner() = std::move(runner);
}

void PrintJob::print(const DocumentBuilder& build, const QString& busyLabel)
{
    if (m_running)
        return;
    m_printer.reset(new QPrinter(QPrinter::ScreenResolution));
    setUpPrinter(m_printer.data());
    if (!runPrintDialog(m_printer.data(), m_window))
        return;
    m_output = Output::Printer;
    if (!busyLabel.isEmpty())
        openBusyWindow(busyLabel);
    loadDocument(build);
}

void PrintJob::exportPdf(const QString& fileName, const DocumentBuilder& build)
{
    if (m_running || fileName.isEmpty())
        return;
    openBusyWindow(QStringLiteral("Génération du PDF en cours..."));
    m_printer.reset(new QPrinter(QPrinter::ScreenResolution));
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
    m_progressDialog = new QProgressDialog(label, QString(), 0, 0, m_window);
    m_progressDialog->setObjectName(QStringLiteral("progressDialog"));
    prepareModalDialog(m_progressDialog, QStringLiteral("Ledgora"), TitleButtons::NoHelpNoClose);
    m_progressDialog->setWindowModality(Qt::WindowModal);
    m_progressDialog->setCancelButton(nullptr);
    m_progressDialog->setMinimumDuration(0);
    m_progressDialog->setValue(0);
    m_progressDialog->show();
}

bool PrintJob::loadDocument(const DocumentBuilder& build)
{
    m_running = true;
    m_pageCount = 0;
    QString error;
    const QUrl url = writeExportFile(build(), m_exportFile, &error);
    if (url.isEmpty()) {
        // Printing whatever the view held before would give a stale register.
        endJob(false);
        showError(m_window, QStringLiteral("Le document à imprimer n'a pas pu être écrit : ") + error);
        return false;
    }
    WebPage* renderer = page(&error);
    if (!renderer) {
        endJob(false);
        showError(m_window, QStringLiteral("Le document ne peut pas être mis en page : ") + error);
        return false;
    }
    renderer->load(url);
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
    if (m_output == Output::Pdf) {
        m_page->printToPdf(m_printer->outputFileName(), pdfPageLayout());
        return;
    }
    m_page->print(m_printer.data(), [this](bool success) { endJob(success); });
}

void PrintJob::pdfPrintingFinished(const QString& filename, bool success)
{
    if (!m_running)
        return;
    endJob(success);
    if (success)
        QDesktopServices::openUrl(QUrl::fromLocalFile(filename));
    else
        showError(m_window,
                  QStringLiteral("Le fichier PDF n'a pas pu être écrit :\n") + QDir::toNativeSeparators(filename));
}

void PrintJob::endJob(bool success)
{
    m_exportFile.reset();
    if (m_progressDialog) {
        m_progressDialog->close();
        m_progressDialog->deleteLater();
    }
    m_running = false;
    emit finished(success);
}
