#pragma once

#include <QPageLayout>
#include <QString>

// Makes the resource qrc:/print.js available (the print library is static).
void initPrintResources();

// The page of every register and list PDF: A4 landscape, full page, no margin.
QPageLayout pdfPageLayout();

// Removes the print files ("impression-XXXXXX.html") that jobs of older
// versions of the program, which handed documents to the web engine through a
// file, left in the user data folder when they were killed: they hold names
// and social-security numbers. The files of jobs still running, in any copy
// of the program, are kept; links are never followed. Returns how many were
// removed.
int removeLeftoverPrintFiles();

// The document with print.js written into it instead of loaded from the
// program's resources, for a browser or an archive.
QString withInlineScript(const QString& html);

// The number of pages print.js made of the loaded document.
QString pageCountScript();
