/*
 * Fills a new register with demonstration entries, their mention rows and their history rows in a
 * single write. write() opens the transaction, and writeEntries() and writeHistory() insert the
 * rows. Every row is then sealed and the act is journaled before COMMIT. Any failure stops the
 * chain, puts the failing text in error and rolls everything back.
 */
#include "demonstrationrows.h"

#include "auditregister.h"
#include "auditsql.h"
#include "personmentions.h"
#include "sqlrows.h"

namespace {

bool writeEntries(const QList<DemonstrationRows::Entry>& entries, QString* error)
{
    // Mention fields are stored in personne_mentions, so they are left out of the personnes
    // insert.
    QStringList fields;
    for (const QString& field : PersonEntries::personneFields()) {
        if (!PersonMentions::isMention(field))
            fields << field;
    }
    QSqlError ensured;
    // The mentions table is created here, inside the open transaction, before its insert is
    // prepared.
    if (!SqlDialect::ensure(QSqlDatabase::database(), PersonMentions::createTable, &ensured))
        return *error = ensured.text(), false;
    QSqlQuery mentions;
    // Example: with three mention fields, "?,".repeated(3) gives "?,?,?,", and chopped(1) drops
    // the trailing comma to leave "?,?,?".
    mentions.prepare(QStringLiteral("INSERT INTO personne_mentions (personne_id, %1) VALUES (?, %2)")
                         .arg(PersonMentions::fields().join(QLatin1Char(',')),
                              QStringLiteral("?,").repeated(PersonMentions::fields().size()).chopped(1)));
    QSqlQuery insert;
    insert.prepare(QStringLiteral("INSERT INTO personnes (id, societe_id, num_ordre, %1, brouillon, date_last_modif,"
                                  " updated) VALUES (?, ?, ?, %2, ?, ?, ?)")
                       .arg(fields.join(QLatin1Char(',')), QStringLiteral("?,").repeated(fields.size()).chopped(1)));
    for (const DemonstrationRows::Entry& entry : entries) {
        // Values are bound in placeholder order: id, company, number, each field of fields, draft
        // flag, modification time, updated flag.
        insert.addBindValue(entry.id);
        insert.addBindValue(entry.societeId);
        // A draft gets NULL for num_ordre.
        insert.addBindValue(entry.draft ? QVariant() : QVariant(entry.numOrdre));
        for (const QString& field : fields)
            insert.addBindValue(entry.values.value(field));
        insert.addBindValue(entry.draft ? 1 : 0);
        insert.addBindValue(entry.lastModified);
        insert.addBindValue(entry.updated ? 1 : 0);
        if (!insert.exec())
            return *error = insert.lastError().text(), false;
        bool any = false;
        for (const QString& field : PersonMentions::fields())
            any = any || !entry.values.value(field).isEmpty();
        // An entry whose mention fields are all empty gets no personne_mentions row.
        if (!any)
            continue;
        mentions.addBindValue(entry.id);
        for (const QString& field : PersonMentions::fields())
            mentions.addBindValue(entry.values.value(field));
        if (!mentions.exec())
            return *error = mentions.lastError().text(), false;
    }
    return true;
}

bool writeHistory(const QList<DemonstrationRows::HistoryRow>& rows, QString* error)
{
    QSqlQuery history;
    history.prepare(QStringLiteral(
        "INSERT INTO personnes_updates (personne_id, field_name, field_value, date) VALUES (?, ?, ?, ?)"));
    for (const DemonstrationRows::HistoryRow& row : rows) {
        history.addBindValue(row.personneId);
        history.addBindValue(row.field);
        history.addBindValue(row.former);
        history.addBindValue(row.date);
        if (!history.exec())
            return *error = history.lastError().text(), false;
    }
    return true;
}

} // namespace

namespace DemonstrationRows {

bool write(const QList<Entry>& entries, const QList<HistoryRow>& history, const Journal::Act& act, QString* error)
{
    QSqlError beginError;
    if (!SqlDialect::beginWrite(QSqlDatabase::database(), &beginError))
        return *error = beginError.text(), false;
    bool done = writeEntries(entries, error) && writeHistory(history, error);
    // Every row of this new register is the demonstration's own: sealed as
    // written, with the act in the journal.
    qint64 sealedEntries = 0;
    qint64 sealedHistory = 0;
    // Sealing and journaling run only after all rows are in; if either fails, AuditSql's last
    // failure becomes the error.
    if (done && !(AuditRegister::sealAllRows(&sealedEntries, &sealedHistory) && Journal::record(act))) {
        *error = AuditSql::lastFailure().text();
        done = false;
    }
    QSqlQuery commit;
    if (done && !commit.exec(QStringLiteral("COMMIT"))) {
        *error = commit.lastError().text();
        done = false;
    }
    // ROLLBACK also follows a failed COMMIT, undoing everything since beginWrite.
    if (!done)
        QSqlQuery().exec(QStringLiteral("ROLLBACK"));
    return done;
}

} // namespace DemonstrationRows
