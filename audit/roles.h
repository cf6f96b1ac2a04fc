#pragma once

#include <QList>
#include <QMap>
#include <QString>

// What each account may do. The role of an account is kept in table
// `roles`; an account without a row keeps the rights it had before roles
// existed: "Administrateur" when its administrator flag is set, "Validation"
// otherwise. The account "admin" is always an administrator.
namespace Roles {

enum class Role { Administrateur, Validation, Saisie, Lecture };

// Acts that need more than reading.
enum class Act {
    CreateDraft,
    ChangeDraft,
    ChangeRegistered,
    Validate,
    DeleteDraft,
    EditReferences,
    DeleteReferences,
    EditAttachments,
    ManageSocietes,
    ManageAccounts,
    ReadJournal,
    Import,
    Restore,
    Anonymise,
};

const QList<Role>& all(); // in the order the accounts dialog offers them
QString name(Role role); // "Administrateur", "Validation", "Saisie", "Lecture"
bool fromName(const QString& text, Role* role);

bool allows(Role role, Act act);
// "Votre rôle « Saisie » ne permet pas de valider une fiche."
QString refusal(Role role, Act act);
// What the act is, for the journal ("valider une fiche").
QString actText(Act act);

// The role an account map (keys id, pseudo, administrator) has, read from
// table `roles`; false when the read failed.
bool roleOf(const QMap<QString, QString>& account, Role* role);
// The role as the account's flags alone give it.
Role defaultRole(const QMap<QString, QString>& account);
// Writes the role of an account; "admin" stays administrator.
bool store(qint64 accountId, Role role);
bool forget(qint64 accountId);

} // namespace Roles
