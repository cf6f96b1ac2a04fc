#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// The signing keys of a register's accounts, and the register's own key that
// certifies them (see signing.h for the messages).
//
// Tables: `cle_registre` (the register's public key), `cles_comptes` (one row
// per key an account was given: public key, certificate, secret wrapped under
// the account's password), `cle_registre_enveloppes` (the register's secret
// key sealed to each administrator's key) and `actes_signes` (one signature
// per act: chain, position and value of the head it produced, key, date).
//
// Keys are unlocked at login with the account's password and kept in memory
// until the next login or opening; every act then signs the head it produced.
namespace AccountKeys {

// For a register being created, inside the caller's transaction: the
// register's key pair and the first account's key, certified.
bool createRegisterKeys(qint64 accountId, const QString& pseudo, const QString& password);

// A new key for an account (created, or given a new password by an
// administrator): wrapped under its password, certified by the register's
// key when this session holds it. Inside the caller's transaction.
bool issue(qint64 accountId, const QString& pseudo, const QString& password);

// At login, after the password was verified: unlocks the account's newest key
// (an account that has none, in an older register, is given one). An
// administrator also unlocks the register's key, certifies the keys that wait
// for it and seals the register's key to administrators who lack it. A
// failure only leaves later acts unsigned; the login stands.
void unlock(qint64 accountId, const QString& pseudo, const QString& password, bool administrator);

// Forgets every key held in memory (another register opened).
void lock();

// Runs `restore`, which writes a copy of the register into the open one and
// brings it to this version (forgetting the keys), then holds the keys of
// this session again, so that the restore act is signed by the account that
// made it. A copy older than the account's key, or than the register's key,
// gets their rows (public keys, certificate, wrapped secrets); in another
// register's copy, or one that gave that row's id to another key, the
// session's acts go unsigned. Returns what `restore` returned.
bool keepAcross(const std::function<bool()>& restore);

// Signs the head an act produced with the key of the logged-in account
// `pseudo`, inside the act's transaction; nothing when no key of that account
// is unlocked.
bool signHead(const QString& pseudo, const QString& chain, qint64 position, const QByteArray& head);

// The recovery code: printed on the recovery sheet and shown nowhere else,
// it opens a second envelope of the register's key (`cle_registre_secours`,
// wrapped under an Argon2id key from the code, as a password would be), so
// that an administrator who lost their password can be given a new one.
// Each sheet draws a new code; the former one opens nothing any more.
//
// 160 random bits in base32 (RFC 4648 letters and digits), in eight groups
// of four; spaces, dashes and case are ignored when it is typed.
QString newRecoveryCode();
QString groupedRecoveryCode(const QString& code);
// Whether this session holds the register's key (an administrator's login).
bool holdsRegisterKey();
// Stores the envelope of the register's key under `code`, replacing the
// former one, inside the caller's transaction; needs holdsRegisterKey().
bool storeRecoveryCode(const QString& code);
// Whether the register has a recovery code.
bool hasRecoveryCode(bool* has);
// For an administrator account whose password was lost, inside the caller's
// transaction: opens the register's key with `code` (false, nothing written,
// for a wrong code), gives the account a new key wrapped under
// `newPassword`, certified, with the register's key sealed to it, and holds
// both as a login would, so that the act is signed by that account.
bool recoverWithCode(const QString& code, qint64 accountId, const QString& pseudo, const QString& newPassword);

} // namespace AccountKeys
