#include "sealcheck.h"

#include "auditsql.h"
#include "personalvalues.h"
#include "signing.h"
#include "sqldialect.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVector>

#include <algorithm>
#include <limits>

namespace SealCheck {

namespace {

const QString emptyMarker = QStringLiteral("[[empty]]");
// Elements without a link come after every link: entries, history rows,
// then journal rows.
constexpr qint64 unlinked = std::numeric_limits<qint64>::max() / 4;

// "yyyy-MM-dd hh:mm:ss" in UTC, read without the local time zone.
QDateTime utcTime(const QString& stored)
{
    return QDateTime(QDate::fromString(stored.left(10), Qt::ISODate),
                     QTime::fromString(stored.mid(11), QStringLiteral("hh:mm:ss")), Qt::UTC);
}

QString shownDate(const QString& utc)
{
    const QDateTime when = utcTime(utc);
    return when.isValid() ? when.toLocalTime().toString(QStringLiteral("dd/MM/yyyy hh:mm")) : utc;
}

struct Link
{
    qint64 position = 0;
    QString event;
    qint64 bound = 0;
    QByteArray digest;
    QString dateUtc;
};

// The links of one element: its last one, and the one an element that had
// the same id before it ended with (that element was deleted).
struct Links
{
    Link last;
    Link replaced;
    bool wasReplaced = false;
};

struct Entry
{
    qint64 id;
    bool registered;
    QStringList values;
};

struct HistoryRow
{
    qint64 id;
    qint64 personneId;
    QString field;
    QString value;
};

class Verifier
{
public:
    Verifier(const QSqlDatabase& db, const QByteArray& key, const QString& fingerprint, Snapshot snapshot)
        : m_db(db)
        , m_key(key)
        , m_wanted(fingerprint.toLower())
        , m_ownSnapshot(snapshot == Snapshot::Own)
    {
    }

    Report run()
    {
        if (m_key.isEmpty()) {
            m_report.error = QStringLiteral("clé du sceau absente (installation sans clé de fichier de données)");
            return m_report;
        }
        // One snapshot: in a file, a program writing meanwhile waits for its
        // end; on a server, it writes while this reads the instant it began.
        QSqlError error;
        if (m_ownSnapshot && !SqlDialect::beginSnapshot(m_db, &error))
            return failed(error);
        const bool read = readTables() && readSocietes() && readSignatures() && readLinks() && readPersonalValues()
            && readEntries() && readHistory() && readJournal();
        if (m_ownSnapshot)
            QSqlQuery(m_db).exec(QStringLiteral("COMMIT"));
        if (!read)
            return m_report;
        m_report.complete = true;
        if (!m_report.sealed) {
            m_report.entries = std::count_if(m_entries.cbegin(), m_entries.cend(),
                                             [](const Entry& entry) { return entry.registered; });
            return m_report;
        }
        checkSignatures();
        checkEntries();
        classifyHistory();
        reportLinksWithoutElement();
        auto byOrder = [](const Finding& a, const Finding& b) { return a.order < b.order; };
        std::stable_sort(m_report.altered.begin(), m_report.altered.end(), byOrder);
        std::stable_sort(m_report.unsealed.begin(), m_report.unsealed.end(), byOrder);
        for (auto it = m_unsealedHistory.cbegin(); it != m_unsealedHistory.cend(); ++it) {
            for (const HistoryRow& row : it.value())
                m_report.unlinkedHistory.append(row.id);
        }
        std::sort(m_report.unlinkedHistory.begin(), m_report.unlinkedHistory.end());
        return m_report;
    }

private:
    Report failed(const QSqlError& error)
    {
        m_report.error = error.text();
        return m_report;
    }

    bool select(QSqlQuery& query, const QString& sql)
    {
        query.setForwardOnly(true);
        if (query.exec(sql))
            return true;
        failed(query.lastError());
        return false;
    }

    bool ended(const QSqlQuery& query)
    {
        if (!query.lastError().isValid())
            return true;
        failed(query.lastError());
        return false;
    }

    void altered(qint64 order, const QString& text) { m_report.altered.append({order, text}); }
    void unsealed(qint64 order, const QString& text, qint64 entryId = 0, bool hadLink = false)
    {
        m_report.unsealed.append({order, text, entryId, hadLink});
    }

    // A register kept by an older version may lack the seal's tables.
    bool readTables()
    {
        QSqlError error;
        if (!SqlDialect::tableNames(m_db, &m_tables, &error)) {
            failed(error);
            return false;
        }
        return true;
    }

    bool has(const char* table) const { return m_tables.contains(QLatin1String(table)); }

    bool readSocietes()
    {
        QSqlQuery query(m_db);
        if (!select(query, QStringLiteral("SELECT id, nom FROM societe")))
            return false;
        while (query.next())
            m_societes.insert(query.value(0).toLongLong(), query.value(1).toString());
        return ended(query);
    }

    static void keep(QHash<qint64, Links>& links, qint64 element, Link&& link, bool replaces)
    {
        Links& known = links[element];
        if (known.last.position > 0 && replaces && !known.wasReplaced) {
            known.replaced = known.last;
            known.wasReplaced = true;
        }
        known.last = std::move(link);
    }

    // The chain, computed again link after link from the stored values.
    bool readLinks()
    {
        if (!has("sceau") || !has("sceau_tete"))
            return noSeal();
        QSqlQuery query(m_db);
        if (!select(query,
                    QStringLiteral("SELECT id, nature, element_id, evenement, borne, empreinte, date_utc,"
                                   " maillon FROM sceau ORDER BY id ASC")))
            return false;
        QByteArray previous = Seal::origin(m_key);
        qint64 expected = 1;
        bool broken = false;
        QByteArray registerChain;
        QString registerDate;
        while (query.next()) {
            const qint64 position = query.value(0).toLongLong();
            const QString nature = query.value(1).toString();
            const qint64 element = query.value(2).toLongLong();
            Link link{position, query.value(3).toString(), query.value(4).toLongLong(), query.value(5).toByteArray(),
                      query.value(6).toString()};
            const QByteArray stored = query.value(7).toByteArray();
            if (!broken
                && (position != expected
                    || Seal::chainValue(m_key, previous, position, nature, element, link.event, link.bound, link.digest,
                                        link.dateUtc)
                        != stored)) {
                // Later links are checked against the stored values: only the
                // first break is reported.
                broken = true;
                altered(position,
                        QStringLiteral("le sceau a été modifié à partir de son maillon n° %1 (%2 %3)")
                            .arg(position)
                            .arg(natureText(nature))
                            .arg(element));
            }
            if (m_signedPositions.contains(position))
                m_signedLinks.insert(position, stored);
            else if (position > m_newestSigned && !m_signedPositions.isEmpty())
                m_afterSigned.append({position,
                                      QStringLiteral("le maillon n° %1 (%2 %3), écrit le %4")
                                          .arg(position)
                                          .arg(natureText(nature))
                                          .arg(element)
                                          .arg(shownDate(link.dateUtc))});
            if (!m_wanted.isEmpty() && !m_report.fingerprintFound && stored.toHex().startsWith(m_wanted.toLatin1())) {
                m_report.fingerprintFound = true;
                m_report.fingerprintUtc = utcTime(link.dateUtc);
            }
            if (nature == QLatin1String("fiche")) {
                registerChain = stored;
                registerDate = link.dateUtc;
                const bool anotherEntry = link.event != Seal::modification;
                keep(m_entryLinks, element, std::move(link), anotherEntry);
            } else if (nature == QLatin1String("historique")) {
                registerChain = stored;
                registerDate = link.dateUtc;
                // A row the program rewrote (anonymised) is the same row.
                const bool anotherRow = link.event != Seal::modification;
                keep(m_historyLinks, element, std::move(link), anotherRow);
            } else {
                // A row of the first form whose personal values were erased
                // is sealed again: the same row.
                const bool anotherRow = link.event != Seal::modification;
                keep(m_journalLinks, element, std::move(link), anotherRow);
            }
            previous = stored;
            expected = position + 1;
            m_last = position;
            ++m_report.links;
        }
        if (!ended(query))
            return false;
        query.finish();
        if (!registerChain.isEmpty()) {
            m_report.fingerprint.hex = QString::fromLatin1(registerChain.toHex().left(16));
            m_report.fingerprint.utc = utcTime(registerDate);
        }
        return checkHead(previous);
    }

    struct AccountKey
    {
        qint64 accountId = 0;
        QString pseudo;
        QByteArray publicKey;
        QByteArray certificate;
    };

    struct SignedAct
    {
        qint64 id = 0;
        QString chain;
        qint64 position = 0;
        QByteArray head;
        qint64 keyId = 0;
        QString dateUtc;
        QByteArray signature;
    };

    // The register's public key, the accounts' keys and the signed acts:
    // public values only.
    bool readSignatures()
    {
        if (!has("cle_registre") || !has("cles_comptes") || !has("actes_signes"))
            return true;
        QSqlQuery query(m_db);
        if (!select(query, QStringLiteral("SELECT cle_publique FROM cle_registre WHERE id = 1")))
            return false;
        if (query.next())
            m_registerKey = query.value(0).toByteArray();
        if (!ended(query))
            return false;
        QSqlQuery keys(m_db);
        if (!select(keys, QStringLiteral("SELECT id, acces_id, pseudo, cle_publique, certificat FROM cles_comptes")))
            return false;
        while (keys.next())
            m_keys.insert(keys.value(0).toLongLong(),
                          {keys.value(1).toLongLong(), keys.value(2).toString(), keys.value(3).toByteArray(),
                           keys.value(4).toByteArray()});
        if (!ended(keys))
            return false;
        QSqlQuery acts(m_db);
        if (!select(acts,
                    QStringLiteral("SELECT id, chaine, position, maillon, cle_id, date_utc, signature FROM actes_signes"
                                   " ORDER BY id")))
            return false;
        while (acts.next()) {
            m_acts.append({acts.value(0).toLongLong(), acts.value(1).toString(), acts.value(2).toLongLong(),
                           acts.value(3).toByteArray(), acts.value(4).toLongLong(), acts.value(5).toString(),
                           acts.value(6).toByteArray()});
            m_signedPositions.insert(m_acts.last().position);
            m_newestSigned = std::max(m_newestSigned, m_acts.last().position);
        }
        return ended(acts);
    }

    // Each key certified by the register's key; each act's signature true,
    // over the link the chain, computed again, holds at its position. A chain
    // recomputed with the installation key alone no longer carries the heads
    // the accounts signed.
    void checkSignatures()
    {
        for (auto it = m_keys.cbegin(); it != m_keys.cend(); ++it) {
            const AccountKey& key = it.value();
            if (key.certificate.isEmpty()) {
                ++m_report.uncertifiedKeys;
                continue;
            }
            if (!Signing::verify(Signing::certificateMessage(it.key(), key.accountId, key.pseudo, key.publicKey),
                                 key.certificate, m_registerKey))
                altered(0,
                        QStringLiteral("la clé de signature n° %1 du compte « %2 » n'est pas certifiée par la clé"
                                       " du registre")
                            .arg(it.key())
                            .arg(key.pseudo));
        }
        for (const SignedAct& act : qAsConst(m_acts)) {
            const auto key = m_keys.constFind(act.keyId);
            const QString who = key == m_keys.cend() ? QStringLiteral("clé n° %1").arg(act.keyId)
                                                     : QStringLiteral("compte « %1 »").arg(key.value().pseudo);
            const QString name
                = QStringLiteral("l'acte signé n° %1 (%2, %3)").arg(act.id).arg(who, shownDate(act.dateUtc));
            if (key == m_keys.cend()
                || !Signing::verify(Signing::actMessage(act.chain, act.position, act.head, act.keyId, act.dateUtc),
                                    act.signature, key.value().publicKey)) {
                altered(act.position, name + QStringLiteral(" porte une signature fausse"));
                continue;
            }
            const auto link = m_signedLinks.constFind(act.position);
            if (link == m_signedLinks.cend()) {
                altered(act.position,
                        name + QStringLiteral(" signe le maillon n° %1, absent du sceau").arg(act.position));
                continue;
            }
            if (link.value() != act.head) {
                altered(act.position,
                        QStringLiteral("le sceau a été recalculé : le maillon n° %1 n'est plus celui"
                                       " que %2 a signé")
                            .arg(act.position)
                            .arg(name));
                continue;
            }
            ++m_report.signedActs;
            m_report.lastSignedLink = std::max(m_report.lastSignedLink, act.position);
        }
        if (!m_registerKey.isEmpty()) {
            m_report.unsignedLinks = m_last - m_report.lastSignedLink;
            for (const Finding& link : qAsConst(m_afterSigned)) {
                if (link.order > m_report.lastSignedLink)
                    m_report.unsignedAfterLastAct.append(link);
            }
        }
    }

    // Without links nor head: a seal removed, or none ever made.
    bool noSeal()
    {
        const bool journal = hasJournal();
        const bool mark = hasSealMark();
        if (!m_report.error.isEmpty())
            return false;
        if (journal || mark)
            altered(1, QStringLiteral("le sceau du registre a été supprimé"));
        else
            m_report.sealed = false;
        return true;
    }

    bool checkHead(const QByteArray& last)
    {
        QSqlQuery head(m_db);
        if (!select(head, QStringLiteral("SELECT position, maillon, controle FROM sceau_tete WHERE id = 1")))
            return false;
        if (!head.next()) {
            if (!ended(head))
                return false;
            if (m_report.links == 0)
                return noSeal();
            altered(m_last + 1, QStringLiteral("la tête du sceau a été supprimée"));
            return true;
        }
        const qint64 position = head.value(0).toLongLong();
        const QByteArray chain = head.value(1).toByteArray();
        const QByteArray check = head.value(2).toByteArray();
        if (check != Seal::headCheck(m_key, position, chain) || position != m_last || chain != last)
            altered(m_last + 1,
                    QStringLiteral("la fin du sceau a été retirée ou modifiée (dernier maillon n° %1)").arg(m_last));
        return ended(head);
    }

    bool hasSealMark()
    {
        qint64 mark = 0;
        QSqlError error;
        if (!SqlDialect::readSealMark(m_db, &mark, &error)) {
            failed(error);
            return false;
        }
        return mark == Seal::sealedFileMark;
    }

    bool hasJournal()
    {
        if (!has("journal"))
            return false;
        QSqlQuery query(m_db);
        return select(query, QStringLiteral("SELECT 1 FROM journal LIMIT 1")) && query.next();
    }

    // The commitments that stand for rows' personal values.
    bool readPersonalValues()
    {
        if (!has("valeurs_personnelles"))
            return true;
        QSqlError error;
        if (!PersonalValues::readAll(m_db, &m_personalHistory, &m_personalJournal, &error))
            return failed(error), false;
        return true;
    }

    // The values a row's link covers: all of them, or for a row of the
    // second form its other values and its personal values' commitment.
    // False for an erased row that holds personal values again.
    static bool covered(Seal::Nature nature, const PersonalValues::StoredRows& stored, qint64 id, QStringList* values)
    {
        const auto found = stored.constFind(id);
        if (found == stored.cend())
            return true;
        QStringList form;
        if (!PersonalValues::verifiedForm(nature, *values, found.value(), &form))
            return false;
        *values = form;
        return true;
    }

    static QString natureText(const QString& nature)
    {
        if (nature == QLatin1String("fiche"))
            return QStringLiteral("fiche d'identifiant");
        if (nature == QLatin1String("historique"))
            return QStringLiteral("ligne d'historique n°");
        return QStringLiteral("ligne du journal n°");
    }

    bool readEntries()
    {
        const QStringList& fields = Seal::entryFields();
        QSqlQuery query(m_db);
        if (!select(query,
                    QStringLiteral("SELECT id, brouillon, %1 FROM personnes").arg(fields.join(QLatin1Char(',')))))
            return false;
        while (query.next()) {
            Entry entry{query.value(0).toLongLong(), query.value(1).toInt() == 0, {}};
            entry.values.reserve(fields.size());
            for (int i = 0; i < fields.size(); ++i)
                entry.values << AuditSql::text(query.value(i + 2));
            m_entryIndex.insert(entry.id, m_entries.size());
            m_entries.append(std::move(entry));
        }
        if (!ended(query) || !readMentions())
            return false;
        if (!has("sceau_validations"))
            return true;
        QSqlQuery traces(m_db);
        if (!select(traces, QStringLiteral("SELECT DISTINCT personne_id FROM sceau_validations")))
            return false;
        while (traces.next())
            m_validatedElsewhere.insert(traces.value(0).toLongLong());
        return ended(traces);
    }

    // The mentions kept beside `personnes`, sealed after an entry's columns.
    bool readMentions()
    {
        bool exists = false;
        QSqlError error;
        if (!SqlDialect::tableExists(m_db, QStringLiteral("personne_mentions"), &exists, &error))
            return failed(error), false;
        if (!exists)
            return true;
        const QStringList& fields = Seal::mentionFields();
        QSqlQuery query(m_db);
        if (!select(query,
                    QStringLiteral("SELECT personne_id, %1 FROM personne_mentions").arg(fields.join(QLatin1Char(',')))))
            return false;
        while (query.next()) {
            const auto found = m_entryIndex.constFind(query.value(0).toLongLong());
            if (found == m_entryIndex.cend())
                continue;
            QStringList& values = m_entries[found.value()].values;
            for (int i = 0; i < fields.size(); ++i)
                values << AuditSql::text(query.value(i + 1));
        }
        return ended(query);
    }

    // "la fiche n° 12 de « Boulangerie » (DUPONT Jean, identifiant 40)"
    QString entryName(qint64 id) const
    {
        const auto found = m_entryIndex.constFind(id);
        if (found == m_entryIndex.cend())
            return QStringLiteral("la fiche d'identifiant %1").arg(id);
        const QStringList& values = m_entries.at(found.value()).values;
        const QString numero = values.at(1);
        const QString societe = m_societes.value(values.at(0).toLongLong(), values.at(0));
        const QString name = QStringList{values.at(Seal::entryFields().indexOf(QStringLiteral("nom"))),
                                         values.at(Seal::entryFields().indexOf(QStringLiteral("prenom")))}
                                 .join(QLatin1Char(' '))
                                 .trimmed();
        QString text = numero.isEmpty() ? QStringLiteral("la fiche d'identifiant %1").arg(id)
                                        : QStringLiteral("la fiche n° %1").arg(numero);
        return text + QStringLiteral(" de « %1 » (%2, identifiant %3)").arg(societe, name).arg(id);
    }

    void checkEntries()
    {
        for (const Entry& entry : qAsConst(m_entries)) {
            const qint64 id = entry.id;
            const auto found = m_entryLinks.constFind(id);
            if (found == m_entryLinks.cend()) {
                if (!entry.registered)
                    continue;
                ++m_report.entries;
                if (m_validatedElsewhere.contains(id))
                    unsealed(unlinked + id, entryName(id) + QStringLiteral(" a été validée par un autre programme"),
                             id);
                else
                    altered(unlinked + id,
                            entryName(id) + QStringLiteral(" a été ajoutée au registre hors du programme"));
                continue;
            }
            const Links& links = found.value();
            if (links.wasReplaced)
                altered(links.replaced.position,
                        QStringLiteral("la fiche d'identifiant %1 scellée le %2 a été supprimée, puis son identifiant"
                                       " donné à une autre fiche")
                            .arg(id)
                            .arg(shownDate(links.replaced.dateUtc)));
            if (!entry.registered) {
                altered(links.last.position,
                        entryName(id) + QStringLiteral(" a été retirée du registre (remise en attente)"));
                continue;
            }
            ++m_report.entries;
            checkEntry(id, entry.values, links.last);
        }
    }

    // The entry as sealed, or as sealed and then changed by another program
    // that wrote a history row for each change.
    void checkEntry(qint64 id, const QStringList& values, const Link& link)
    {
        const bool same = Seal::digest(m_key, Seal::Nature::Fiche, values) == link.digest;
        QVector<HistoryRow> later;
        for (const HistoryRow& row : m_unsealedHistory.value(id)) {
            if (row.id > link.bound)
                later.append(row);
        }
        if (later.isEmpty()) {
            if (!same)
                altered(link.position, entryName(id) + QStringLiteral(" a été modifiée hors du programme"));
            return;
        }
        QStringList before = values;
        QSet<QString> undone;
        bool known = true;
        for (const HistoryRow& row : qAsConst(later)) {
            const int column = Seal::entryFields().indexOf(row.field);
            known = known && column >= 2; // company and number never change
            if (column < 2 || undone.contains(row.field))
                continue;
            undone.insert(row.field);
            before[column] = row.value == emptyMarker ? QString() : row.value;
        }
        for (const HistoryRow& row : qAsConst(later))
            m_explained.insert(row.id);
        if (known && Seal::digest(m_key, Seal::Nature::Fiche, before) == link.digest) {
            unsealed(link.position,
                     entryName(id) + QStringLiteral(" a été modifiée par un autre programme, avec son historique"), id,
                     true);
        } else if (same) {
            altered(unlinked + later.first().id,
                    QStringLiteral("la ligne d'historique n° %1 (champ « %2 ») de %3 a été ajoutée hors du programme")
                        .arg(later.first().id)
                        .arg(later.first().field, entryName(id)));
        } else {
            altered(link.position, entryName(id) + QStringLiteral(" a été modifiée hors du programme"));
        }
    }

    bool readHistory()
    {
        QSqlQuery query(m_db);
        if (!select(query,
                    QStringLiteral("SELECT id, personne_id, field_name, field_value, date FROM personnes_updates"
                                   " ORDER BY id ASC")))
            return false;
        QStringList values;
        while (query.next()) {
            const qint64 id = query.value(0).toLongLong();
            values.clear();
            for (int i = 1; i <= 4; ++i)
                values << AuditSql::text(query.value(i));
            ++m_report.historyRows;
            m_historySeen.insert(id);
            const qint64 personne = values.at(0).toLongLong();
            const auto found = m_historyLinks.constFind(id);
            if (found == m_historyLinks.cend()) {
                m_unsealedHistory[personne].append({id, personne, values.at(1), values.at(2)});
                continue;
            }
            const Links& links = found.value();
            if (links.wasReplaced)
                altered(links.replaced.position,
                        QStringLiteral("la ligne d'historique n° %1 scellée le %2 a été supprimée, puis son numéro"
                                       " donné à une autre ligne")
                            .arg(id)
                            .arg(shownDate(links.replaced.dateUtc)));
            const QString field = values.at(1);
            if (!covered(Seal::Nature::Historique, m_personalHistory, id, &values)
                || Seal::digest(m_key, Seal::Nature::Historique, values) != links.last.digest)
                altered(links.last.position,
                        QStringLiteral("la ligne d'historique n° %1 (champ « %2 ») de %3 a"
                                       " été modifiée")
                            .arg(id)
                            .arg(field, entryName(personne)));
        }
        return ended(query);
    }

    // History rows without a link: written by another program before the
    // entry's last sealed change, or for an entry not sealed itself.
    void classifyHistory()
    {
        for (auto it = m_unsealedHistory.cbegin(); it != m_unsealedHistory.cend(); ++it) {
            for (const HistoryRow& row : it.value()) {
                if (m_explained.contains(row.id))
                    continue;
                if (!m_entryIndex.contains(row.personneId)) {
                    altered(2 * unlinked + row.id,
                            QStringLiteral("la ligne d'historique n° %1 (fiche d'identifiant %2 absente) a été ajoutée"
                                           " hors du programme")
                                .arg(row.id)
                                .arg(row.personneId));
                    continue;
                }
                unsealed(2 * unlinked + row.id,
                         QStringLiteral("la ligne d'historique n° %1 (champ « %2 ») de %3 a"
                                        " été écrite par un autre programme")
                             .arg(row.id)
                             .arg(row.field, entryName(row.personneId)));
            }
        }
    }

    bool readJournal()
    {
        if (!has("journal"))
            return true;
        const QStringList& fields = Seal::journalFields();
        QSqlQuery query(m_db);
        if (!select(query,
                    QStringLiteral("SELECT id, %1 FROM journal ORDER BY id ASC").arg(fields.join(QLatin1Char(',')))))
            return false;
        QStringList values;
        while (query.next()) {
            const qint64 id = query.value(0).toLongLong();
            values.clear();
            for (int i = 0; i < fields.size(); ++i)
                values << AuditSql::text(query.value(i + 1));
            ++m_report.journalRows;
            m_journalSeen.insert(id);
            const auto name = [&] {
                return QStringLiteral("la ligne du journal n° %1 (%2, %3)")
                    .arg(id)
                    .arg(shownDate(values.at(0)), values.at(4));
            };
            const auto found = m_journalLinks.constFind(id);
            if (found == m_journalLinks.cend()) {
                altered(3 * unlinked + id, name() + QStringLiteral(" a été ajoutée hors du programme"));
                continue;
            }
            if (found.value().wasReplaced)
                altered(found.value().replaced.position,
                        QStringLiteral("la ligne du journal n° %1 a été supprimée, puis son numéro donné à une autre")
                            .arg(id));
            const QString shown = name();
            if (!covered(Seal::Nature::Journal, m_personalJournal, id, &values)
                || Seal::digest(m_key, Seal::Nature::Journal, values) != found.value().last.digest)
                altered(found.value().last.position, shown + QStringLiteral(" a été modifiée"));
        }
        return ended(query);
    }

    void reportLinksWithoutElement()
    {
        for (auto it = m_entryLinks.cbegin(); it != m_entryLinks.cend(); ++it) {
            if (!m_entryIndex.contains(it.key()))
                altered(it.value().last.position,
                        QStringLiteral("la fiche d'identifiant %1, scellée le %2, a été supprimée du registre")
                            .arg(it.key())
                            .arg(shownDate(it.value().last.dateUtc)));
        }
        for (auto it = m_historyLinks.cbegin(); it != m_historyLinks.cend(); ++it) {
            if (!m_historySeen.contains(it.key()))
                altered(it.value().last.position,
                        QStringLiteral("la ligne d'historique n° %1 de %2, scellée le %3, a été supprimée")
                            .arg(it.key())
                            .arg(entryName(it.value().last.bound), shownDate(it.value().last.dateUtc)));
        }
        for (auto it = m_journalLinks.cbegin(); it != m_journalLinks.cend(); ++it) {
            if (!m_journalSeen.contains(it.key()))
                altered(it.value().last.position,
                        QStringLiteral("la ligne du journal n° %1, scellée le %2, a été supprimée")
                            .arg(it.key())
                            .arg(shownDate(it.value().last.dateUtc)));
        }
    }

    QSqlDatabase m_db;
    QByteArray m_key;
    QString m_wanted;
    bool m_ownSnapshot = true;
    QSet<QString> m_tables;
    QByteArray m_registerKey;
    QHash<qint64, AccountKey> m_keys;
    QVector<SignedAct> m_acts;
    QSet<qint64> m_signedPositions;
    QHash<qint64, QByteArray> m_signedLinks;
    qint64 m_newestSigned = 0;
    QList<Finding> m_afterSigned; // links after the newest signed position
    Report m_report;
    qint64 m_last = 0;
    QHash<qint64, QString> m_societes;
    QHash<qint64, Links> m_entryLinks;
    QHash<qint64, Links> m_historyLinks;
    QHash<qint64, Links> m_journalLinks;
    PersonalValues::StoredRows m_personalHistory;
    PersonalValues::StoredRows m_personalJournal;
    QVector<Entry> m_entries;
    QHash<qint64, int> m_entryIndex;
    QHash<qint64, QVector<HistoryRow>> m_unsealedHistory;
    QSet<qint64> m_historySeen;
    QSet<qint64> m_journalSeen;
    QSet<qint64> m_explained;
    QSet<qint64> m_validatedElsewhere;
};

} // namespace

QString Report::firstProblem() const
{
    if (!complete)
        return QStringLiteral("vérification impossible : ") + error;
    return altered.isEmpty() ? QString() : altered.first().text;
}

Report verify(const QSqlDatabase& db, const QByteArray& key, const QString& fingerprint, Snapshot snapshot)
{
    return Verifier(db, key, fingerprint, snapshot).run();
}

Report verifyCopy(const QString& source, const QString& installationKey, const QString& connectionName)
{
    Report report;
    {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(source, connectionName);
        // A program writing its change in the file is waited for a moment,
        // not longer.
        if (SqlDialect::engine(db) == SqlDialect::Engine::File)
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
        if (db.open())
            report = verify(db, Seal::deriveKey(installationKey));
        else
            report.error = db.lastError().text();
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    return report;
}

} // namespace SealCheck
