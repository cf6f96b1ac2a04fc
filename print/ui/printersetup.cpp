/*
 * Sets every print job to A4 landscape, full page, short-side duplex, zero margins, and clamps the
 * printer's resolution.
 */
#include "printersetup.h"

#include <QPrinter>

namespace {

constexpr int minimumDpi = 300;
constexpr int maximumDpi = 600;

} // namespace

void setUpPrinter(QPrinter* printer)
{
    printer->setDuplex(QPrinter::DuplexShortSide);
    printer->setPageSize(QPageSize(QPageSize::A4));
    boundPrintResolution(printer);
    printer->setFullPage(true);
    printer->setPageOrientation(QPageLayout::Landscape);
    printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void boundPrintResolution(QPrinter* printer)
{
    // A 1200 dpi printer gets 600; 150 dpi gets 300.
    printer->setResolution(qBound(minimumDpi, printer->resolution(), maximumDpi));
}
