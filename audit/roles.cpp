#include "roles.h"

#include "auditsql.h"
#include "sqldialect.h"

namespace Roles {

namespace {

const QString adminPseudo = QStringLiteral("admin");

} // namespace

const QList<Role>& all()
{
    static const QList<Role> roles{Role::Administrateur, Role::Validation, Role::Saisie, Role::Lecture};
    return roles;
}

QString name(Role role)
{
    switch (role) {
    case Role::Administrateur:
        return QStringLiteral("Administrateur");
    case Role::Validation:
        return QStringLiteral("Validation");
    case Role::Saisie:
        return QStringLiteral("Saisie");
    case Role::Lecture:
        return QStringLiteral("Lecture");
    }
    return QString();
}

bool fromName(const QString& text, Role* role)
{
    for (const Role candidate : all()) {
        if (name(candidate) == text) {
            *role = candidate;
            return true;
        }
    }
    return false;
}

bool allows(Role role, Act act)
{
    switch (role) {
    case Role::Administrateur:
        return true;
    case Role::Validation:
        switch (act) {
        case Act::CreateDraft:
        case Act::ChangeDraft:
        case Act::ChangeRegistered:
        case Act::Validate:
        case Act::DeleteDraft:
        case Act::EditReferences:
        case Act::DeleteReferences:
        case Act::EditAttachments:
        case Act::Import:
            return true;
        default:
            return false;
        }
    case Role::Saisie:
        switch (act) {
        case Act::CreateDraft:
        case Act::ChangeDraft:
        case Act::ChangeRegistered:
        case Act::EditReferences:
        case Act::EditAttachments:
            return true;
        default:
            return false;
        }
    case Role::Lecture:
        return false;
    }
    return false;
}

QString actText(Act act)
{
    switch (act) {
    case Act::CreateDraft:
        return QStringLiteral("créer une fiche");
    case Act::ChangeDraft:
        return QStringLiteral("modifier une fiche en attente de validation");
    case Act::ChangeRegistered:
        return QStringLiteral("modifier une fiche du registre");
    case Act::Validate:
        return QStringLiteral("valider une fiche");
    case Act::DeleteDraft:
        return QStringLiteral("supprimer une fiche en attente de validation");
    case Act::EditReferences:
        return QStringLiteral("modifier les listes d'écoles, d'agences d'intérim et de groupements d'employeurs");
    case Act::DeleteReferences:
        return QStringLiteral("supprimer une école, une agence d'intérim ou un groupement d'employeurs");
    case Act::EditAttachments:
        return QStringLiteral("ajouter ou retirer une pièce jointe");
    case Act::ManageSocietes:
        return QStringLiteral("gérer les sociétés");
    case Act::ManageAccounts:
        return QStringLiteral("gérer les comptes d'accès");
    case Act::ReadJournal:
        return QStringLiteral("consulter le journal");
    case Act::Import:
        return QStringLiteral("importer des fiches");
    case Act::Restore:
        return QStringLiteral("restaurer une sauvegarde du registre");
    case Act::Anonymise:
        return QStringLiteral("anonymiser des fiches");
    }
    return QString();
}

QString refusal(Role role, Act act)
{
    // "de créer", but "d'importer".
    const QString what = actText(act);
    const bool elided = !what.isEmpty() && QStringLiteral("aeiouéè").contains(what.front());
    return QStringLiteral("Votre rôle « %1 » ne permet pas %2%3.")
        .arg(name(role), elided ? QStringLiteral("d'") : QStringLiteral("de "), what);
}

Role defaultRole(const QMap<QString, QString>& account)
{
    if (account.value(QStringLiteral("pseudo")) == adminPseudo
        || account.value(QStringLiteral("administrator")) == QLatin1String("1"))
        return Role::Administrateur;
    return Role::Validation;
}

bool roleOf(const QMap<QString, QString>& account, Role* role)
{
    *role = defaultRole(account);
    if (account.value(QStringLiteral("pseudo")) == adminPseudo)
        return true;
    QVariant stored;
    if (!AuditSql::scalar(QStringLiteral("SELECT role FROM roles WHERE acces_id = ?"),
                          {account.value(QStringLiteral("id")).toLongLong()}, &stored))
        return false;
    // A name this program does not know (written by a later one) gives the
    // fewest rights.
    if (!stored.isNull() && !fromName(stored.toString(), role))
        *role = Role::Lecture;
    return true;
}

bool store(qint64 accountId, Role role)
{
    return AuditSql::run(SqlDialect::upsert(QStringLiteral("roles"),
                                            {QStringLiteral("acces_id"), QStringLiteral("role")},
                                            {QStringLiteral("acces_id")}),
                         {accountId, name(role)});
}

bool forget(qint64 accountId)
{
    return AuditSql::run(QStringLiteral("DELETE FROM roles WHERE acces_id = ?"), {accountId});
}

} // namespace Roles
