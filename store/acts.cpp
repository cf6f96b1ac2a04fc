// The store's side of roles and of the journal: every write path asks
// allow() first and records its act with journal() in its own transaction.

#include "registerstore.h"

#include "auditsql.h"

bool RegisterStore::journal(const Journal::Act& act, Seal::Writer* seal)
{
    return Journal::record(act, seal) || auditFailed();
}

bool Accounts::mayDo(Roles::Act act)
{
    return session().loggedIn() && Roles::allows(currentRole(), act);
}

bool Accounts::allow(Roles::Act act)
{
    if (!session().loggedIn()) {
        // Nobody would answer for the change in the journal.
        const QString reason = QStringLiteral("Aucun compte n'est connecté : connectez-vous avec un compte dont le rôle"
                                              " permet de %1.")
                                   .arg(Roles::actText(act));
        if (!Journal::record({Journal::Kind::Refus, reason}))
            qWarning("Refus non inscrit au journal : %s", qUtf8Printable(AuditSql::lastFailure().text()));
        return failed(reason);
    }
    Roles::Role role = Roles::Role::Lecture;
    if (!Roles::roleOf(session().account(), &role))
        return auditFailed();
    return Roles::allows(role, act) || refuse(role, act);
}

bool Accounts::refuse(Roles::Role role, Roles::Act act)
{
    const QString reason = Roles::refusal(role, act);
    // The refusal stands even when it cannot be recorded.
    if (!Journal::record({Journal::Kind::Refus, reason}))
        qWarning("Refus non inscrit au journal : %s", qUtf8Printable(AuditSql::lastFailure().text()));
    return failed(reason);
}
