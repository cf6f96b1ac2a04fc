#pragma once

#include <QPageLayout>
#include <QString>

class QPrinter;

// Makes the resource qrc:/print.js available (the print library is static).
void initPrintResources();

// Every register and list job prints on A4 landscape, full page, no margin,
// at the printer's own resolution (never under 300 dpi: text must be sharp on
// paper; never over 600, which would only cost memory).
void setUpPrinter(QPrinter* printer);
// The same bounds once the print dialog has chosen a printer.
void boundPrintResolution(QPrinter* printer);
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
