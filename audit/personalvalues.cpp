#include "personalvalues.h"

#include "auditsql.h"

#include <QSqlQuery>
#include <QtEndian>

#include <sodium.h>

namespace PersonalValues {

namespace {

constexpr int saltBytes = crypto_generichash_KEYBYTES; // 32
const QString secondForm = QStringLiteral("valeurs personnelles par empreinte");

void hashText(crypto_generichash_state* state, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    uchar length[8];
    qToBigEndian(quint64(utf8.size()), length);
    crypto_generichash_update(state, length, sizeof length);
    crypto_generichash_update(state, reinterpret_cast<const unsigned char*>(utf8.constData()),
                              static_cast<unsigned long long>(utf8.size()));
}

bool storeSalt(const QString& nature, qint64 id, const QVariant& salt, const QByteArray& commitment)
{
    return AuditSql::execPrepared(
        AuditSql::prepared(
            QStringLiteral("INSERT INTO valeurs_personnelles (nature, element_id, sel, empreinte) VALUES (?,?,?,?)")),
        {nature, id, salt, commitment});
}

// What a row was given when it was written, when it has an entry already:
// its salt (empty once erased) and its commitment.
bool storedValues(const QString& nature, qint64 id, Stored* stored, bool* found)
{
    QSqlQuery query;
    if (!AuditSql::exec(
            query,
            QStringLiteral("SELECT sel, empreinte FROM valeurs_personnelles WHERE nature = ? AND element_id = ?"),
            {nature, id}))
        return false;
    *found = query.next();
    if (*found)
        *stored = {query.value(0).toByteArray(), query.value(1).toByteArray()};
    return true;
}

bool updateCommitment(const QString& nature, qint64 id, const QByteArray& commitment)
{
    QSqlQuery query;
    return AuditSql::exec(
        query, QStringLiteral("UPDATE valeurs_personnelles SET empreinte = ? WHERE nature = ? AND element_id = ?"),
        {commitment, nature, id});
}

// Forgets a row's salt; `found` false when the row has no stored values.
bool forgetSalt(Seal::Nature nature, qint64 id, bool* found)
{
    QSqlQuery query;
    if (!AuditSql::exec(
            query, QStringLiteral("UPDATE valeurs_personnelles SET sel = NULL WHERE nature = ? AND element_id = ?"),
            {Seal::natureName(nature), id}))
        return false;
    *found = query.numRowsAffected() > 0;
    return true;
}

} // namespace

const QVector<int>& personalColumns(Seal::Nature nature)
{
    // history: personne_id, field_name, field_value, date
    static const QVector<int> history{2};
    // journal: ..., champ, valeur_avant, valeur_apres, detail
    static const QVector<int> journal{8, 9, 10};
    static const QVector<int> none;
    switch (nature) {
    case Seal::Nature::Historique:
        return history;
    case Seal::Nature::Journal:
        return journal;
    case Seal::Nature::Fiche:
        break;
    }
    return none;
}

QByteArray commitment(const QByteArray& salt, Seal::Nature nature, const QStringList& values)
{
    crypto_generichash_state state;
    crypto_generichash_init(&state, reinterpret_cast<const unsigned char*>(salt.constData()), size_t(salt.size()),
                            crypto_generichash_BYTES);
    hashText(&state, Seal::natureName(nature));
    for (const int column : personalColumns(nature))
        hashText(&state, values.value(column));
    QByteArray out(int(crypto_generichash_BYTES), '\0');
    crypto_generichash_final(&state, reinterpret_cast<unsigned char*>(out.data()), crypto_generichash_BYTES);
    return out;
}

QStringList coveredForm(Seal::Nature nature, const QStringList& values, const QByteArray& commitment)
{
    // Fewer values than the first form holds: no list of the first form is
    // read the same once each value is hashed with its length.
    QStringList covered;
    const QVector<int>& personal = personalColumns(nature);
    for (int i = 0; i < values.size(); ++i) {
        if (!personal.contains(i))
            covered << values.at(i);
    }
    covered << secondForm << QString::fromLatin1(commitment.toHex());
    return covered;
}

bool protect(Seal::Nature nature, qint64 id, QStringList* values)
{
    if (sodium_init() < 0)
        return AuditSql::fail(QStringLiteral("La bibliothèque de chiffrement est indisponible."));
    // A row sealed again (an older register sealed as it stands, a restored
    // copy) keeps what it was given when it was written; once erased, its
    // commitment stands for the values.
    Stored stored;
    bool found = false;
    const QString natureName = Seal::natureName(nature);
    if (!storedValues(natureName, id, &stored, &found))
        return false;
    if (found && stored.salt.isEmpty()) {
        *values = coveredForm(nature, *values, stored.commitment);
        return true;
    }
    QByteArray salt = stored.salt;
    if (!found) {
        salt = QByteArray(saltBytes, '\0');
        randombytes_buf(salt.data(), size_t(salt.size()));
    }
    const QByteArray made = commitment(salt, nature, *values);
    if (!(found ? updateCommitment(natureName, id, made) : storeSalt(natureName, id, salt, made)))
        return false;
    *values = coveredForm(nature, *values, made);
    return true;
}

bool readAll(const QSqlDatabase& db, StoredRows* history, StoredRows* journal, QSqlError* error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT nature, element_id, sel, empreinte FROM valeurs_personnelles"))) {
        *error = query.lastError();
        return false;
    }
    const QString historyName = Seal::natureName(Seal::Nature::Historique);
    while (query.next()) {
        StoredRows* rows = query.value(0).toString() == historyName ? history : journal;
        rows->insert(query.value(1).toLongLong(), {query.value(2).toByteArray(), query.value(3).toByteArray()});
    }
    if (query.lastError().isValid()) {
        *error = query.lastError();
        return false;
    }
    return true;
}

bool verifiedForm(Seal::Nature nature, const QStringList& values, const Stored& stored, QStringList* covered)
{
    if (!stored.salt.isEmpty()) {
        *covered = coveredForm(nature, values, commitment(stored.salt, nature, values));
        return true;
    }
    for (const int column : personalColumns(nature)) {
        if (!values.value(column).isEmpty())
            return false;
    }
    *covered = coveredForm(nature, values, stored.commitment);
    return true;
}

bool eraseHistoryRow(qint64 id, bool* erased)
{
    return forgetSalt(Seal::Nature::Historique, id, erased)
        && (!*erased
            || AuditSql::run(QStringLiteral("UPDATE personnes_updates SET field_value = '' WHERE id = ?"), {id}));
}

bool eraseJournalRows(qint64 personneId, Seal::Writer* writer)
{
    QSqlQuery rows;
    rows.setForwardOnly(true);
    if (!AuditSql::exec(rows, QStringLiteral("SELECT id FROM journal WHERE personne_id = ? ORDER BY id"), {personneId}))
        return false;
    QVector<qint64> ids;
    while (rows.next())
        ids << rows.value(0).toLongLong();
    rows.finish();
    for (const qint64 id : qAsConst(ids)) {
        bool secondFormRow = false;
        if (!forgetSalt(Seal::Nature::Journal, id, &secondFormRow)
            || !AuditSql::run(QStringLiteral("UPDATE journal SET valeur_avant = '', valeur_apres = '', detail = ''"
                                             " WHERE id = ?"),
                              {id}))
            return false;
        if (secondFormRow)
            continue;
        // A row of the first form is covered by its values: sealed again as
        // it now stands.
        QStringList values;
        if (!Seal::readRow(Seal::Nature::Journal, id, &values)
            || !writer->add(Seal::Nature::Journal, id, Seal::modification, 0, values))
            return false;
    }
    return true;
}

} // namespace PersonalValues
