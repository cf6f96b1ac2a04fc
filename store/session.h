#pragma once

#include "roles.h"

#include <QMap>
#include <QString>

// What one program's user is doing with the open register: the account
// logged in (none before the login page, or for ledgora-admin without
// --account), the company shown and the figures of the home page. The shell
// owns it and hands it to the store (RegisterStore::useSession) and to what
// needs it. Without an account the store refuses every write.
class Session
{
public:
    using Account = QMap<QString, QString>;

    // The logged-in account's row of "acces" (id, pseudo, administrator,
    // societe_acces, ...), empty when nobody is logged in.
    const Account& account() const { return m_account; }
    bool loggedIn() const { return !m_account.isEmpty(); }
    QString accountName() const { return m_account.value(QStringLiteral("pseudo")); }
    bool isAdministrator() const { return m_account.value(QStringLiteral("administrator")) == QLatin1String("1"); }
    // The account's role; Lecture (no right to write) when nobody is logged
    // in or the role cannot be read.
    Roles::Role role() const;
    void logIn(const Account& account) { m_account = account; }
    void logOut() { m_account.clear(); }

    // The company whose register is shown; 0 for none.
    int companyId() const { return m_companyId; }
    QString companyName() const { return m_companyName; }
    void setCompany(int id, const QString& name)
    {
        m_companyId = id;
        m_companyName = name;
    }
    void setCompanyId(int id) { m_companyId = id; }
    void setCompanyName(const QString& name) { m_companyName = name; }

    // This program's row of the live sessions table; 0 for none.
    int liveRowId() const { return m_liveRowId; }
    void setLiveRowId(int id) { m_liveRowId = id; }

    // The home page's figures for the company: entries without exit date,
    // all entries, and the first hire of each register ("dd/MM/yyyy").
    int presentCount() const { return m_present; }
    int totalCount() const { return m_total; }
    void setHeadcount(int present, int total)
    {
        m_present = present;
        m_total = total;
    }
    QString firstHireOfEmployees() const { return m_firstHireEmployees; }
    QString firstHireOfInterns() const { return m_firstHireInterns; }
    void setFirstHires(const QString& employees, const QString& interns)
    {
        m_firstHireEmployees = employees;
        m_firstHireInterns = interns;
    }

private:
    Account m_account;
    int m_companyId = 0;
    QString m_companyName;
    int m_liveRowId = 0;
    int m_present = 0;
    int m_total = 0;
    QString m_firstHireEmployees;
    QString m_firstHireInterns;
};
