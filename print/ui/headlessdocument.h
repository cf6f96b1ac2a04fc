#pragma once

#include <QByteArray>
#include <QScopedPointer>
#include <QString>
#include <QVariant>

class QWebEnginePage;
class QWebEngineProfile;

// A print document rendered without a window, as the program renders it:
// handed to the engine from memory, same print.js, same PDF page layout. For the
// command-line export, the benchmark and the tests. Needs a QApplication;
// every call waits for the web engine.
class HeadlessDocument
{
public:
    HeadlessDocument();
    ~HeadlessDocument();

    // Loads the document from memory and lets print.js paginate it.
    bool load(const QString& html, QString* error);
    QVariant evaluate(const QString& script);
    int pageCount();
    // The PDF of the loaded document; empty when the engine could not make it.
    QByteArray pdfData();
    // The PDF written whole and owner-only to `filePath`; false with the
    // French reason in `error` (when given).
    bool printToPdf(const QString& filePath, QString* error = nullptr);

private:
    // Off the record: nothing of the document is cached on disk.
    QScopedPointer<QWebEngineProfile> m_profile;
    QWebEnginePage* m_page = nullptr;
};
