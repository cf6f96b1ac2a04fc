#pragma once

#include "dsnimports.h"
#include "registerstore.h"

#include <QString>
#include <QStringList>

// One person under one contract as a source describes it (a DSN contract or
// a spreadsheet row), ready to be compared with the register.
struct ImportEntry
{
    // The person field map towards the store: every writable key, dates
    // "dd/MM/yyyy", flags "1"/"0"; a value the source does not give is empty.
    FieldMap values;
    // The register's mentions the source does not give or that could not be
    // read, in French ("Nationalité", "Type de contrat (nature 80)").
    QStringList missing;
    // What the user must decide before the entry is written, each with its
    // line ("ligne 42 : date d'entrée 01/01/2099 après le mois déclaré").
    QStringList issues;
    QString source; // "janvier.dsn, ligne 42"
    QString siret; // the DSN establishment; empty for a spreadsheet
    QString exitReason; // why the DSN ends the contract, when it does
    QString cancelledExit; // "dd/MM/yyyy": an end of contract the DSN cancels
    // Why the person is not on the staff register at all (a corporate
    // officer...); such an entry is shown, never written.
    QString notOnRegister;
    QString contractNumber; // the DSN's own number of the contract
    int line = 0; // in its source
    // The DSN declaration the entry comes from (null for a spreadsheet) and
    // its type (S20.G00.05.002).
    DsnImports::Declaration declaration;
    QString declarationType;
    // The entry stands for its declaration only, one that cancels or
    // replaces an earlier one: it names no person.
    bool declarationOnly = false;
};

using ImportEntries = QList<ImportEntry>;

// The longest value the register prints for a text column.
int printableLength(const QString& field);

// The mentions the register requires for the entry's contract type and that
// its values leave empty: the agency of a temporary worker, the employer
// group of a lent worker, the tutor, place and school of an intern.
QStringList contractMentions(const FieldMap& values);
