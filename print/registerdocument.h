#pragma once

#include "personfilter.h"
#include "registerstore.h"

#include <QDate>
#include <QString>
#include <QStringList>

// The two person lists of the main window.
enum class ListKind { Registered, Pending };

// What a register covers: every entry, the entries of one month or of one year.
struct PrintPeriod
{
    enum Mode { All, Month, Year };
    Mode mode = All;
    int year = 0;
    int month = 1; // 1 = January, month mode only

    static PrintPeriod all() { return {}; }
    static PrintPeriod ofMonth(int year, int month) { return {Month, year, month}; }
    static PrintPeriod ofYear(int year) { return {Year, year, 1}; }
};

// The month names of the print tab, January first.
const QStringList& printMonthNames();

// What a document shows besides its rows.
struct PrintHeader
{
    QString societeName;
    PrintPeriod period;
    QString premiereEmbauche; // "dd/MM/yyyy": the period line of the period "all"
    // The establishment the register is kept for (L1221-13): its SIRET where
    // known and its address, one line.
    QString establishment;
    QDate today = QDate::currentDate();
    // The seal's fingerprint and date, in every page's foot: a later change
    // of the register contradicts the printed edition.
    QString seal;
};

// The entries of a register, each person followed by its former values
// (newest day first), ordered by register number. `ok` (when given) tells an
// empty register from a read that failed.
FieldMapList registerRows(RegisterStore* db, int societeId, RegisterKind kind, const PrintPeriod& period,
                          bool* ok = nullptr);

// "registre des salariés, mars 2018": which register and period, as the
// journal records a print or an export.
QString registerText(RegisterKind kind, const PrintPeriod& period);

// The earliest entry date ("dd/MM/yyyy") of the company's registered employees
// or interns; empty when there is none.
QString premiereEmbauche(RegisterStore* db, int societeId, RegisterKind kind, bool* ok = nullptr);

// What a register shows besides its company and period, read in one snapshot
// of the data file.
struct RegisterContent
{
    FieldMapList rows;
    QString premiereEmbauche;
    QString establishment; // see PrintHeader
    // The seal's fingerprint and date at the instant the rows were read.
    QString seal;
};

// "SIRET 123 456 789 00012 — 3 rue du Port, Lyon": the company's SIRETs met
// in payroll declarations and its address; empty when neither is known.
QString establishmentLine(RegisterStore* db, int societeId);

// Reads a register's rows and first hire in one read transaction. False, with
// the store's French reason in `error`, when any read failed (a lock held too
// long, a damaged file...): a document is never made of a failed read.
bool readRegister(RegisterStore* db, int societeId, RegisterKind kind, const PrintPeriod& period,
                  RegisterContent* content, QString* error);

// The register document: the rows as entry pairs in a hidden source table and
// a page template, cut into pages by print.js when the document loads.
QString buildRegisterHtml(RegisterKind kind, const PrintHeader& header, const FieldMapList& rows);

// The printout of a person list, from the rows the list shows (person maps
// and, in the registered list, their history maps).
QString buildListHtml(ListKind kind, const PrintHeader& header, const FieldMapList& rows);
