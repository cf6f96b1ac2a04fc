#pragma once

#include <QtPlugin>

#include <functional>

class QByteArray;
class QObject;
class QPageLayout;
class QPrinter;
class QString;
class QUrl;
class QVariant;
class QWidget;

// A page rendered by the web engine, and the view that shows it: what the
// statistics page, the print views and the recovery sheet need of the engine.
// The engine itself lives in the plug-in "ledgora_webengine", loaded by
// WebPages::create when the first page is made, so that the program starts,
// logs in and shows its lists without loading it.
class WebPage
{
public:
    using Done = std::function<void(bool ok)>;
    using PdfDone = std::function<void(const QString& filePath, bool ok)>;
    using PdfData = std::function<void(const QByteArray& pdf)>;
    using ScriptResult = std::function<void(const QVariant& result)>;

    virtual ~WebPage() = default;

    // The view showing the page, a child of the parent given at creation; the
    // page goes with it.
    virtual QWidget* view() = 0;

    // Called after every load with its outcome, as long as `context` lives.
    virtual void whenLoaded(QObject* context, const Done& handler) = 0;
    // Called when a printToPdf ends, as long as `context` lives.
    virtual void whenPdfWritten(QObject* context, const PdfDone& handler) = 0;

    virtual void load(const QUrl& url) = 0;
    // Loads a whole document (UTF-8 HTML carrying its own scripts) from
    // memory, however large: nothing of it is written to disk for the engine.
    virtual void loadDocument(const QByteArray& html) = 0;
    virtual void setHtml(const QString& html) = 0;
    virtual QUrl url() const = 0;
    // Queued after the scripts run before it; `result` gets its value.
    virtual void runJavaScript(const QString& script, const ScriptResult& result = {}) = 0;
    // `printer` must outlive the job; `done` tells its outcome.
    virtual void print(QPrinter* printer, const Done& done) = 0;
    // The engine writes the file itself; whenPdfWritten tells the outcome.
    virtual void printToPdf(const QString& filePath, const QPageLayout& layout) = 0;
    // The engine's PDF in memory (text stays text), for the caller to write
    // whole; empty when the engine could not make it.
    virtual void pdfData(const QPageLayout& layout, const PdfData& done) = 0;
};

// Where a page keeps what the engine stores (cache, local storage).
enum class WebStorage {
    Shared, // the program's storage folder, shared by its pages
    None, // off the record: nothing of the page is written to disk
};

// What the plug-in offers.
class WebPageFactory
{
public:
    virtual ~WebPageFactory() = default;
    // Once, before the first page: the folder of the engine's storage.
    virtual void start(const QString& storageFolder) = 0;
    virtual WebPage* create(QWidget* parent, WebStorage storage) = 0;
};

#define LedgoraWebPageFactory_iid "fr.mirzol.Ledgora.WebPageFactory/3"
Q_DECLARE_INTERFACE(WebPageFactory, LedgoraWebPageFactory_iid)
