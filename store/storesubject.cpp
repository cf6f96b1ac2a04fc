#include "storesubject.h"
#include "registerstore.h"

Session& StoreSubject::session()
{
    return m_store.session();
}

bool StoreSubject::allow(Roles::Act act)
{
    return m_store.accounts().allow(act);
}

bool StoreSubject::mayDo(Roles::Act act)
{
    return m_store.accounts().mayDo(act);
}

bool StoreSubject::journal(const Journal::Act& act, Seal::Writer* seal)
{
    return m_store.journal(act, seal);
}

FieldMapList StoreSubject::readMaps(const QString& sql, const QVariantList& values, bool* ok)
{
    return m_store.readMaps(sql, values, ok);
}

FieldMap StoreSubject::readMap(const QString& sql, const QVariantList& values)
{
    return m_store.readMap(sql, values);
}

bool StoreSubject::execWrite(const QString& sql, const QVariantList& values)
{
    return m_store.execWrite(sql, values);
}

int StoreSubject::insertedId(const QSqlQuery& query, bool ok)
{
    return m_store.insertedId(query, ok);
}

bool StoreSubject::changedRow(const QSqlQuery& query, bool ok)
{
    return m_store.changedRow(query, ok);
}

bool StoreSubject::failed()
{
    return m_store.failed();
}

bool StoreSubject::failed(const QString& reason)
{
    return m_store.failed(reason);
}

bool StoreSubject::auditFailed()
{
    return m_store.auditFailed();
}

bool StoreSubject::succeeded()
{
    return m_store.succeeded();
}

QString StoreSubject::passwordNotHashed()
{
    return RegisterStore::passwordNotHashed();
}

QString StoreSubject::entryMissing()
{
    return RegisterStore::entryMissing();
}
