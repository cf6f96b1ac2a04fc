#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QScopedPointer>
#include <QString>

#include <functional>

class QPrinter;
class QProgressDialog;
class QWidget;
class WebPage;

// The print and PDF pipeline of the main window: a hidden web page renders a
// document handed over from memory, print.js cuts it into pages, then the
// page goes to the printer or to a PDF file. One job at a time. The page, and
// with it the web engine, is made for the first document.
class PrintJob : public QObject
{
    Q_OBJECT

public:
    // Builds the document into `html`; false with the French reason in
    // `error` when its data could not be read (no document is made then).
    using DocumentBuilder = std::function<bool(QString* html, QString* error)>;
    // Runs the print dialog on the printer; true when accepted.
    using PrintDialogRunner = std::function<bool(QPrinter* printer, QWidget* parent)>;

    explicit PrintJob(QWidget* window);
    ~PrintJob() override;

    // Printer set-up and the print dialog; when accepted, the document is
    // built and printed, under a busy window showing `busyLabel`. A printer
    // that writes a PDF file gets the document's own PDF (text, not pictures).
    void print(const DocumentBuilder& build, const QString& busyLabel);
    // The document written as PDF to `fileName` (whole, owner-only), then opened.
    void exportPdf(const QString& fileName, const DocumentBuilder& build);

    bool isRunning() const { return m_running; }
    int lastPageCount() const { return m_pageCount; }
    // The view of the page; null until the first document.
    QWidget* printView() const;

    // Test seam: replaces the print dialog (nullptr restores it).
    static void setPrintDialogRunner(PrintDialogRunner runner);

signals:
    void finished(bool success);

private slots:
    void printWebViewFinishLoading();

private:
    enum class Output { Printer, Pdf };

    WebPage* page(QString* error);
    void openBusyWindow(const QString& label);
    bool loadDocument(const DocumentBuilder& build);
    void sendToOutput();
    void writePdf(const QString& fileName, const QByteArray& pdf, bool openWhenDone);
    void endJob(bool success);

    QWidget* m_window;
    WebPage* m_page = nullptr; // a child of the window, through its view
    QScopedPointer<QPrinter> m_printer;
    QPointer<QProgressDialog> m_progressDialog;
    Output m_output = Output::Printer;
    bool m_running = false;
    int m_pageCount = 0;
};
