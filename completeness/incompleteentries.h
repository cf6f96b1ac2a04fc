#pragma once

#include "registerstore.h"

#include <QList>
#include <QString>
#include <QStringList>

// The entries of a company that lack legal mentions, as the home tab counts
// them, the list shows them and ledgora-admin check prints them.
namespace IncompleteEntries {

struct Entry
{
    FieldMap personne; // id, num_ordre, brouillon and the columns the rules read
    QStringList missing; // labels, in the order of the rules
};

// Registered entries by register number, then drafts by id; an entry whose
// number is given twice is listed too (duplicateNumberLabel()). `ok` (when given)
// tells whether the read succeeded: a failed read gives no entry, never part
// of them, and leaves its reason in db->lastError().
QList<Entry> forSociete(RegisterStore* db, int societeId, bool* ok = nullptr);

// What an entry whose register number another validated entry of the company
// holds is listed with, before its missing mentions.
QString duplicateNumberLabel();

// "N° 12" for a registered entry, "Brouillon 7" (its id) for a draft.
QString reference(const FieldMap& personne);

// "DUPONT jean": the name and first name.
QString name(const FieldMap& personne);

// The caption of the home tab's button: "Mentions manquantes (N)".
QString buttonCaption(int count);

} // namespace IncompleteEntries
