#include "documentscheme.h"

#include <QBuffer>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace DocumentScheme {

namespace {

const QByteArray schemeName = QByteArrayLiteral("ledgora-document");

} // namespace

void registerScheme()
{
    if (QWebEngineUrlScheme::schemeByName(schemeName).name() == schemeName)
        return;
    QWebEngineUrlScheme scheme(schemeName);
    // "ledgora-document:N": no host, no port. A secure context that may read
    // no local file; the documents carry their scripts.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
}

Handler::Handler(QObject* parent)
    : QWebEngineUrlSchemeHandler(parent)
{
}

QUrl Handler::add(const QByteArray& html)
{
    const QString name = QString::number(++m_next);
    m_documents.insert(name, html);
    QUrl url;
    url.setScheme(QString::fromLatin1(schemeName));
    url.setPath(name);
    return url;
}

void Handler::remove(const QUrl& url)
{
    m_documents.remove(url.path());
}

void Handler::requestStarted(QWebEngineUrlRequestJob* job)
{
    const auto document = m_documents.find(job->requestUrl().path());
    if (document == m_documents.end() || job->requestMethod() != QByteArrayLiteral("GET")) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The engine reads the buffer on its own thread until the job goes.
    auto* buffer = new QBuffer;
    buffer->setData(*document);
    buffer->open(QIODevice::ReadOnly);
    QObject::connect(job, &QObject::destroyed, buffer, &QObject::deleteLater);
    m_documents.erase(document);
    job->reply(QByteArrayLiteral("text/html"), buffer);
}

Handler* handlerOf(QWebEngineProfile* profile)
{
    if (const auto* installed = dynamic_cast<const Handler*>(profile->urlSchemeHandler(schemeName)))
        return const_cast<Handler*>(installed);
    profile->removeUrlScheme(schemeName);
    auto* handler = new Handler(profile);
    profile->installUrlSchemeHandler(schemeName, handler);
    return handler;
}

} // namespace DocumentScheme
