/*
 * Writes and reads the attachment records of entries. Each write first checks the role with
 * allow(), then, in one WriteTransaction, reads the entry's company through attachmentOwner,
 * changes the attachement table and adds a journal row. It commits only when all three steps
 * succeed. Reads go through readMaps and readMap, with the string ids converted to integers.
 */
#include "attachments.h"

#include "auditsql.h"
#include "registerstore.h"
#include "sqlrows.h"

#include <QSqlError>

namespace {

// The company of the entry whose attachments change, for its journal row;
// `found` false when no entry has that id. False when the read fails.
bool attachmentOwner(QSqlQuery& query, qint64 personne, qint64* societe, bool* found)
{
    if (!execBound(query, QStringLiteral("SELECT societe_id FROM personnes WHERE id = ?"), {personne}))
        return false;
    *found = query.next();
    *societe = *found ? query.value(0).toLongLong() : 0;
    // Ends the read so that the caller can run its next statement on the same query object.
    query.finish();
    return true;
}

} // namespace

// Attachment records; the files themselves live in the attachments folder.

// Each record added or removed has its journal row, in the same transaction.

int Attachments::insertAttachement(const QString& personneId, const QString& name, const QString& filepath)
{
    if (!allow(Roles::Act::EditAttachments))
        return -1;
    WriteTransaction transaction;
    QSqlQuery query;
    qint64 societe = 0;
    bool found = false;
    // A transaction that did not open, or a failed read, calls failed() with no message; the comma
    // operator then returns -1.
    if (!transaction.isActive() || !attachmentOwner(query, personneId.toLongLong(), &societe, &found))
        return failed(), -1;
    // An id with no entry gets the entryMissing() message instead of leaving a record that points
    // at nothing.
    if (!found)
        return failed(entryMissing()), -1;
    const bool ok
        = execBound(query, QStringLiteral("INSERT INTO attachement (personne_id, name, filepath) VALUES (?,?,?)"),
                    {personneId.toLongLong(), name, filepath});
    const int id = ok ? query.lastInsertId().toInt() : -1;
    // Any id at or below zero, including the -1 of a failed insert, counts as a failure.
    if (id <= 0)
        return failed(), -1;
    // The journal row carries the file path and the company read above; if that row cannot be
    // written, nothing is committed.
    if (!journal({Journal::Kind::PieceJointeAjoutee, filepath, societe, personneId.toLongLong()}))
        return -1;
    return transaction.commit() ? (succeeded(), id) : (failed(), -1);
}

bool Attachments::deleteAttachement(const QString& id)
{
    if (!allow(Roles::Act::EditAttachments))
        return false;
    WriteTransaction transaction;
    QSqlQuery query;
    if (!transaction.isActive()
        || !execBound(query, QStringLiteral("SELECT personne_id, filepath FROM attachement WHERE id = ?"),
                      {id.toLongLong()}))
        return failed();
    if (!query.next()) {
        query.finish();
        return failed(QStringLiteral("Cette pièce jointe n'est plus enregistrée : elle a pu être retirée depuis un"
                                     " autre poste."));
    }
    const qint64 personne = query.value(0).toLongLong();
    const QString filepath = query.value(1).toString();
    query.finish();
    qint64 societe = 0;
    bool found = false; // an entry deleted outside the program leaves its records
    // When the entry is gone, societe stays 0 and the record is still deleted.
    if (!attachmentOwner(query, personne, &societe, &found)
        || !execBound(query, QStringLiteral("DELETE FROM attachement WHERE id = ?"), {id.toLongLong()}))
        return failed();
    if (!journal({Journal::Kind::PieceJointeRetiree, filepath, societe, personne}))
        return false;
    return transaction.commit() ? succeeded() : failed();
}

FieldMapList Attachments::getAttachements(const QString& personneId)
{
    // Ordered by name, so a person's attachments come back alphabetically.
    return readMaps(QStringLiteral("SELECT * FROM attachement WHERE personne_id = ? ORDER BY name ASC"),
                    {personneId.toLongLong()});
}

FieldMap Attachments::getAttachement(const QString& id)
{
    return readMap(QStringLiteral("SELECT * FROM attachement WHERE id = ?"), {id.toLongLong()});
}
