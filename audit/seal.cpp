#include "seal.h"

#include "accountkeys.h"
#include "auditsql.h"
#include "journal.h"
#include "personalvalues.h"
#include "signing.h"
#include "sqldialect.h"

#include <QSqlQuery>
#include <QtEndian>

#include <sodium.h>

namespace Seal {

const QString validation = QStringLiteral("validation");
const QString modification = QStringLiteral("modification");
const QString scellement = QStringLiteral("scellement");
const QString ajout = QStringLiteral("ajout");

namespace {

constexpr size_t hashBytes = crypto_generichash_BYTES; // 32
// The seal's own key derivation context: no other key of the program is
// derived with it.
constexpr char kdfContext[crypto_kdf_CONTEXTBYTES + 1] = "LdgSceau";
constexpr quint64 sealSubkey = 1;

QByteArray& sealKey()
{
    static QByteArray key;
    return key;
}

bool& sealingOn()
{
    static bool on = true;
    return on;
}

class Hash
{
public:
    explicit Hash(const QByteArray& key)
    {
        crypto_generichash_init(&m_state, reinterpret_cast<const unsigned char*>(key.constData()), size_t(key.size()),
                                hashBytes);
    }
    Hash& bytes(const QByteArray& data)
    {
        crypto_generichash_update(&m_state, reinterpret_cast<const unsigned char*>(data.constData()),
                                  static_cast<unsigned long long>(data.size()));
        return *this;
    }
    Hash& number(qint64 value)
    {
        uchar big[8];
        qToBigEndian(quint64(value), big);
        crypto_generichash_update(&m_state, big, sizeof big);
        return *this;
    }
    // Length first: no two lists of texts hash alike.
    Hash& text(const QString& value)
    {
        const QByteArray utf8 = value.toUtf8();
        number(utf8.size());
        return bytes(utf8);
    }
    QByteArray result()
    {
        QByteArray out(int(hashBytes), '\0');
        crypto_generichash_final(&m_state, reinterpret_cast<unsigned char*>(out.data()), hashBytes);
        return out;
    }

private:
    crypto_generichash_state m_state;
};

QString nowUtc()
{
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString damagedSeal()
{
    return QStringLiteral(
        "Le sceau du registre a été modifié hors du programme : aucune modification ne peut plus y"
        " être enregistrée. Vérifiez le registre (ledgora-admin verify) et restaurez une sauvegarde.");
}

} // namespace

// A file whose seal is gone must not get a new one as if it had never had any.
bool wasSealed(bool* sealed)
{
    QVariant links;
    QVariant rows;
    qint64 marker = 0;
    if (!AuditSql::scalar(QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM sceau LIMIT 1) AS lien"), {}, &links)
        || !AuditSql::scalar(QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM journal LIMIT 1) AS ligne"), {}, &rows)
        || !SqlDialect::readSealMark(QSqlDatabase::database(), &marker, &AuditSql::lastFailure()))
        return false;
    *sealed = links.toInt() > 0 || rows.toInt() > 0 || marker == sealedFileMark;
    return true;
}

bool hasHead(bool* head)
{
    QVariant count;
    if (!AuditSql::scalar(QStringLiteral("SELECT count(*) FROM sceau_tete WHERE id = 1"), {}, &count))
        return false;
    *head = count.toInt() > 0;
    return true;
}

namespace {

QString selectColumns(const QStringList& fields)
{
    return fields.join(QLatin1Char(','));
}

} // namespace

QString natureName(Nature nature)
{
    switch (nature) {
    case Nature::Fiche:
        return QStringLiteral("fiche");
    case Nature::Historique:
        return QStringLiteral("historique");
    case Nature::Journal:
        return QStringLiteral("journal");
    }
    return QString();
}

void setInstallationKey(const QString& installationKey)
{
    sealKey() = deriveKey(installationKey);
}

QByteArray deriveKey(const QString& installationKey)
{
    if (installationKey.isEmpty() || sodium_init() < 0)
        return QByteArray();
    const QByteArray text = installationKey.toUtf8();
    unsigned char master[crypto_kdf_KEYBYTES];
    crypto_generichash(master, sizeof master, reinterpret_cast<const unsigned char*>(text.constData()),
                       static_cast<unsigned long long>(text.size()), nullptr, 0);
    QByteArray derived(int(crypto_generichash_KEYBYTES), '\0');
    crypto_kdf_derive_from_key(reinterpret_cast<unsigned char*>(derived.data()), size_t(derived.size()), sealSubkey,
                               kdfContext, master);
    sodium_memzero(master, sizeof master);
    return derived;
}

QByteArray key()
{
    return sealKey();
}

const QStringList& entryFields()
{
    static const QStringList fields{
        QStringLiteral("societe_id"),
        QStringLiteral("num_ordre"),
        QStringLiteral("type_contrat"),
        QStringLiteral("poste"),
        QStringLiteral("service"),
        QStringLiteral("temps_partiel"),
        QStringLiteral("cadre"),
        QStringLiteral("date_entree"),
        QStringLiteral("date_sortie"),
        QStringLiteral("nom"),
        QStringLiteral("prenom"),
        QStringLiteral("nom_naissance"),
        QStringLiteral("date_naissance"),
        QStringLiteral("sexe"),
        QStringLiteral("nationalite"),
        QStringLiteral("numero_ss"),
        QStringLiteral("autorisation_debut"),
        QStringLiteral("autorisation_fin"),
        QStringLiteral("etr_type_doc"),
        QStringLiteral("etr_num_doc"),
        QStringLiteral("etr_date_debut"),
        QStringLiteral("etr_date_fin"),
        QStringLiteral("ge_societe_id"),
        QStringLiteral("ge_societe_text"),
        QStringLiteral("interim_societe_id"),
        QStringLiteral("interim_societe_text"),
        QStringLiteral("stage_ecole_id"),
        QStringLiteral("stage_ecole_text"),
        QStringLiteral("stage_date_conv"),
        QStringLiteral("stage_num_conv"),
        QStringLiteral("stage_nom_tuteur"),
        QStringLiteral("stage_fonction_tuteur"),
        QStringLiteral("stage_mission"),
        QStringLiteral("stage_remuneration"),
        QStringLiteral("lieu"),
    };
    return fields;
}

const QStringList& mentionFields()
{
    static const QStringList fields{QStringLiteral("qualification"), QStringLiteral("stage_date_debut"),
                                    QStringLiteral("date_fin_prevue")};
    return fields;
}

namespace {

// Appends the entry's row of mentions, when it has one.
bool appendMentions(qint64 id, QStringList* values)
{
    bool exists = false;
    QSqlError error;
    if (!SqlDialect::tableExists(QSqlDatabase::database(), QStringLiteral("personne_mentions"), &exists, &error))
        return AuditSql::fail(error.text());
    if (!exists)
        return true;
    QSqlQuery* query = AuditSql::prepared(
        QStringLiteral("SELECT %1 FROM personne_mentions WHERE personne_id = ?").arg(selectColumns(mentionFields())));
    if (!AuditSql::execPrepared(query, {id}))
        return false;
    if (query->next()) {
        for (int i = 0; i < mentionFields().size(); ++i)
            values->append(AuditSql::text(query->value(i)));
    }
    query->finish();
    return true;
}

} // namespace

const QStringList& historyFields()
{
    static const QStringList fields{QStringLiteral("personne_id"), QStringLiteral("field_name"),
                                    QStringLiteral("field_value"), QStringLiteral("date")};
    return fields;
}

const QStringList& journalFields()
{
    static const QStringList fields{
        QStringLiteral("date_utc"),     QStringLiteral("date_locale"), QStringLiteral("compte"),
        QStringLiteral("poste"),        QStringLiteral("acte"),        QStringLiteral("societe_id"),
        QStringLiteral("personne_id"),  QStringLiteral("champ"),       QStringLiteral("valeur_avant"),
        QStringLiteral("valeur_apres"), QStringLiteral("detail")};
    return fields;
}

QByteArray digest(const QByteArray& key, Nature nature, const QStringList& values)
{
    Hash hash(key);
    hash.text(natureName(nature));
    for (const QString& value : values)
        hash.text(value);
    return hash.result();
}

QByteArray chainValue(const QByteArray& key, const QByteArray& previous, qint64 position, const QString& nature,
                      qint64 elementId, const QString& event, qint64 bound, const QByteArray& digest,
                      const QString& dateUtc)
{
    return Hash(key)
        .bytes(previous)
        .number(position)
        .text(nature)
        .number(elementId)
        .text(event)
        .number(bound)
        .bytes(digest)
        .text(dateUtc)
        .result();
}

QByteArray origin(const QByteArray& key)
{
    return Hash(key).text(QStringLiteral("origine du sceau Ledgora")).result();
}

QByteArray headCheck(const QByteArray& key, qint64 position, const QByteArray& chain)
{
    return Hash(key).text(QStringLiteral("tête")).number(position).bytes(chain).result();
}

bool newestHistoryRow(qint64* id)
{
    QVariant value;
    if (!AuditSql::scalar(QStringLiteral("SELECT max(id) FROM personnes_updates"), {}, &value))
        return false;
    *id = value.toLongLong();
    return true;
}

bool readEntry(qint64 id, QStringList* values, qint64* newestHistory)
{
    static const QString sql
        = QStringLiteral("SELECT (SELECT max(id) FROM personnes_updates),%1 FROM personnes WHERE id = ?")
              .arg(selectColumns(entryFields()));
    QSqlQuery* query = AuditSql::prepared(sql);
    if (!AuditSql::execPrepared(query, {id}))
        return false;
    if (!query->next()) {
        query->finish();
        return AuditSql::fail(QStringLiteral("Fiche %1 introuvable pour le sceau.").arg(id));
    }
    values->clear();
    for (int i = 1; i <= entryFields().size(); ++i)
        values->append(AuditSql::text(query->value(i)));
    if (newestHistory)
        *newestHistory = query->value(0).toLongLong();
    query->finish();
    return appendMentions(id, values);
}

bool readRow(Nature nature, qint64 id, QStringList* values)
{
    if (nature == Nature::Fiche)
        return readEntry(id, values);
    const bool history = nature == Nature::Historique;
    const QStringList& fields = history ? historyFields() : journalFields();
    QSqlQuery query;
    query.setForwardOnly(true);
    if (!AuditSql::exec(
            query,
            QStringLiteral("SELECT %1 FROM %2 WHERE id = ?")
                .arg(selectColumns(fields), history ? QStringLiteral("personnes_updates") : QStringLiteral("journal")),
            {id}))
        return false;
    if (!query.next())
        return AuditSql::fail(QStringLiteral("Ligne %1 introuvable pour le sceau.").arg(id));
    values->clear();
    for (int i = 0; i < fields.size(); ++i)
        values->append(AuditSql::text(query.value(i)));
    query.finish();
    return true;
}

namespace {

// Whether a register holds rows a seal should cover: registered entries or
// history rows.
bool holdsRows(bool* rows)
{
    QVariant count;
    if (!AuditSql::scalar(QStringLiteral("SELECT (SELECT count(*) FROM (SELECT 1 FROM personnes WHERE brouillon = 0"
                                         " LIMIT 1) AS fiche) + (SELECT count(*) FROM (SELECT 1 FROM"
                                         " personnes_updates LIMIT 1) AS ligne)"),
                          {}, &count))
        return false;
    *rows = count.toInt() > 0;
    return true;
}

} // namespace

Writer::Writer(bool sealsWholeRegister)
    : m_key(key())
{
    if (!sealing()) {
        m_off = true;
        m_ready = true;
        return;
    }
    if (m_key.isEmpty()) {
        AuditSql::fail(QStringLiteral("Clé du sceau absente : aucun registre n'est ouvert."));
        return;
    }
    QSqlQuery* head = AuditSql::prepared(QStringLiteral("SELECT position, maillon, controle, (SELECT max(id) FROM"
                                                        " sceau) FROM sceau_tete WHERE id = 1"));
    if (!AuditSql::execPrepared(head, {}))
        return;
    if (head->next()) {
        m_position = head->value(0).toLongLong();
        m_chain = head->value(1).toByteArray();
        const QByteArray check = head->value(2).toByteArray();
        const qint64 last = head->value(3).toLongLong();
        head->finish();
        // A head that does not close the chain was written outside the program.
        if (check != headCheck(m_key, m_position, m_chain) || last != m_position) {
            AuditSql::fail(damagedSeal());
            return;
        }
    } else {
        head->finish();
        bool sealed = false;
        if (!wasSealed(&sealed))
            return;
        if (sealed) {
            AuditSql::fail(damagedSeal());
            return;
        }
        bool rows = false;
        if (!sealsWholeRegister && (!holdsRows(&rows) || rows)) {
            if (rows)
                AuditSql::fail(QStringLiteral(
                    "Ce registre, tenu par une version antérieure du programme, n'est pas encore scellé : aucune"
                    " modification n'y est enregistrée avant qu'un administrateur le scelle (ledgora-admin seal"
                    " FICHIER --account NOM, ou en l'ouvrant dans le programme)."));
            return;
        }
        m_position = 0;
        m_chain = origin(m_key);
    }
    m_ready = true;
}

bool Writer::add(Nature nature, qint64 id, const QString& event, qint64 bound, const QStringList& values)
{
    if (!m_ready)
        return false;
    if (m_off)
        return true;
    const QByteArray contents = digest(m_key, nature, values);
    const QString date = nowUtc();
    const qint64 position = m_position + 1;
    const QString name = natureName(nature);
    const QByteArray chain = chainValue(m_key, m_chain, position, name, id, event, bound, contents, date);
    if (!AuditSql::execPrepared(
            AuditSql::prepared(QStringLiteral("INSERT INTO sceau (id, nature, element_id, evenement, borne,"
                                              " empreinte, date_utc, maillon) VALUES (?,?,?,?,?,?,?,?)")),
            {position, name, id, event, bound, contents, date, chain}))
        return false;
    m_position = position;
    m_chain = chain;
    ++m_added;
    return true;
}

bool Writer::addEntry(qint64 personneId, const QString& event)
{
    QStringList values;
    qint64 bound = 0;
    if (m_off)
        return true;
    return m_ready && readEntry(personneId, &values, &bound) && add(Nature::Fiche, personneId, event, bound, values);
}

bool Writer::addHistoryRow(qint64 id, const QString& event)
{
    QStringList values;
    if (m_off)
        return true;
    if (!m_ready || !readRow(Nature::Historique, id, &values))
        return false;
    // A new row's personal value is covered through its commitment; a row
    // rewritten in place keeps the form it was sealed in.
    const qint64 personne = values.first().toLongLong();
    return (event != ajout || PersonalValues::protect(Nature::Historique, id, &values))
        && add(Nature::Historique, id, event, personne, values);
}

bool Writer::finish()
{
    if (!m_ready)
        return false;
    if (m_off || m_added == 0)
        return true;
    // The account that acted signs the head its act produced.
    return AuditSql::execPrepared(
               AuditSql::prepared(SqlDialect::upsert(QStringLiteral("sceau_tete"),
                                                     {QStringLiteral("id"), QStringLiteral("position"),
                                                      QStringLiteral("maillon"), QStringLiteral("controle")},
                                                     {QStringLiteral("id")})),
               {1, m_position, m_chain, headCheck(m_key, m_position, m_chain)})
        && AccountKeys::signHead(Journal::currentAccount(), Signing::registerChain, m_position, m_chain);
}

bool sealEntry(qint64 personneId, const QString& event)
{
    Writer writer;
    return writer.addEntry(personneId, event) && writer.finish();
}

bool sealHistoryRow(qint64 id, const QString& event)
{
    Writer writer;
    return writer.addHistoryRow(id, event) && writer.finish();
}

QString Fingerprint::footerText() const
{
    if (hex.isEmpty())
        return QString();
    return QStringLiteral("Sceau %1 du %2").arg(hex, utc.toLocalTime().toString(QStringLiteral("dd/MM/yyyy hh:mm")));
}

Fingerprint currentFingerprint()
{
    QSqlQuery query;
    query.setForwardOnly(true);
    Fingerprint fingerprint;
    if (!AuditSql::exec(query,
                        QStringLiteral("SELECT maillon, date_utc FROM sceau WHERE nature <> 'journal'"
                                       " ORDER BY id DESC LIMIT 1")))
        return fingerprint;
    if (query.next()) {
        fingerprint.hex = QString::fromLatin1(query.value(0).toByteArray().toHex().left(16));
        fingerprint.utc = QDateTime::fromString(query.value(1).toString(), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        fingerprint.utc.setTimeSpec(Qt::UTC);
    }
    query.finish();
    return fingerprint;
}

void setSealing(bool on)
{
    sealingOn() = on;
}

bool sealing()
{
    return sealingOn();
}

} // namespace Seal
