#include "auditregister.h"

#include "accountkeys.h"
#include "auditschema.h"
#include "auditsql.h"
#include "journal.h"
#include "seal.h"
#include "sealcheck.h"

#include "sqldialect.h"

#include <QDateTime>
#include <QSqlQuery>

namespace AuditRegister {

namespace {

bool& sealingOlderFileAtOpening()
{
    static bool sealed = false;
    return sealed;
}

// The mark of a sealed register (in a file, in its header).
bool markSealed()
{
    qint64 mark = 0;
    const QSqlDatabase db = QSqlDatabase::database();
    if (!SqlDialect::readSealMark(db, &mark, &AuditSql::lastFailure()))
        return false;
    return mark == Seal::sealedFileMark
        || SqlDialect::writeSealMark(db, Seal::sealedFileMark, &AuditSql::lastFailure());
}

// With `mentions`, each row ends with the id of the entry's row of mentions
// (NULL without one) and its values, sealed after the entry's when present.
bool sealRows(Seal::Writer& writer, Seal::Nature nature, const QString& sql, int columns, qint64 bound, qint64* count,
              bool mentions = false)
{
    QSqlQuery query;
    // Each row read is linked at once: on the server, a query read row by
    // row would lose its rows to the link's statement.
    query.setForwardOnly(!SqlDialect::onServer());
    if (!AuditSql::exec(query, sql))
        return false;
    QStringList values;
    while (query.next()) {
        values.clear();
        for (int i = 1; i <= columns; ++i)
            values << AuditSql::text(query.value(i));
        if (mentions && !query.value(columns + 1).isNull()) {
            for (int i = 0; i < Seal::mentionFields().size(); ++i)
                values << AuditSql::text(query.value(columns + 2 + i));
        }
        const bool entry = nature == Seal::Nature::Fiche;
        // A history row's link names its entry.
        if (!writer.add(nature, query.value(0).toLongLong(), entry ? Seal::scellement : Seal::ajout,
                        entry ? bound : values.first().toLongLong(), values))
            return false;
        ++*count;
    }
    if (query.lastError().isValid()) {
        AuditSql::lastFailure() = query.lastError();
        return false;
    }
    return true;
}

} // namespace

bool sealAllRows(qint64* entries, qint64* historyRows)
{
    Seal::Writer writer(true);
    qint64 bound = 0;
    *entries = 0;
    *historyRows = 0;
    if (!writer.isReady() || !Seal::newestHistoryRow(&bound))
        return false;
    const QStringList& fields = Seal::entryFields();
    bool mentions = false;
    if (!SqlDialect::tableExists(QSqlDatabase::database(), QStringLiteral("personne_mentions"), &mentions,
                                 &AuditSql::lastFailure()))
        return false;
    QString columns = fields.join(QLatin1Char(','));
    QString from = QStringLiteral("personnes");
    if (mentions) {
        columns += QStringLiteral(",m.personne_id,m.") + Seal::mentionFields().join(QStringLiteral(",m."));
        from += QStringLiteral(" LEFT JOIN personne_mentions m ON m.personne_id = personnes.id");
    }
    return sealRows(writer, Seal::Nature::Fiche,
                    QStringLiteral("SELECT personnes.id, %1 FROM %2 WHERE brouillon = 0 ORDER BY societe_id, num_ordre,"
                                   " personnes.id")
                        .arg(columns, from),
                    fields.size(), bound, entries, mentions)
        && sealRows(writer, Seal::Nature::Historique,
                    QStringLiteral("SELECT id, %1 FROM personnes_updates ORDER BY id")
                        .arg(Seal::historyFields().join(QLatin1Char(','))),
                    Seal::historyFields().size(), 0, historyRows)
        && writer.finish();
}

bool sealOlderFile(QString* done)
{
    qint64 entries = 0;
    qint64 history = 0;
    if (!sealAllRows(&entries, &history))
        return false;
    const QString detail
        = QStringLiteral("%1 fiches du registre et %2 lignes d'historique scellées").arg(entries).arg(history);
    if (done)
        *done = detail;
    return Journal::record({Journal::Kind::RegistreScelle, detail}) && markSealed();
}

bool attach(const QString& installationKey)
{
    AccountKeys::lock();
    Seal::setInstallationKey(installationKey);
    bool head = false;
    if (!AuditSchema::ensure() || !Seal::hasHead(&head))
        return false;
    if (head)
        return markSealed();
    // Looked at again under the write lock: two programs opening the same
    // older file seal it once.
    AuditSql::JoinedTransaction transaction;
    bool sealed = false;
    if (!transaction.isActive() || !Seal::hasHead(&head) || !Seal::wasSealed(&sealed))
        return false;
    // A seal that is gone stays gone: the verification reports it and no
    // write is accepted until the register is restored.
    if (head || sealed || !sealingOlderFileAtOpening())
        return transaction.commit();
    return sealOlderFile() && transaction.commit();
}

void attachForReading(const QString& installationKey)
{
    AccountKeys::lock();
    Seal::setInstallationKey(installationKey);
}

void setSealingOlderFileAtOpening(bool sealed)
{
    sealingOlderFileAtOpening() = sealed;
}

namespace {

QString idList(const QVector<qint64>& ids)
{
    QStringList texts;
    for (const qint64 id : ids)
        texts << QString::number(id);
    return texts.join(QStringLiteral(", "));
}

// The rows `verify` listed as written outside the program, sealed as they
// stand now: history rows first, so that each entry's link bounds them.
bool sealListed(const SealCheck::Report& report, QString* done)
{
    Seal::Writer writer;
    QVector<qint64> entries;
    for (const qint64 row : report.unlinkedHistory) {
        if (!writer.addHistoryRow(row))
            return false;
    }
    for (const SealCheck::Finding& finding : report.unsealed) {
        if (finding.entryId <= 0)
            continue;
        if (!writer.addEntry(finding.entryId, finding.entryHadLink ? Seal::modification : Seal::scellement))
            return false;
        entries << finding.entryId;
    }
    if (!writer.finish())
        return false;
    *done = QStringLiteral("%1 fiches et %2 lignes d'historique écrites hors du programme scellées")
                .arg(entries.size())
                .arg(report.unlinkedHistory.size());
    if (!entries.isEmpty())
        *done += QStringLiteral(" ; fiches d'identifiant %1").arg(idList(entries));
    if (!report.unlinkedHistory.isEmpty())
        *done += QStringLiteral(" ; lignes d'historique n° %1").arg(idList(report.unlinkedHistory));
    return Journal::record({Journal::Kind::RegistreScelle, *done});
}

} // namespace

bool sealExplicitly(QString* done)
{
    done->clear();
    // Verified and sealed under one write lock: nothing written meanwhile
    // is sealed unseen.
    AuditSql::JoinedTransaction transaction;
    if (!transaction.isActive())
        return false;
    const SealCheck::Report report
        = SealCheck::verify(QSqlDatabase::database(), Seal::key(), QString(), SealCheck::Snapshot::Caller);
    if (!report.complete)
        return AuditSql::fail(QStringLiteral("Vérification impossible : ") + report.error);
    if (!report.altered.isEmpty())
        return AuditSql::fail(QStringLiteral("Le registre a été modifié hors du programme (%1) : rien n'a été"
                                             " scellé. Restaurez une sauvegarde intacte.")
                                  .arg(report.firstProblem()));
    if (!report.sealed) {
        if (!sealOlderFile(done))
            return false;
    } else if (!report.unsealed.isEmpty() || !report.unlinkedHistory.isEmpty()) {
        if (!sealListed(report, done))
            return false;
    } else if (!report.unsignedAfterLastAct.isEmpty()) {
        // Links no account signed: the administrator's act signs a head
        // after them, once they were looked at.
        *done = QStringLiteral("%1 maillons sans signature après le dernier acte signé, signés par l'administrateur"
                               " (n° %2 à %3)")
                    .arg(report.unsignedAfterLastAct.size())
                    .arg(report.unsignedAfterLastAct.first().order)
                    .arg(report.unsignedAfterLastAct.last().order);
        if (!Journal::record({Journal::Kind::RegistreScelle, *done}))
            return false;
    }
    return transaction.commit();
}

bool prepareNew(const QString& installationKey)
{
    AccountKeys::lock();
    Seal::setInstallationKey(installationKey);
    return AuditSchema::ensure();
}

} // namespace AuditRegister
