#include "accounts.h"

#include "accountkeys.h"
#include "auditsql.h"
#include "password.h"
#include "registerstore.h"
#include "sqlrows.h"

#include <QSqlError>

#include <algorithm>

namespace {

const QString adminPseudo = QStringLiteral("admin");

} // namespace

// Accounts. Passwords are stored hashed; a legacy plain value is accepted
// once and rewritten.

int Accounts::insertAcces(const FieldMap& data)
{
    if (!allow(Roles::Act::ManageAccounts))
        return -1;
    const QString hashed = Password::hash(data.value(QStringLiteral("password")));
    if (hashed.isEmpty())
        return failed(passwordNotHashed()), -1;
    Roles::Role role = Roles::Role::Validation;
    if (!accountRole(data, {}, &role))
        return -1;
    if (role == Roles::Role::Administrateur)
        if (const QString refusal = Password::administratorRefusal(data.value(QStringLiteral("password")));
            !refusal.isEmpty())
            return failed(refusal), -1;
    FieldMap flags = data;
    flags.insert(QStringLiteral("administrator"),
                 role == Roles::Role::Administrateur ? QStringLiteral("1") : QStringLiteral("0"));
    WriteTransaction transaction;
    QSqlQuery query;
    if (!transaction.isActive()
        || !execBound(query,
                      QStringLiteral("INSERT INTO acces (pseudo, password, actif, administrator, societe_acces)"
                                     " VALUES (?,?,?,?,?)"),
                      {textValue(data, QStringLiteral("pseudo")), hashed, data.value(QStringLiteral("actif")),
                       flags.value(QStringLiteral("administrator")), textValue(data, QStringLiteral("societe_acces"))}))
        return failed(), -1;
    const int id = query.lastInsertId().toInt();
    if (!Roles::store(id, role)
        || !AccountKeys::issue(id, data.value(QStringLiteral("pseudo")), data.value(QStringLiteral("password"))))
        return auditFailed(), -1;
    flags.insert(QStringLiteral("role"), Roles::name(role));
    if (!journal({Journal::Kind::CompteCree, accountText(flags)}))
        return -1;
    return transaction.commit() ? (succeeded(), id) : (failed(), -1);
}

bool Accounts::updateAcces(int id, const FieldMap& data)
{
    if (!allow(Roles::Act::ManageAccounts))
        return false;
    WriteTransaction transaction;
    if (!transaction.isActive())
        return failed();
    FieldMap before = getAcces(id);
    if (before.isEmpty())
        return failed(QStringLiteral("Ce compte n'existe plus : il a pu être supprimé depuis un autre poste."));
    Roles::Role role = Roles::Role::Validation;
    if (!accountRole(data, before, &role))
        return false;
    FieldMap after = data;
    after.insert(QStringLiteral("administrator"),
                 role == Roles::Role::Administrateur ? QStringLiteral("1") : QStringLiteral("0"));
    after.insert(QStringLiteral("role"), Roles::name(role));
    const QVariantList common{textValue(data, QStringLiteral("pseudo")), data.value(QStringLiteral("actif")),
                              after.value(QStringLiteral("administrator")),
                              textValue(data, QStringLiteral("societe_acces"))};
    const QString password = data.value(QStringLiteral("password"));
    // An empty password keeps the current one.
    if (role == Roles::Role::Administrateur && !password.isEmpty())
        if (const QString refusal = Password::administratorRefusal(password); !refusal.isEmpty())
            return failed(refusal);
    QSqlQuery query;
    bool ok = false;
    if (password.isEmpty()) {
        ok = execBound(query,
                       QStringLiteral("UPDATE acces SET pseudo = ?, actif = ?, administrator = ?, societe_acces = ?"
                                      " WHERE id = ?"),
                       common + QVariantList{id});
    } else {
        const QString hashed = Password::hash(password);
        if (hashed.isEmpty())
            return failed(passwordNotHashed());
        ok = execBound(query,
                       QStringLiteral("UPDATE acces SET pseudo = ?, actif = ?, administrator = ?, societe_acces = ?,"
                                      " password = ? WHERE id = ?"),
                       common + QVariantList{hashed, id});
    }
    if (!changedRow(query, ok))
        return false;
    // A password set by an administrator comes with a new key: the former
    // secret stays wrapped under a password nobody gave here.
    if (!Roles::store(id, role)
        || (!password.isEmpty() && !AccountKeys::issue(id, data.value(QStringLiteral("pseudo")), password)))
        return auditFailed();
    if (!journalAccountChanges(before, after, !password.isEmpty()))
        return false;
    return transaction.commit() ? succeeded() : failed();
}

bool Accounts::deleteAcces(int id)
{
    if (!allow(Roles::Act::ManageAccounts))
        return false;
    WriteTransaction transaction;
    if (!transaction.isActive())
        return failed();
    const FieldMap account = getAcces(id);
    if (account.value(QStringLiteral("pseudo")) == adminPseudo)
        return failed(adminStays());
    if (!execWrite(QStringLiteral("DELETE FROM acces WHERE id = ?"), {id}))
        return false;
    if (!account.isEmpty()) {
        if (!Roles::forget(id))
            return auditFailed();
        if (!journal({Journal::Kind::CompteSupprime, accountText(account)}))
            return false;
    }
    return transaction.commit() ? succeeded() : failed();
}

QString Accounts::adminStays()
{
    return QStringLiteral("Le compte « admin » reste un compte administrateur actif : seul son mot de passe peut"
                          " changer, et il ne peut pas être supprimé.");
}

// The role an account map asks for: its "role" when given, else the one its
// administrator flag gives, else the one it had. "admin" stays an active
// administrator.
bool Accounts::accountRole(const FieldMap& data, const FieldMap& before, Roles::Role* role)
{
    Roles::Role former = Roles::Role::Validation;
    const bool hadRole = Roles::fromName(before.value(QStringLiteral("role")), &former);
    const QString asked = data.value(QStringLiteral("role"));
    const QString flag = data.value(QStringLiteral("administrator"));
    if (!asked.isEmpty()) {
        if (!Roles::fromName(asked, role))
            return failed(QStringLiteral("Rôle inconnu : %1").arg(asked));
    } else if (flag == QLatin1String("1")) {
        *role = Roles::Role::Administrateur;
    } else if (!flag.isNull()) {
        // A caller that knows only the flag keeps a non-administrator's role.
        *role = hadRole && former != Roles::Role::Administrateur ? former : Roles::Role::Validation;
    } else {
        *role = hadRole ? former : Roles::Role::Validation;
    }
    const bool admin = before.value(QStringLiteral("pseudo")) == adminPseudo;
    if (admin
        && (*role != Roles::Role::Administrateur || data.value(QStringLiteral("pseudo")) != adminPseudo
            || data.value(QStringLiteral("actif")) != QLatin1String("1")))
        return failed(adminStays());
    return true;
}

QString Accounts::accountText(const FieldMap& account)
{
    QString text = QStringLiteral("« %1 », rôle %2, %3")
                       .arg(account.value(QStringLiteral("pseudo")), account.value(QStringLiteral("role")),
                            account.value(QStringLiteral("actif")) == QLatin1String("1") ? QStringLiteral("actif")
                                                                                         : QStringLiteral("inactif"));
    if (account.value(QStringLiteral("administrator")) != QLatin1String("1"))
        text += QStringLiteral(", sociétés : %1").arg(account.value(QStringLiteral("societe_acces")));
    return text;
}

// One journal row per right that changed; the password itself never appears.
bool Accounts::journalAccountChanges(const FieldMap& before, const FieldMap& after, bool passwordChanged)
{
    const QString pseudo = after.value(QStringLiteral("pseudo"));
    for (const char* field : {"pseudo", "actif", "role", "societe_acces"}) {
        const QString column = QLatin1String(field);
        QString former = before.value(column);
        QString now = after.value(column);
        if (column == QLatin1String("societe_acces")
            && after.value(QStringLiteral("role")) == QLatin1String("Administrateur"))
            now.clear(); // an administrator opens every company
        if (former != now
            && !journal(
                {Journal::Kind::CompteModifie, QStringLiteral("« %1 »").arg(pseudo), 0, 0, column, former, now}))
            return false;
    }
    if (passwordChanged
        && !journal({Journal::Kind::CompteModifie, QStringLiteral("« %1 » : mot de passe changé").arg(pseudo)}))
        return false;
    return true;
}

FieldMapList Accounts::getAccesList(int actif)
{
    FieldMapList accounts = actif < 0
        ? readMaps(QStringLiteral("SELECT * FROM acces ORDER BY pseudo ASC, id ASC"))
        : readMaps(QStringLiteral("SELECT * FROM acces WHERE actif = ? ORDER BY pseudo ASC, id ASC"), {actif});
    for (FieldMap& account : accounts)
        withRole(account);
    return accounts;
}

FieldMap Accounts::getAcces(int id)
{
    FieldMap account = readMap(QStringLiteral("SELECT * FROM acces WHERE id = ?"), {id});
    if (!account.isEmpty())
        withRole(account);
    return account;
}

// Every account map carries its role under "role".
void Accounts::withRole(FieldMap& account)
{
    Roles::Role role = Roles::defaultRole(account);
    Roles::roleOf(account, &role);
    account.insert(QStringLiteral("role"), Roles::name(role));
}

bool Accounts::mayOpenSociete(const FieldMap& account, int societeId)
{
    if (account.value(QStringLiteral("administrator")) == QLatin1String("1"))
        return true;
    const QStringList access = account.value(QStringLiteral("societe_acces")).split(QLatin1Char('|'));
    return std::any_of(access.begin(), access.end(),
                       [societeId](const QString& id) { return id.toInt() == societeId; });
}

FieldMap Accounts::login(const QString& pseudo, const QString& password)
{
    session().logOut();
    FieldMap match;
    // Every refusal costs one password verification at least, whether the
    // account is unknown, inactive, legacy or given a wrong password: the time
    // taken tells nothing about which accounts exist.
    bool hashedWorkDone = false;
    for (const FieldMap& account :
         readMaps(QStringLiteral("SELECT * FROM acces WHERE pseudo = ? ORDER BY id"), {pseudo})) {
        const QString stored = account.value(QStringLiteral("password"));
        hashedWorkDone = hashedWorkDone || Password::isHashed(stored);
        if (Password::verify(stored, password) && account.value(QStringLiteral("actif")) == QLatin1String("1"))
            match = account;
    }
    if (!hashedWorkDone)
        Password::verifyNothing(password);
    if (match.isEmpty())
        return {};

    if (!Password::isHashed(match.value(QStringLiteral("password")))) {
        const QString hashed = Password::hash(password);
        // Failing to rewrite it does not refuse the login: the next one retries.
        QSqlQuery rewrite;
        if (!hashed.isEmpty()
            && execBound(rewrite, QStringLiteral("UPDATE acces SET password = ? WHERE id = ?"),
                         {hashed, match.value(QStringLiteral("id"))}))
            match.insert(QStringLiteral("password"), hashed);
    }
    session().logIn(match);
    Roles::Role role = Roles::Role::Lecture;
    AccountKeys::unlock(match.value(QStringLiteral("id")).toLongLong(), pseudo, password,
                        Roles::roleOf(match, &role) && role == Roles::Role::Administrateur);
    return match;
}

// Live sessions: one row per logged-in program, refreshed every minute.

bool Accounts::insertSession(const QString& pseudo, const QString& societe)
{
    QSqlQuery query;
    if (!execBound(query, QStringLiteral("INSERT INTO sessions (pseudo, societe) VALUES (?,?)"), {pseudo, societe}))
        return failed();
    session().setLiveRowId(query.lastInsertId().toInt());
    // Reading stays possible when the journal cannot be written (a damaged
    // seal refuses every write): the log says so.
    if (!Journal::record({Journal::Kind::Connexion, societe, session().companyId()}))
        qWarning("Connexion non inscrite au journal : %s", qUtf8Printable(AuditSql::lastFailure().text()));
    return succeeded();
}

bool Accounts::updateSession(const QString& societe)
{
    if (session().liveRowId() <= 0)
        return succeeded();
    const QString now = SqlDialect::nowUtc();
    const bool beat = societe.isEmpty()
        ? execWrite(QStringLiteral("UPDATE sessions SET last_action_date = %1 WHERE id = ?").arg(now),
                    {session().liveRowId()})
        : execWrite(QStringLiteral("UPDATE sessions SET last_action_date = %1, societe = ? WHERE id = ?").arg(now),
                    {societe, session().liveRowId()});
    return beat
        && execWrite(
               QStringLiteral("delete from sessions where last_action_date < %1").arg(SqlDialect::nowUtcMinutesAgo(2)));
}

bool Accounts::deleteSession()
{
    if (session().liveRowId() <= 0)
        return succeeded();
    if (!Journal::record({Journal::Kind::Deconnexion, session().companyName(), session().companyId()}))
        qWarning("Déconnexion non inscrite au journal : %s", qUtf8Printable(AuditSql::lastFailure().text()));
    return execWrite(QStringLiteral("DELETE FROM sessions WHERE id = ?"), {session().liveRowId()});
}

FieldMapList Accounts::getSessions()
{
    return readMaps(QStringLiteral("SELECT * FROM sessions ORDER BY id"));
}
