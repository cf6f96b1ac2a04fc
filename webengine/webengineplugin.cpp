// The web engine plug-in: the only part of the program linked with Qt
// WebEngine. Loaded by WebPages::create when the first page is needed.

#include "documentscheme.h"
#include "webpage.h"

#include <QObject>
#include <QPageLayout>
#include <QPrinter>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

class EnginePage : public QWebEngineView, public WebPage
{
public:
    EnginePage(QWidget* parent, WebStorage storage)
        : QWebEngineView(parent)
    {
        if (storage == WebStorage::None) {
            // A profile without a name is off the record; it must outlive
            // its page, which the destructor removes first.
            m_ownProfile = new QWebEngineProfile;
            setPage(new QWebEnginePage(m_ownProfile, m_ownProfile));
        }
        // The chart page draws on canvases; print.js paginates the documents.
        QWebEngineSettings* settings = page()->settings();
        settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
        settings->setAttribute(QWebEngineSettings::Accelerated2dCanvasEnabled, true);
        settings->setAttribute(QWebEngineSettings::WebGLEnabled, true);
    }

    ~EnginePage() override
    {
        if (m_document.isValid())
            DocumentScheme::handlerOf(page()->profile())->remove(m_document);
        if (m_ownProfile) {
            delete page();
            delete m_ownProfile;
        }
    }

    QWidget* view() override { return this; }

    void whenLoaded(QObject* context, const Done& handler) override
    {
        QObject::connect(page(), &QWebEnginePage::loadFinished, context, handler);
    }

    void whenPdfWritten(QObject* context, const PdfDone& handler) override
    {
        QObject::connect(page(), &QWebEnginePage::pdfPrintingFinished, context, handler);
    }

    void load(const QUrl& url) override { QWebEngineView::load(url); }

    void loadDocument(const QByteArray& html) override
    {
        DocumentScheme::Handler* documents = DocumentScheme::handlerOf(page()->profile());
        // A document the engine never read (a load given up) goes.
        if (m_document.isValid())
            documents->remove(m_document);
        m_document = documents->add(html);
        QWebEngineView::load(m_document);
    }
    void setHtml(const QString& html) override { QWebEngineView::setHtml(html, QUrl()); }
    QUrl url() const override { return QWebEngineView::url(); }

    void runJavaScript(const QString& script, const ScriptResult& result) override
    {
        if (result)
            page()->runJavaScript(script, [result](const QVariant& value) { result(value); });
        else
            page()->runJavaScript(script);
    }

    void print(QPrinter* printer, const Done& done) override
    {
        page()->print(printer, [done](bool ok) { done(ok); });
    }

    void printToPdf(const QString& filePath, const QPageLayout& layout) override
    {
        page()->printToPdf(filePath, layout);
    }

    void pdfData(const QPageLayout& layout, const PdfData& done) override
    {
        page()->printToPdf([done](const QByteArray& pdf) { done(pdf); }, layout);
    }

private:
    QWebEngineProfile* m_ownProfile = nullptr;
    QUrl m_document;
};

} // namespace

class WebEnginePlugin : public QObject, public WebPageFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID LedgoraWebPageFactory_iid FILE "webengine.json")
    Q_INTERFACES(WebPageFactory)

public:
    void start(const QString& storageFolder) override
    {
        // Before the engine's first profile: it then locks its schemes.
        DocumentScheme::registerScheme();
        QWebEngineProfile::defaultProfile()->setPersistentStoragePath(storageFolder);
    }

    WebPage* create(QWidget* parent, WebStorage storage) override { return new EnginePage(parent, storage); }
};

#include "webengineplugin.moc"
