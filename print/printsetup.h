#pragma once

#include <QPageLayout>
#include <QScopedPointer>
#include <QString>
#include <QTemporaryFile>
#include <QUrl>

// Makes the resource qrc:/print.js available (the print library is static).
void initPrintResources();

// The page of every register and list PDF: A4 landscape, full page, no margin.
QPageLayout pdfPageLayout();

// Writes a document to a new private temporary file (owner-only, in the
// user data folder) held by `file`, and returns its URL. On failure returns an
// empty URL and the reason in `error`. The file goes when `file` is reset; while
// it lives, it is marked as in use (see removeLeftoverPrintFiles).
QUrl writeExportFile(const QString& html, QScopedPointer<QTemporaryFile>& file, QString* error);

// Removes the print files that jobs of this program left in the user data
// folder when they were killed: they hold names and social-security numbers.
// The files of jobs still running, in any copy of the program, are kept.
// Returns how many were removed.
int removeLeftoverPrintFiles();

// The document with print.js written into it instead of loaded from the
// program's resources, for a browser or an archive.
QString withInlineScript(const QString& html);

// The number of pages print.js made of the loaded document.
QString pageCountScript();
