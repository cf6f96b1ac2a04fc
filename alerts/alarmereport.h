#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// The printed report "Échéance des autorisations de travail": one HTML text,
// cut into pages of reportRowsPerPage workers here (no script), every value
// escaped. `rows` are the alert list's rows as displayed, 30 texts each in the
// list's column order; `societe` is the company filter's text.
namespace AlarmeReport {

constexpr int reportRowsPerPage = 20;
constexpr int reportColumns = 30;
// Height in CSS pixels that one page may take on an A4 landscape sheet
// (210mm is 793 pixels), with a little room for rounding.
constexpr int sheetHeight = 780;

QString build(const QString& societe, const QList<QStringList>& rows, const QDate& today = QDate::currentDate());

// Number of pages of a report of `rowCount` rows (1 for none).
int pageCount(int rowCount);

} // namespace AlarmeReport
