#pragma once

#include "storesubject.h"

// The records of documents attached to entries; the files themselves live
// in the attachments folder. Reached as `db->attachments()`.
class Attachments : public StoreSubject
{
public:
    explicit Attachments(RegisterStore& store)
        : StoreSubject(store)
    {
    }

    int insertAttachement(const QString& personneId, const QString& name, const QString& filepath);
    bool deleteAttachement(const QString& id);
    FieldMapList getAttachements(const QString& personneId);
    FieldMap getAttachement(const QString& id);
};
