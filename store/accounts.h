#pragma once

#include "storesubject.h"

// Accounts, the login, what the logged-in account's role allows, and the
// live sessions of the programs using the register. Reached as
// `db->accounts()`.
class Accounts : public StoreSubject
{
public:
    explicit Accounts(RegisterStore& store)
        : StoreSubject(store)
    {
    }

    int insertAcces(const FieldMap& data);
    bool updateAcces(int id, const FieldMap& data);
    bool deleteAcces(int id);
    FieldMapList getAccesList(int actif);
    FieldMap getAcces(int id);
    FieldMap login(const QString& pseudo, const QString& password);
    // Administrators open every company, other accounts those of their "societe_acces".
    static bool mayOpenSociete(const FieldMap& account, int societeId);

    // Roles. Every write needs a logged-in account (the session's) whose
    // role allows it: without one, allow() refuses with its French reason in
    // lastError(). allow() records a refusal in the journal; mayDo() only
    // tells, for the buttons.
    bool allow(Roles::Act act);
    bool mayDo(Roles::Act act);
    Roles::Role currentRole() { return session().role(); }

    // Live sessions.
    bool insertSession(const QString& pseudo, const QString& societe);
    bool updateSession(const QString& societe);
    bool deleteSession();
    FieldMapList getSessions();

private:
    bool refuse(Roles::Role role, Roles::Act act);
    // The role asked for, the journal's account lines.
    bool accountRole(const FieldMap& data, const FieldMap& before, Roles::Role* role);
    void withRole(FieldMap& account);
    static QString adminStays();
    static QString accountText(const FieldMap& account);
    bool journalAccountChanges(const FieldMap& before, const FieldMap& after, bool passwordChanged);
};
