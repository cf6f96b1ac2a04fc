// The store's side of roles and of the journal: every write path asks
// allow() first and records its act with journal() in its own transaction.

#include "mydatabase.h"

#include "auditsql.h"

bool myDatabase::journal(const Journal::Act& act, Seal::Writer* seal)
{
    return Journal::record(act, seal) || auditFailed();
}

Roles::Role myDatabase::currentRole()
{
    Roles::Role role = Roles::Role::Lecture;
    if (currentUser.isEmpty())
        return Roles::Role::Administrateur;
    // A role that cannot be read gives no right.
    if (!Roles::roleOf(currentUser, &role))
        return Roles::Role::Lecture;
    return role;
}

bool myDatabase::needsLogin(Roles::Act act) const
{
    return m_loginRequired && act == Roles::Act::Restore;
}

bool myDatabase::mayDo(Roles::Act act)
{
    if (currentUser.isEmpty())
        return !needsLogin(act);
    return Roles::allows(currentRole(), act);
}

bool myDatabase::allow(Roles::Act act)
{
    if (currentUser.isEmpty()) {
        if (!needsLogin(act))
            return true;
        const QString reason = QStringLiteral("Connectez-vous avec un compte administrateur pour %1 : avant la"
                                              " connexion, personne n'en répondrait au journal.")
                                   .arg(Roles::actText(act));
        if (!Journal::record({Journal::Kind::Refus, reason}))
            qWarning("Refus non inscrit au journal : %s", qUtf8Printable(AuditSql::lastFailure().text()));
        return failed(reason);
    }
    Roles::Role role = Roles::Role::Lecture;
    if (!Roles::roleOf(currentUser, &role))
        return auditFailed();
    return Roles::allows(role, act) || refuse(role, act);
}

bool myDatabase::refuse(Roles::Role role, Roles::Act act)
{
    const QString reason = Roles::refusal(role, act);
    // The refusal stands even when it cannot be recorded.
    if (!Journal::record({Journal::Kind::Refus, reason}))
        qWarning("Refus non inscrit au journal : %s", qUtf8Printable(AuditSql::lastFailure().text()));
    return failed(reason);
}
