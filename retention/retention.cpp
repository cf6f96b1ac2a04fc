#include "retention.h"

#include "addedtables.h"
#include "attachmentfolder.h"
#include "seal.h"
#include "sqlrows.h"

#include <QDateTime>

namespace {

const QString emptyMarker = QStringLiteral("[[empty]]"); // an empty former value in the history

// Entries anonymised, with the day: a table of its own (AddedTables), which
// older copies of the program do not know and leave alone.
bool marksExist()
{
    bool exists = false;
    return SqlDialect::tableExists(QSqlDatabase::database(), QStringLiteral("anonymisations"), &exists,
                                   &statementFailure())
        && exists;
}

// "1984-05-17" keeps "1984-01-01": the year for the age statistics, nothing
// that tells the person apart.
QString birthYearOnly(const QString& stored)
{
    const QDate date = QDate::fromString(stored, QStringLiteral("yyyy-MM-dd"));
    return date.isValid() ? QStringLiteral("%1-01-01").arg(date.year(), 4, 10, QLatin1Char('0')) : QString("");
}

bool fail(QString* error, const QString& reason)
{
    *error = reason;
    return false;
}

} // namespace

namespace Retention {

QDate limit(const QDate& today)
{
    return today.addYears(-5);
}

const QList<QPair<QString, QString>>& replacedFields()
{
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
    QString sql = QStringLiteral(
        "SELECT p.id, p.societe_id, p.num_ordre, p.nom, p.prenom, p.type_contrat, p.poste, p.date_entree,"
        " p.date_sortie, s.nom AS societe FROM personnes p LEFT JOIN societe s ON s.id = p.societe_id"
        " WHERE p.brouillon = 0 AND coalesce(p.date_sortie, '') <> '' AND p.date_sortie < ?");
    QVariantList values{limit(today).toString(QStringLiteral("yyyy-MM-dd"))};
    if (societeId > 0) {
        sql += QStringLiteral(" AND p.societe_id = ?");
        values << societeId;
    }
    if (marksExist())
        sql += QStringLiteral(" AND p.id NOT IN (SELECT personne_id FROM anonymisations)");
    sql += QStringLiteral(" ORDER BY p.societe_id, p.num_ordre, p.id");
    return selectMaps(sql, values, ok);
}

QString describe(const FieldMap& entry)
{
    return QStringLiteral("N° %1 - %2 %3 - %4 - entrée %5 - sortie %6")
        .arg(entry.value(QStringLiteral("num_ordre")), entry.value(QStringLiteral("nom")),
             entry.value(QStringLiteral("prenom")), entry.value(QStringLiteral("type_contrat")),
             myDatabase::toShownDate(entry.value(QStringLiteral("date_entree"))),
             myDatabase::toShownDate(entry.value(QStringLiteral("date_sortie"))));
}

bool anonymise(int personneId, const QDate& today, const AttachmentFolder& attachments, QString* error, bool* filesLeft)
{
    if (filesLeft)
        *filesLeft = false;
    myDatabase* db = myDatabase::getInstance();
    // Refused (and the refusal recorded) before the transaction of the act.
    if (!db->allow(Roles::Act::Anonymise))
        return fail(error, db->lastError());
    WriteTransaction transaction;
    if (!transaction.isActive())
        return fail(error, myDatabase::failureReason(statementFailure()));
    // Read again under the write lock: another program may have changed the
    // exit date meanwhile.
    bool read = false;
    const FieldMapList found = selectMaps(QStringLiteral("SELECT brouillon, date_sortie, date_naissance, societe_id,"
                                                         " num_ordre FROM personnes WHERE id = ?"),
                                          {personneId}, &read);
    if (!read)
        return fail(error, myDatabase::failureReason(statementFailure()));
    if (found.isEmpty())
        return fail(error, QStringLiteral("Cette fiche n'existe plus dans le registre."));
    const FieldMap& entry = found.first();
    const QDate exit = QDate::fromString(entry.value(QStringLiteral("date_sortie")), QStringLiteral("yyyy-MM-dd"));
    if (entry.value(QStringLiteral("brouillon")) != QLatin1String("0") || !exit.isValid())
        return fail(error,
                    QStringLiteral("Cette fiche n'a pas de date de sortie enregistrée (la personne n'est pas partie,"
                                   " ou la fiche attend sa validation) : elle ne peut pas être anonymisée."));
    if (exit >= limit(today))
        return fail(error,
                    QStringLiteral("La personne est sortie le %1 : le registre doit garder sa fiche cinq ans"
                                   " après son départ, jusqu'au %2 inclus.")
                        .arg(exit.toString(QStringLiteral("dd/MM/yyyy")),
                             exit.addYears(5).toString(QStringLiteral("dd/MM/yyyy"))));

    // The history rows rewritten below, sealed again once rewritten.
    QVariantList rewritten{personneId, QStringLiteral("date_naissance")};
    for (const auto& replaced : replacedFields())
        rewritten << replaced.first;
    bool historyListed = false;
    const FieldMapList historyRows = selectMaps(
        QStringLiteral("SELECT id FROM personnes_updates WHERE personne_id = ? AND field_name IN (%1) ORDER BY id")
            .arg(QStringLiteral("?,").repeated(rewritten.size() - 1).chopped(1)),
        rewritten, &historyListed);
    if (!historyListed)
        return fail(error, myDatabase::failureReason(statementFailure()));

    QStringList assignments;
    QVariantList values;
    for (const auto& [field, replacement] : replacedFields()) {
        assignments << field + QStringLiteral(" = ?");
        values << replacement;
    }
    assignments << QStringLiteral("date_naissance = ?");
    values << birthYearOnly(entry.value(QStringLiteral("date_naissance"))) << personneId;
    QSqlQuery query;
    bool done = execBound(
        query, QStringLiteral("UPDATE personnes SET %1 WHERE id = ?").arg(assignments.join(QLatin1Char(','))), values);
    // History rows hold former values of the same fields.
    for (const auto& [field, replacement] : replacedFields()) {
        done = done
            && execBound(query,
                         QStringLiteral("UPDATE personnes_updates SET field_value = ? WHERE personne_id = ?"
                                        " AND field_name = ?"),
                         {replacement.isEmpty() ? emptyMarker : replacement, personneId, field});
    }
    bool historyRead = false;
    const FieldMapList births = selectMaps(QStringLiteral("SELECT id, field_value FROM personnes_updates"
                                                          " WHERE personne_id = ? AND field_name = 'date_naissance'"),
                                           {personneId}, &historyRead);
    done = done && historyRead;
    for (const FieldMap& row : births) {
        const QString year = birthYearOnly(row.value(QStringLiteral("field_value")));
        done = done
            && execBound(query, QStringLiteral("UPDATE personnes_updates SET field_value = ? WHERE id = ?"),
                         {year.isEmpty() ? emptyMarker : year, row.value(QStringLiteral("id")).toLongLong()});
    }
    done = done && execBound(query, QStringLiteral("DELETE FROM attachement WHERE personne_id = ?"), {personneId})
        && SqlDialect::ensure(QSqlDatabase::database(), AddedTables::anonymisations, &statementFailure())
        && execBound(query,
                     SqlDialect::upsert(QStringLiteral("anonymisations"),
                                        {QStringLiteral("personne_id"), QStringLiteral("date")},
                                        {QStringLiteral("personne_id")}),
                     {personneId, QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))});
    if (!done)
        return fail(error, myDatabase::failureReason(statementFailure()));
    // The seal follows the rewritten entry and rows; the journal names the
    // register number only: the act erases the rest.
    for (const FieldMap& row : historyRows) {
        if (!Seal::sealHistoryRow(row.value(QStringLiteral("id")).toLongLong(), Seal::modification))
            return fail(error, myDatabase::auditFailureReason());
    }
    if (!Seal::sealEntry(personneId, Seal::modification))
        return fail(error, myDatabase::auditFailureReason());
    if (!db->journal({Journal::Kind::Anonymisation,
                      QStringLiteral("fiche n° %1 : données personnelles et pièces jointes effacées")
                          .arg(entry.value(QStringLiteral("num_ordre"))),
                      entry.value(QStringLiteral("societe_id")).toLongLong(), personneId}))
        return fail(error, db->lastError());
    if (!transaction.commit())
        return fail(error, myDatabase::failureReason(statementFailure()));

    // The files go once the data is anonymised: a refusal above leaves them.
    QString reason;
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
