#include "accountrecovery.h"

#include "accountkeys.h"
#include "auditsql.h"
#include "journal.h"
#include "password.h"
#include "registerstore.h"
#include "sqlrows.h"

namespace AccountRecovery {

namespace {

bool refuse(QString* error, const QString& reason)
{
    *error = reason;
    return false;
}

} // namespace

bool recover(const QString& pseudo, const QString& code, const QString& newPassword, QString* error)
{
    RegisterStore* db = RegisterStore::getInstance();
    db->session().logOut();
    AccountKeys::lock();
    bool read = false;
    const FieldMapList accounts
        = selectMaps(QStringLiteral("SELECT * FROM acces WHERE pseudo = ? AND actif = 1 ORDER BY id"), {pseudo}, &read);
    if (!read)
        return refuse(error, RegisterStore::failureReason(statementFailure()));
    if (accounts.size() != 1)
        return refuse(error, QStringLiteral("Aucun compte actif ne s'appelle « %1 » dans ce registre.").arg(pseudo));
    const FieldMap& account = accounts.first();
    Roles::Role role = Roles::Role::Lecture;
    if (!Roles::roleOf(account, &role) || role != Roles::Role::Administrateur)
        return refuse(error,
                      QStringLiteral("Le code de secours ne rétablit que le mot de passe d'un compte"
                                     " administrateur ; « %1 » ne l'est pas.")
                          .arg(pseudo));
    if (const QString refusal = Password::administratorRefusal(newPassword); !refusal.isEmpty())
        return refuse(error, refusal);
    const QString hashed = Password::hash(newPassword);
    if (hashed.isEmpty())
        return refuse(error, QStringLiteral("Le nouveau mot de passe n'a pas pu être chiffré."));

    const qint64 id = account.value(QStringLiteral("id")).toLongLong();
    WriteTransaction transaction;
    if (!transaction.isActive())
        return refuse(error, RegisterStore::failureReason(statementFailure()));
    QSqlQuery query;
    if (!execBound(query, QStringLiteral("UPDATE acces SET password = ? WHERE id = ?"), {hashed, id}))
        return refuse(error, RegisterStore::failureReason(statementFailure()));
    if (!AccountKeys::recoverWithCode(code, id, pseudo, newPassword))
        return refuse(error, AuditSql::lastFailure().text());
    // The act is the account's own: logged in, its new key signs it.
    db->session().logIn(account);
    if (!Journal::record({Journal::Kind::CompteModifie,
                          QStringLiteral("compte « %1 » : mot de passe rétabli avec le code de secours").arg(pseudo)})
        || !transaction.commit()) {
        db->session().logOut();
        AccountKeys::lock();
        return refuse(error, RegisterStore::auditFailureReason());
    }
    return true;
}

bool renewCode(const QString& code, QString* error)
{
    RegisterStore* db = RegisterStore::getInstance();
    if (!db->accounts().allow(Roles::Act::ManageAccounts))
        return refuse(error, db->lastError());
    WriteTransaction transaction;
    if (!transaction.isActive())
        return refuse(error, RegisterStore::failureReason(statementFailure()));
    if (!AccountKeys::storeRecoveryCode(code)
        || !Journal::record({Journal::Kind::CodeSecoursRenouvele,
                             QStringLiteral("fiche de secours imprimée : le code de secours précédent ne sert plus")})
        || !transaction.commit())
        return refuse(error, RegisterStore::auditFailureReason());
    return true;
}

} // namespace AccountRecovery
