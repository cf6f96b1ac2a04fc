#pragma once

#include <QPageLayout>
#include <QScopedPointer>
#include <QString>
#include <QTemporaryFile>
#include <QUrl>

class QPrinter;

// Makes the resource qrc:/print.js available (the print library is static).
void initPrintResources();

// Every register and list job prints on A4 landscape, full page, no margin.
void setUpPrinter(QPrinter* printer);
QPageLayout pdfPageLayout();

// Writes a document to a new private temporary file (owner-only, in the
// user data folder) held by `file`, and returns its URL. On failure returns an
// empty URL and the reason in `error`. The file goes when `file` is reset.
QUrl writeExportFile(const QString& html, QScopedPointer<QTemporaryFile>& file, QString* error);

// The document with print.js written into it instead of loaded from the
// program's resources, for a browser or an archive.
QString withInlineScript(const QString& html);

// The number of pages print.js made of the loaded document.
QString pageCountScript();
