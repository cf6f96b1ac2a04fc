#pragma once

#include "journal.h"
#include "roles.h"
#include "session.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

using FieldMap = QMap<QString, QString>;
using FieldMapList = QList<FieldMap>;

class QSqlQuery;
class RegisterStore;

// What the store's subjects (PersonEntries, References, Accounts,
// Attachments) share: the store that owns the connection, the session and
// lastError(). A subject's functions call these as they would the store's
// own: a failure they meet becomes the store's lastError().
class StoreSubject
{
protected:
    explicit StoreSubject(RegisterStore& store)
        : m_store(store)
    {
    }
    StoreSubject(const StoreSubject&) = delete;
    StoreSubject& operator=(const StoreSubject&) = delete;

    Session& session();
    bool allow(Roles::Act act);
    bool mayDo(Roles::Act act);
    bool journal(const Journal::Act& act, Seal::Writer* seal = nullptr);
    FieldMapList readMaps(const QString& sql, const QVariantList& values = {}, bool* ok = nullptr);
    FieldMap readMap(const QString& sql, const QVariantList& values = {});
    bool execWrite(const QString& sql, const QVariantList& values = {});
    int insertedId(const QSqlQuery& query, bool ok);
    bool changedRow(const QSqlQuery& query, bool ok);
    bool failed();
    bool failed(const QString& reason);
    bool auditFailed();
    bool succeeded();
    static QString passwordNotHashed();
    static QString entryMissing();

    RegisterStore& m_store;
};
