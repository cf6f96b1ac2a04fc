#pragma once

#include "mydatabase.h"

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
    QString source; // "janvier.dsn, ligne 42"
    QString siret; // the DSN establishment; empty for a spreadsheet
    QString exitReason; // why the DSN ends the contract, when it does
};

using ImportEntries = QList<ImportEntry>;

// The mentions the register requires for the entry's contract type and that
// its values leave empty: the agency of a temporary worker, the employer
// group of a lent worker, the tutor, place and school of an intern.
QStringList contractMentions(const FieldMap& values);
