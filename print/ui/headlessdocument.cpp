#include "headlessdocument.h"

#include "documentscheme.h"
#include "outputfile.h"
#include "printsetup.h"

#include <QEventLoop>
#include <QPointer>
#include <QSharedPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace {

// Long enough for a register of thousands of entries; a hung web engine
// must not hang a script forever.
constexpr int engineTimeoutMs = 300000;

// Runs `loop` until it is quit or the engine timed out; true when quit.
bool waitFor(QEventLoop& loop)
{
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, [&loop] { loop.exit(1); });
    timeout.start(engineTimeoutMs);
    return loop.exec() == 0;
}

} // namespace

namespace {

// Before the profile: the engine locks its schemes when it starts.
QWebEngineProfile* newProfile()
{
    DocumentScheme::registerScheme();
    return new QWebEngineProfile;
}

} // namespace

HeadlessDocument::HeadlessDocument()
    : m_profile(newProfile())
{
    initPrintResources();
    m_page = new QWebEnginePage(m_profile.data(), m_profile.data());
}

HeadlessDocument::~HeadlessDocument()
{
    delete m_page; // before its profile
}

bool HeadlessDocument::load(const QString& html, QString* error)
{
    // From memory, print.js within: no file holds the document.
    DocumentScheme::Handler* documents = DocumentScheme::handlerOf(m_profile.data());
    const QUrl url = documents->add(withInlineScript(html).toUtf8());
    QEventLoop loop;
    bool loaded = false;
    const auto connection = QObject::connect(m_page, &QWebEnginePage::loadFinished, &loop, [&](bool ok) {
        loaded = ok;
        loop.quit();
    });
    m_page->load(url);
    const bool finished = waitFor(loop);
    QObject::disconnect(connection);
    documents->remove(url);
    if (!finished || !loaded) {
        *error = finished ? QStringLiteral("le moteur web n'a pas pu charger le document")
                          : QStringLiteral("le moteur web ne répond pas");
        return false;
    }
    return true;
}

// The engine answers a call that timed out later, or when the page goes:
// the answer then reaches neither the loop nor the result, both gone.
QVariant HeadlessDocument::evaluate(const QString& script)
{
    QEventLoop loop;
    const QPointer<QEventLoop> waiting(&loop);
    const auto result = QSharedPointer<QVariant>::create();
    m_page->runJavaScript(script, [waiting, result](const QVariant& value) {
        *result = value;
        if (waiting)
            waiting->quit();
    });
    waitFor(loop);
    return *result;
}

int HeadlessDocument::pageCount()
{
    return evaluate(pageCountScript()).toInt();
}

QByteArray HeadlessDocument::pdfData()
{
    QEventLoop loop;
    const QPointer<QEventLoop> waiting(&loop);
    const auto pdf = QSharedPointer<QByteArray>::create();
    m_page->printToPdf(
        [waiting, pdf](const QByteArray& data) {
            *pdf = data;
            if (waiting)
                waiting->quit();
        },
        pdfPageLayout());
    return waitFor(loop) ? *pdf : QByteArray();
}

bool HeadlessDocument::printToPdf(const QString& filePath, QString* error)
{
    const QByteArray pdf = pdfData();
    if (pdf.isEmpty()) {
        if (error)
            *error = QStringLiteral("le moteur web n'a pas pu produire le PDF");
        return false;
    }
    return OutputFile::writeWhole(filePath, pdf, OutputFile::Kind::Pdf, error);
}
