#include "accountkeys.h"

#include "auditsql.h"
#include "roles.h"
#include "signing.h"

#include <QDateTime>
#include <QStringList>
#include <QVector>

#include <sodium.h>

namespace AccountKeys {

namespace {

struct Session
{
    qint64 keyId = 0;
    QString pseudo;
    Signing::KeyPair pair;
    QByteArray registerSecret; // held by an administrator's session, or the creating one
};

Session& session()
{
    static Session held;
    return held;
}

QString nowUtc()
{
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

bool nextId(const QString& table, qint64* id)
{
    QVariant value;
    if (!AuditSql::scalar(QStringLiteral("SELECT coalesce(max(id), 0) + 1 FROM %1").arg(table), {}, &value))
        return false;
    *id = value.toLongLong();
    return true;
}

QVariant certificate(qint64 keyId, qint64 accountId, const QString& pseudo, const QByteArray& publicKey)
{
    const QByteArray& secret = session().registerSecret;
    if (secret.isEmpty())
        return QVariant(QVariant::ByteArray); // waits for an administrator
    return Signing::sign(Signing::certificateMessage(keyId, accountId, pseudo, publicKey), secret);
}

// Stores a new key of the account; its row id in `keyId`.
bool storeKey(qint64 accountId, const QString& pseudo, const Signing::KeyPair& pair, const QString& password,
              qint64* keyId)
{
    const QByteArray envelope = Signing::wrap(pair.secretKey, password);
    if (pair.publicKey.isEmpty() || envelope.isEmpty())
        return AuditSql::fail(QStringLiteral("La clé de signature du compte n'a pas pu être créée : la bibliothèque"
                                             " de chiffrement est indisponible."));
    return nextId(QStringLiteral("cles_comptes"), keyId)
        && AuditSql::run(QStringLiteral("INSERT INTO cles_comptes (id, acces_id, pseudo, cle_publique, certificat,"
                                        " enveloppe, date_utc) VALUES (?,?,?,?,?,?,?)"),
                         {*keyId, accountId, pseudo, pair.publicKey,
                          certificate(*keyId, accountId, pseudo, pair.publicKey), envelope, nowUtc()});
}

// With the register's key in hand: certifies the keys that wait for it and
// seals the register's key to each administrator's newest key lacking it.
bool certifyWaitingKeys()
{
    if (session().registerSecret.isEmpty())
        return true;
    QSqlQuery waiting;
    if (!AuditSql::exec(waiting,
                        QStringLiteral("SELECT id, acces_id, pseudo, cle_publique FROM cles_comptes"
                                       " WHERE certificat IS NULL ORDER BY id")))
        return false;
    QVector<QVariantList> certified;
    while (waiting.next())
        certified.append({certificate(waiting.value(0).toLongLong(), waiting.value(1).toLongLong(),
                                      waiting.value(2).toString(), waiting.value(3).toByteArray()),
                          waiting.value(0)});
    waiting.finish();
    for (const QVariantList& values : qAsConst(certified)) {
        if (!AuditSql::run(QStringLiteral("UPDATE cles_comptes SET certificat = ? WHERE id = ?"), values))
            return false;
    }
    QSqlQuery lacking;
    if (!AuditSql::exec(
            lacking,
            QStringLiteral("SELECT k.id, k.cle_publique, a.id, a.pseudo, a.administrator FROM cles_comptes k"
                           " JOIN acces a ON a.id = k.acces_id"
                           " WHERE k.id = (SELECT max(id) FROM cles_comptes WHERE acces_id = k.acces_id)"
                           " AND NOT EXISTS (SELECT 1 FROM cle_registre_enveloppes e WHERE e.cle_id = k.id)")))
        return false;
    QVector<QVariantList> sealed;
    // key id, public key, account id, pseudo, administrator flag
    while (lacking.next())
        sealed.append({lacking.value(0), lacking.value(1), lacking.value(2), lacking.value(3), lacking.value(4)});
    lacking.finish();
    for (const QVariantList& key : qAsConst(sealed)) {
        Roles::Role role = Roles::Role::Lecture;
        const QMap<QString, QString> account{{QStringLiteral("id"), key.at(2).toString()},
                                             {QStringLiteral("pseudo"), key.at(3).toString()},
                                             {QStringLiteral("administrator"), key.at(4).toString()}};
        if (!Roles::roleOf(account, &role))
            return false;
        if (role != Roles::Role::Administrateur)
            continue;
        const QByteArray envelope = Signing::sealTo(session().registerSecret, key.at(1).toByteArray());
        if (envelope.isEmpty()
            || !AuditSql::run(QStringLiteral("INSERT INTO cle_registre_enveloppes (cle_id, enveloppe) VALUES (?,?)"),
                              {key.at(0), envelope}))
            return false;
    }
    return true;
}

// The register's key for an administrator's session: opened from the
// envelope sealed to its key, or made for a register that has none yet.
bool unlockRegisterKey()
{
    Session& held = session();
    QVariant publicKey;
    if (!AuditSql::scalar(QStringLiteral("SELECT cle_publique FROM cle_registre WHERE id = 1"), {}, &publicKey))
        return false;
    if (publicKey.isNull()) {
        const Signing::KeyPair made = Signing::generate();
        if (made.publicKey.isEmpty()
            || !AuditSql::run(QStringLiteral("INSERT INTO cle_registre (id, cle_publique, date_utc) VALUES (1,?,?)"),
                              {made.publicKey, nowUtc()}))
            return false;
        held.registerSecret = made.secretKey;
        return true;
    }
    QVariant envelope;
    if (!AuditSql::scalar(QStringLiteral("SELECT enveloppe FROM cle_registre_enveloppes WHERE cle_id = ?"),
                          {held.keyId}, &envelope))
        return false;
    // Not sealed to this key yet: another administrator's login will.
    if (envelope.isNull())
        return true;
    QByteArray secret;
    if (!Signing::openSealed(envelope.toByteArray(), held.pair, &secret))
        return AuditSql::fail(QStringLiteral("La clé du registre ne s'ouvre pas avec la clé de ce compte."));
    held.registerSecret = secret;
    return true;
}

} // namespace

bool createRegisterKeys(qint64 accountId, const QString& pseudo, const QString& password)
{
    lock();
    const Signing::KeyPair registerPair = Signing::generate();
    const Signing::KeyPair account = Signing::generate();
    if (registerPair.publicKey.isEmpty() || account.publicKey.isEmpty())
        return AuditSql::fail(QStringLiteral("Les clés de signature n'ont pas pu être créées : la bibliothèque de"
                                             " chiffrement est indisponible."));
    Session& held = session();
    held.registerSecret = registerPair.secretKey;
    qint64 keyId = 0;
    if (!AuditSql::run(QStringLiteral("INSERT INTO cle_registre (id, cle_publique, date_utc) VALUES (1,?,?)"),
                       {registerPair.publicKey, nowUtc()})
        || !storeKey(accountId, pseudo, account, password, &keyId)
        || !AuditSql::run(QStringLiteral("INSERT INTO cle_registre_enveloppes (cle_id, enveloppe) VALUES (?,?)"),
                          {keyId, Signing::sealTo(registerPair.secretKey, account.publicKey)})) {
        lock();
        return false;
    }
    held.keyId = keyId;
    held.pseudo = pseudo;
    held.pair = account;
    return true;
}

bool issue(qint64 accountId, const QString& pseudo, const QString& password)
{
    qint64 keyId = 0;
    return storeKey(accountId, pseudo, Signing::generate(), password, &keyId) && certifyWaitingKeys();
}

void unlock(qint64 accountId, const QString& pseudo, const QString& password, bool administrator)
{
    lock();
    Session& held = session();
    QSqlQuery newest;
    if (!AuditSql::exec(newest,
                        QStringLiteral("SELECT id, cle_publique, enveloppe FROM cles_comptes WHERE acces_id = ?"
                                       " ORDER BY id DESC LIMIT 1"),
                        {accountId})) {
        qWarning("Clés de signature illisibles : les actes de cette session ne seront pas signés");
        return;
    }
    const bool found = newest.next();
    if (found) {
        held.keyId = newest.value(0).toLongLong();
        held.pair.publicKey = newest.value(1).toByteArray();
        const QByteArray envelope = newest.value(2).toByteArray();
        newest.finish();
        if (!Signing::unwrap(envelope, password, &held.pair.secretKey)) {
            qWarning("Clé de signature du compte illisible : les actes de cette session ne seront pas signés");
            lock();
            return;
        }
        held.pseudo = pseudo;
        if (!administrator)
            return;
    }
    newest.finish();
    // Writes: a key for an account of an older register, the register's key
    // for an administrator. A register opened for reading takes none.
    AuditSql::JoinedTransaction transaction;
    if (!transaction.isActive())
        return;
    if (!found) {
        const Signing::KeyPair pair = Signing::generate();
        qint64 keyId = 0;
        if (!storeKey(accountId, pseudo, pair, password, &keyId)) {
            lock();
            return;
        }
        held.keyId = keyId;
        held.pseudo = pseudo;
        held.pair = pair;
    }
    if (administrator && !(unlockRegisterKey() && certifyWaitingKeys())) {
        qWarning("Clé du registre non mise en place : %s", qUtf8Printable(AuditSql::lastFailure().text()));
        Signing::wipe(&held.registerSecret);
    }
    if (!transaction.commit())
        lock();
}

void lock()
{
    Session& held = session();
    Signing::wipe(&held.pair.secretKey);
    Signing::wipe(&held.registerSecret);
    held = Session();
}

bool keepAcross(const std::function<bool()>& restore)
{
    const Session held = session();
    QVariantList row;
    if (held.keyId > 0) {
        QSqlQuery key;
        if (AuditSql::exec(key,
                           QStringLiteral("SELECT id, acces_id, pseudo, cle_publique, certificat, enveloppe, date_utc"
                                          " FROM cles_comptes WHERE id = ?"),
                           {held.keyId})
            && key.next()) {
            for (int i = 0; i < 7; ++i)
                row << key.value(i);
        }
    }
    QVariant registerKey;
    QVariant envelope;
    if (!row.isEmpty()
        && (!AuditSql::scalar(QStringLiteral("SELECT cle_publique FROM cle_registre WHERE id = 1"), {}, &registerKey)
            || !AuditSql::scalar(QStringLiteral("SELECT enveloppe FROM cle_registre_enveloppes WHERE cle_id = ?"),
                                 {held.keyId}, &envelope)))
        row.clear();
    const bool restored = restore();
    lock();
    if (!restored) {
        // Nothing was written, or the copy could not be adopted: the keys
        // stay as they were.
        session() = held;
        return restored;
    }
    if (row.isEmpty())
        return restored;
    // The key is certified by the register's key: it signs only in a copy
    // of the same register, or one older than the register's key.
    QVariant copyKey;
    if (!AuditSql::scalar(QStringLiteral("SELECT cle_publique FROM cle_registre WHERE id = 1"), {}, &copyKey))
        return restored;
    if (copyKey.isNull()) {
        if (!AuditSql::run(QStringLiteral("INSERT INTO cle_registre (id, cle_publique, date_utc) VALUES (1,?,?)"),
                           {registerKey, row.at(6)}))
            return restored;
    } else if (copyKey.toByteArray() != registerKey.toByteArray()) {
        return restored;
    }
    QVariant publicKey;
    if (!AuditSql::scalar(QStringLiteral("SELECT cle_publique FROM cles_comptes WHERE id = ?"), {held.keyId},
                          &publicKey))
        return restored;
    if (publicKey.isNull()) {
        if (!AuditSql::run(QStringLiteral("INSERT INTO cles_comptes (id, acces_id, pseudo, cle_publique, certificat,"
                                          " enveloppe, date_utc) VALUES (?,?,?,?,?,?,?)"),
                           row)
            || (!envelope.isNull()
                && !AuditSql::run(
                    QStringLiteral("INSERT INTO cle_registre_enveloppes (cle_id, enveloppe) VALUES (?,?)"),
                    {held.keyId, envelope})))
            return restored;
    } else if (publicKey.toByteArray() != held.pair.publicKey) {
        return restored;
    }
    session() = held;
    return restored;
}

bool signHead(const QString& pseudo, const QString& chain, qint64 position, const QByteArray& head)
{
    const Session& held = session();
    if (held.keyId == 0 || pseudo.isEmpty() || held.pseudo != pseudo)
        return true;
    const QString date = nowUtc();
    const QByteArray signature
        = Signing::sign(Signing::actMessage(chain, position, head, held.keyId, date), held.pair.secretKey);
    return AuditSql::execPrepared(
        AuditSql::prepared(QStringLiteral("INSERT INTO actes_signes (chaine, position, maillon, cle_id, date_utc,"
                                          " signature) VALUES (?,?,?,?,?,?)")),
        {chain, position, head, held.keyId, date, signature});
}

namespace {

// RFC 4648's base32 alphabet.
const char base32[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
constexpr int recoveryCodeBytes = 20; // 160 bits, 32 characters

QString typedCode(const QString& code)
{
    QString plain;
    for (const QChar c : code) {
        if (!c.isSpace() && c != QLatin1Char('-'))
            plain += c.toUpper();
    }
    return plain;
}

} // namespace

QString newRecoveryCode()
{
    if (sodium_init() < 0)
        return QString();
    unsigned char random[recoveryCodeBytes];
    randombytes_buf(random, sizeof random);
    QString code;
    // Five bits a character, most significant first.
    for (int bit = 0; bit < recoveryCodeBytes * 8; bit += 5) {
        int value = 0;
        for (int i = 0; i < 5; ++i) {
            const int at = bit + i;
            value = (value << 1) | ((random[at / 8] >> (7 - at % 8)) & 1);
        }
        code += QLatin1Char(base32[value]);
    }
    sodium_memzero(random, sizeof random);
    return code;
}

QString groupedRecoveryCode(const QString& code)
{
    const QString plain = typedCode(code);
    QStringList groups;
    for (int i = 0; i < plain.size(); i += 4)
        groups << plain.mid(i, 4);
    return groups.join(QLatin1Char(' '));
}

bool holdsRegisterKey()
{
    return !session().registerSecret.isEmpty();
}

bool storeRecoveryCode(const QString& code)
{
    if (!holdsRegisterKey())
        return AuditSql::fail(QStringLiteral("La clé du registre n'est pas ouverte dans cette session : seul un"
                                             " administrateur dont le compte la détient donne un code de secours."));
    const QByteArray envelope = Signing::wrap(session().registerSecret, typedCode(code));
    if (envelope.isEmpty())
        return AuditSql::fail(QStringLiteral("Le code de secours n'a pas pu être créé : la bibliothèque de"
                                             " chiffrement est indisponible."));
    return AuditSql::run(QStringLiteral("DELETE FROM cle_registre_secours"))
        && AuditSql::run(QStringLiteral("INSERT INTO cle_registre_secours (id, enveloppe, date_utc) VALUES (1,?,?)"),
                         {envelope, nowUtc()});
}

bool hasRecoveryCode(bool* has)
{
    QVariant count;
    if (!AuditSql::scalar(QStringLiteral("SELECT count(*) FROM cle_registre_secours"), {}, &count))
        return false;
    *has = count.toInt() > 0;
    return true;
}

bool recoverWithCode(const QString& code, qint64 accountId, const QString& pseudo, const QString& newPassword)
{
    lock();
    QVariant envelope;
    if (!AuditSql::scalar(QStringLiteral("SELECT enveloppe FROM cle_registre_secours WHERE id = 1"), {}, &envelope))
        return false;
    if (envelope.isNull())
        return AuditSql::fail(QStringLiteral("Ce registre n'a pas de code de secours : imprimez la fiche de secours"
                                             " depuis le compte d'un autre administrateur."));
    QByteArray secret;
    if (!Signing::unwrap(envelope.toByteArray(), typedCode(code), &secret))
        return AuditSql::fail(QStringLiteral("Code de secours refusé : il n'ouvre pas la clé de ce registre (code"
                                             " mal recopié, ou remplacé par une fiche imprimée depuis)."));
    Session& held = session();
    held.registerSecret = secret;
    Signing::wipe(&secret);
    const Signing::KeyPair pair = Signing::generate();
    qint64 keyId = 0;
    if (!storeKey(accountId, pseudo, pair, newPassword, &keyId) || !certifyWaitingKeys()) {
        lock();
        return false;
    }
    held.keyId = keyId;
    held.pseudo = pseudo;
    held.pair = pair;
    return true;
}

} // namespace AccountKeys
