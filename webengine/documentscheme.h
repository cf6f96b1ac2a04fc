#pragma once

#include <QByteArray>
#include <QHash>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

class QWebEngineProfile;

// Documents handed to the web engine from memory: a print document holds the
// names and social-security numbers of a whole register, so it is never
// written to a file for the engine to read. Compiled into the web engine
// plug-in and into the headless renderer.
namespace DocumentScheme {

// Registers the scheme with the engine. Must run before the engine makes its
// first profile or page (the engine then locks its schemes); does nothing
// when the scheme is registered already.
void registerScheme();

// Serves each document once, to the profile it is installed on.
class Handler : public QWebEngineUrlSchemeHandler
{
public:
    explicit Handler(QObject* parent = nullptr);

    // The URL at which the engine reads `html` (UTF-8), once.
    QUrl add(const QByteArray& html);
    // Forgets a document the engine has not read (a load given up).
    void remove(const QUrl& url);
    int pendingCount() const { return m_documents.size(); }

    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    QHash<QString, QByteArray> m_documents;
    quint64 m_next = 0;
};

// The handler of `profile`, installed on it at the first call.
Handler* handlerOf(QWebEngineProfile* profile);

} // namespace DocumentScheme
