/*
 * Picks out departed persons' entries that are due for anonymisation and carries the act out.
 * limit sets the cut-off; dueEntries lists candidates against it and describe words one for a
 * confirmation. anonymise checks the entry again inside one write transaction, rewrites its
 * fields, history and journal rows, seals them again, journals the act and commits, and only then
 * removes the attachment files.
 */
#include "retention.h"

#include "attachmentfolder.h"
#include "keeping.h"
#include "personalvalues.h"
#include "personmentions.h"
#include "seal.h"
#include "sqlrows.h"

#include <QDateTime>

namespace {

bool fail(QString* error, const QString& reason)
{
    *error = reason;
    return false;
}

} // namespace

namespace Retention {

QDate limit(const QDate& today)
{
    // Today minus five years; QDate::addYears moves 29 February to 28 February when the target
    // year is not a leap year.
    return today.addYears(-5);
}

const QList<QPair<QString, QString>>& replacedFields()
{
    // The name becomes the fixed anonymous marker and the other six fields become empty strings;
    // the list is built once and shared by every call.
    static const QList<QPair<QString, QString>> fields{
        {QStringLiteral("nom"), anonymousName},
        {QStringLiteral("prenom"), QString("")},
        {QStringLiteral("nom_naissance"), QString("")},
        {QStringLiteral("numero_ss"), QString("")},
        {QStringLiteral("etr_num_doc"), QString("")},
        {QStringLiteral("commentaire"), QString("")},
        {QStringLiteral("stage_nom_tuteur"), QString("")},
    };
    return fields;
}

FieldMapList dueEntries(int societeId, const QDate& today, bool* ok)
{
    return Keeping::retirementCandidates(societeId, limit(today), ok);
}

QString describe(const FieldMap& entry)
{
    return QStringLiteral("N° %1 - %2 %3 - %4 - entrée %5 - sortie %6")
        .arg(entry.value(QStringLiteral("num_ordre")), entry.value(QStringLiteral("nom")),
             entry.value(QStringLiteral("prenom")), entry.value(QStringLiteral("type_contrat")),
             PersonEntries::toShownDate(entry.value(QStringLiteral("date_entree"))),
             PersonEntries::toShownDate(entry.value(QStringLiteral("date_sortie"))));
}

bool anonymise(int personneId, const QDate& today, const AttachmentFolder& attachments, QString* error, bool* filesLeft)
{
    if (filesLeft)
        *filesLeft = false;
    RegisterStore* db = RegisterStore::getInstance();
    // Refused (and the refusal recorded) before the transaction of the act.
    if (!db->accounts().allow(Roles::Act::Anonymise))
        return fail(error, db->lastError());
    WriteTransaction transaction;
    if (!transaction.isActive())
        return fail(error, RegisterStore::failureReason(statementFailure()));
    // Read again under the write lock: another program may have changed the
    // exit date meanwhile.
    bool found = false;
    FieldMap entry;
    if (!Keeping::anonymisationSubject(personneId, &entry, &found))
        return fail(error, RegisterStore::failureReason(statementFailure()));
    if (!found)
        return fail(error, QStringLiteral("Cette fiche n'existe plus dans le registre."));
    const QDate exit = QDate::fromString(entry.value(QStringLiteral("date_sortie")), QStringLiteral("yyyy-MM-dd"));
    // A draft (brouillon other than "0") or an exit date that does not parse counts as no exit:
    // refused before anything is written.
    if (entry.value(QStringLiteral("brouillon")) != QLatin1String("0") || !exit.isValid())
        return fail(error,
                    QStringLiteral("Cette fiche n'a pas de date de sortie enregistrée (la personne n'est pas partie,"
                                   " ou la fiche attend sa validation) : elle ne peut pas être anonymisée."));
    // Checked against the entry just read, not the list the caller had; the refusal names the day
    // five years after the exit.
    if (exit >= limit(today))
        return fail(error,
                    QStringLiteral("La personne est sortie le %1 : le registre doit garder sa fiche cinq ans"
                                   " après son départ, jusqu'au %2 inclus.")
                        .arg(exit.toString(QStringLiteral("dd/MM/yyyy")),
                             exit.addYears(5).toString(QStringLiteral("dd/MM/yyyy"))));

    // The history rows rewritten below, sealed again once rewritten.
    QStringList rewritten{QStringLiteral("date_naissance")};
    // The history rows are gathered for the replaced fields plus date_naissance, before
    // anonymiseEntry changes anything.
    for (const auto& replaced : replacedFields())
        rewritten << replaced.first;
    QList<qint64> historyRows;
    // These three steps run inside the write transaction: any failure returns before commit.
    if (!Keeping::historyRowIds(personneId, rewritten, &historyRows)
        || !Keeping::anonymiseEntry(personneId, replacedFields(), QDateTime::currentDateTimeUtc())
        || !PersonMentions::erase(personneId))
        return fail(error, RegisterStore::failureReason(statementFailure()));
    // History and journal rows lose their personal values and keep their
    // commitments: their links still verify. Rows an older version wrote
    // are covered by their values: sealed again as rewritten. The journal
    // names the register number only: the act erases the rest.
    for (const qint64 row : qAsConst(historyRows)) {
        bool erased = false;
        // Either path must succeed for each row; the first failure abandons the whole act before
        // commit.
        if (!PersonalValues::eraseHistoryRow(row, &erased)
            || (!erased && !Seal::sealHistoryRow(row, Seal::modification)))
            return fail(error, RegisterStore::auditFailureReason());
    }
    {
        // The writer is scoped to this block, so it is finished and gone before the entry itself
        // is sealed.
        Seal::Writer journalRows;
        if (!PersonalValues::eraseJournalRows(personneId, &journalRows) || !journalRows.finish())
            return fail(error, RegisterStore::auditFailureReason());
    }
    if (!Seal::sealEntry(personneId, Seal::modification))
        return fail(error, RegisterStore::auditFailureReason());
    // Written inside the same transaction, so the act and its record commit together or not at
    // all.
    if (!db->journal({Journal::Kind::Anonymisation,
                      QStringLiteral("fiche n° %1 : données personnelles et pièces jointes effacées")
                          .arg(entry.value(QStringLiteral("num_ordre"))),
                      entry.value(QStringLiteral("societe_id")).toLongLong(), personneId}))
        return fail(error, db->lastError());
    if (!transaction.commit())
        return fail(error, RegisterStore::failureReason(statementFailure()));

    // The files go once the data is anonymised: a refusal above leaves them.
    QString reason;
    // Runs after commit: a failure here cannot undo the anonymisation, so filesLeft tells the
    // caller the entry changed even though false is returned.
    if (!attachments.removePersonFolder(personneId, &reason)) {
        if (filesLeft)
            *filesLeft = true;
        return fail(error,
                    QStringLiteral("La fiche est anonymisée, mais ses pièces jointes n'ont pas toutes été"
                                   " supprimées : %1")
                        .arg(reason));
    }
    return true;
}

} // namespace Retention
