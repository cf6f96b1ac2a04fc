#pragma once

#include "registerstore.h"

#include <QList>
#include <QString>

// What each payroll declaration (DSN) imported into a company's register:
// the entries it created and the changes it made, with the values before and
// after. A cancelling or replacing declaration finds here what to undo; the
// same declaration imported again finds what it already did. The table is
// the program's own addition (AddedTables): older programs ignore it.
namespace DsnImports {

// A declaration as the norm identifies it for a cancellation or a
// replacement: the establishment, the declared month (JJMMAAAA, its day
// "01") and the fraction.
struct Declaration
{
    QString siret;
    QString month;
    QString fraction;

    bool isNull() const { return siret.isEmpty(); }
    bool operator==(const Declaration& other) const
    {
        return siret == other.siret && month == other.month && fraction == other.fraction;
    }
};

struct Record
{
    Declaration declaration;
    int personneId = 0;
    bool created = false; // the import created the entry, else it changed it
    FieldMap before; // the columns changed, as they were ("dd/MM/yyyy" dates)
    FieldMap after; // and as the import wrote them
};

// The payroll's own number of an entry's contract (S21.G00.40.009) in its
// establishment: a person may hold several contracts at once, and a later
// declaration ends or changes one of them by its number.
struct Contract
{
    int personneId = 0;
    QString siret;
    QString number;
};

// Writes `records` for company `societeId`; to be called inside the
// import's write transaction. False with the reason in `error`.
bool remember(int societeId, const QList<Record>& records, QString* error);

// Every record of the company, by entry; false with the reason when the
// table cannot be read (an absent table is no record).
bool ofCompany(int societeId, QList<Record>* records, QString* error);

// Notes the contract number of each entry of `contracts`, replacing what was
// noted for it; inside the import's write transaction.
bool rememberContracts(const QList<Contract>& contracts, QString* error);

// The contract numbers noted for the entries of company `societeId`.
bool contractsOfCompany(int societeId, QList<Contract>* contracts, QString* error);

} // namespace DsnImports
