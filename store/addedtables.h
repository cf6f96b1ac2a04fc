#pragma once

#include "personmentions.h"

#include <QString>
#include <QStringList>

// Tables this program adds to a register beside those of the schema
// versions; older programs ignore them. Created when first needed in a data
// file, and with the register on a server.
namespace AddedTables {

// The company of each establishment (SIRET) met in payroll declarations.
inline const QString dsnEtablissements
    = QStringLiteral("CREATE TABLE IF NOT EXISTS [dsn_etablissements] ( [siret] varchar(14) PRIMARY KEY NOT NULL,"
                     " [societe_id] integer NOT NULL )");

// Entries anonymised, with the day.
inline const QString anonymisations = QStringLiteral("CREATE TABLE IF NOT EXISTS anonymisations ("
                                                     " personne_id integer PRIMARY KEY NOT NULL,"
                                                     " date datetime NOT NULL DEFAULT CURRENT_TIMESTAMP)");

// What each payroll declaration imported: the entry it created or changed,
// with the values before and after (JSON objects of the columns).
inline const QString dsnImports
    = QStringLiteral("CREATE TABLE IF NOT EXISTS dsn_imports ( societe_id integer NOT NULL, siret varchar(14) NOT NULL,"
                     " mois varchar(8) NOT NULL, fraction varchar(2) NOT NULL, personne_id integer NOT NULL,"
                     " creation integer NOT NULL, avant text NOT NULL, apres text NOT NULL )");

// The payroll's own number of the contract each entry holds, with its
// establishment: how a later declaration finds that contract among a
// person's several.
inline const QString dsnContrats
    = QStringLiteral("CREATE TABLE IF NOT EXISTS dsn_contrats ( personne_id integer PRIMARY KEY NOT NULL,"
                     " siret varchar(14) NOT NULL, numero text NOT NULL )");

inline QStringList all()
{
    return {dsnEtablissements, anonymisations, dsnImports, dsnContrats, PersonMentions::createTable};
}

} // namespace AddedTables
