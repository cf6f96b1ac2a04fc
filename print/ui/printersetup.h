#pragma once

class QPrinter;

// Every register and list job prints on A4 landscape, full page, no margin,
// at the printer's own resolution (never under 300 dpi: text must be sharp on
// paper; never over 600, which would only cost memory).
void setUpPrinter(QPrinter* printer);
// The same bounds once the print dialog has chosen a printer.
void boundPrintResolution(QPrinter* printer);
