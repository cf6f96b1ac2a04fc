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

// Writes `records` for company `societeId`; to be called inside the
// import's write transaction. False with the reason in `error`.
bool remember(int societeId, const QList<Record>& records, QString* error);

// Every record of the company, by entry; false with the reason when the
// table cannot be read (an absent table is no record).
bool ofCompany(int societeId, QList<Record>* records, QString* error);

} // namespace DsnImports
