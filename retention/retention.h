#pragma once

#include "registerstore.h"

#include <QDate>

class AttachmentFolder;

// Entries kept past their time: the register keeps an entry five years after
// the person left (R1221-26); after that, data protection rules expect its
// personal data to be erased. Anonymising keeps what numbering and
// statistics need. No widgets.
namespace Retention {

// The exit dates before this day are more than five years old.
QDate limit(const QDate& today);

// The registered entries of the company (every company for 0) whose exit
// date is more than five years before `today`, not yet anonymised, by
// company and register number; each map also carries the company's name as
// "societe". On a read failure returns nothing and sets `ok` false.
FieldMapList dueEntries(int societeId, const QDate& today, bool* ok);

// "N° 12 - DUPONT Jean - C.D.I - entrée 01/02/2010 - sortie 31/12/2018".
QString describe(const FieldMap& entry);

// The fields replaced, with what replaces them, in the entry and in its
// history rows. Register number, contract type, entry and exit dates, job,
// sex and birth year stay.
const QList<QPair<QString, QString>>& replacedFields();
inline const QString anonymousName = QStringLiteral("ANONYME");

// Anonymises one entry: its fields and history rows in one write
// transaction, refused (nothing changed) unless the entry is registered and
// left more than five years before `today`; then its attachment records and
// files. False with a French reason when refused or failed; `filesLeft`
// tells that the entry was anonymised but some attachment files stay.
bool anonymise(int personneId, const QDate& today, const AttachmentFolder& attachments, QString* error,
               bool* filesLeft = nullptr);

} // namespace Retention
