#pragma once

#include "storesubject.h"

// The register's reference tables: companies, temporary-work agencies,
// employer groups, schools, the establishments of payroll declarations, and
// the nationalities the forms offer. Reached as `db->references()`.
class References : public StoreSubject
{
public:
    explicit References(RegisterStore& store)
        : StoreSubject(store)
    {
    }

    // Companies.
    int insertSociete(const FieldMap& data);
    bool updateSociete(int id, const FieldMap& data);
    bool deleteSociete(int id);
    FieldMapList getSocietes(int active);
    FieldMapList getSocietesActives();
    FieldMap getSociete(int id);

    // Temporary-work agencies, employer groups, schools.
    int insertInterim(const FieldMap& data);
    bool updateInterim(int id, const FieldMap& data);
    bool deleteInterim(int id);
    FieldMapList getInterims(int active);
    FieldMap getInterim(int id);
    int insertGroupEmployeur(const FieldMap& data);
    bool updateGroupEmployeur(int id, const FieldMap& data);
    bool deleteGroupEmployeur(int id);
    FieldMapList getGroupEmployeurs(int active);
    FieldMap getGroupEmployeur(int id);
    int insertEcole(const FieldMap& data);
    bool updateEcole(int id, const FieldMap& data);
    bool deleteEcole(int id);
    FieldMapList getEcoles(int active);
    FieldMap getEcole(int id);

    // Establishments (SIRET) of payroll declarations and the company each
    // one's entries go to, as the first import of each was told.
    QMap<QString, int> getEtablissementsDsn();
    bool rememberEtablissementDsn(const QString& siret, int societeId);

    // Nationalities.
    void loadNationalites();
    void loadNationalites(const QString& filePath);

    // The nationalities the forms offer (loadNationalites), and those of the
    // European Economic Area among them.
    const FieldMapList& nationalites() const { return m_nationalites; }
    const FieldMapList& nationalitesUE() const { return m_nationalitesUE; }
    void setNationalites(const FieldMapList& all, const FieldMapList& european);

private:
    // Reference-table family: one implementation for the four tables.
    int insertReference(const QString& table, const FieldMap& data);
    bool updateReference(const QString& table, int id, const FieldMap& data);
    bool deleteReference(const QString& table, int id);
    FieldMapList getReferences(const QString& table, int active);
    FieldMap getReference(const QString& table, int id);

    FieldMapList m_nationalites;
    FieldMapList m_nationalitesUE;
};
