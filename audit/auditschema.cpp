#include "auditschema.h"

#include "auditsql.h"
#include "sqldialect.h"

#include <QSqlDatabase>

namespace AuditSchema {

const QStringList& statements()
{
    static const QStringList list{
        // One row per act, never changed nor deleted by the program. Dates
        // are "yyyy-MM-dd hh:mm:ss": UTC, and the local time of the machine.
        QStringLiteral("CREATE TABLE IF NOT EXISTS [journal] ( [id] integer PRIMARY KEY AUTOINCREMENT NOT NULL,"
                       " [date_utc] text NOT NULL, [date_locale] text NOT NULL, [compte] text NOT NULL,"
                       " [poste] text NOT NULL, [acte] text NOT NULL, [societe_id] integer NULL,"
                       " [personne_id] integer NULL, [champ] text NOT NULL DEFAULT '',"
                       " [valeur_avant] text NOT NULL DEFAULT '', [valeur_apres] text NOT NULL DEFAULT '',"
                       " [detail] text NOT NULL DEFAULT '' )"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS [idx_journal_date] ON [journal] ([date_locale] ASC)"),
        // The chain: one link per registered entry state, history row and
        // journal row, in the order they were written.
        QStringLiteral("CREATE TABLE IF NOT EXISTS [sceau] ( [id] integer PRIMARY KEY NOT NULL,"
                       " [nature] text NOT NULL, [element_id] integer NOT NULL, [evenement] text NOT NULL,"
                       " [borne] integer NOT NULL DEFAULT 0, [empreinte] blob NOT NULL, [date_utc] text NOT NULL,"
                       " [maillon] blob NOT NULL )"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS [idx_sceau_element] ON [sceau] ([nature] ASC, [element_id] ASC)"),
        // The last link, under a keyed check: the end of the chain cannot be
        // cut off unseen.
        QStringLiteral("CREATE TABLE IF NOT EXISTS [sceau_tete] ( [id] integer PRIMARY KEY NOT NULL,"
                       " [position] integer NOT NULL, [maillon] blob NOT NULL, [controle] blob NOT NULL )"),
        // Entries that became validated, by this program or another: a
        // registered entry without a link is then one an older program
        // validated, not one written straight into the file.
        QStringLiteral("CREATE TABLE IF NOT EXISTS [sceau_validations] ( [personne_id] integer NOT NULL,"
                       " [date_utc] text NOT NULL DEFAULT CURRENT_TIMESTAMP )"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS [idx_sceau_validations] ON [sceau_validations] ([personne_id] ASC)"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS [sceau_validation] AFTER UPDATE OF [brouillon] ON [personnes]"
                       " WHEN OLD.brouillon <> 0 AND NEW.brouillon = 0"
                       " BEGIN INSERT INTO sceau_validations (personne_id) VALUES (NEW.id); END"),
        // One role per account; an account without a row keeps the rights of
        // its administrator flag.
        QStringLiteral("CREATE TABLE IF NOT EXISTS [roles] ( [acces_id] integer PRIMARY KEY NOT NULL,"
                       " [role] text NOT NULL )"),
        // Signed acts (see signing.h): the register's public key, every key
        // an account was given (its secret wrapped under the password), the
        // register's secret sealed to each administrator's key, and one
        // signature per act over the head it produced.
        QStringLiteral("CREATE TABLE IF NOT EXISTS [cle_registre] ( [id] integer PRIMARY KEY NOT NULL,"
                       " [cle_publique] blob NOT NULL, [date_utc] text NOT NULL )"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS [cles_comptes] ( [id] integer PRIMARY KEY NOT NULL,"
                       " [acces_id] integer NOT NULL, [pseudo] text NOT NULL, [cle_publique] blob NOT NULL,"
                       " [certificat] blob NULL, [enveloppe] blob NOT NULL, [date_utc] text NOT NULL )"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS [idx_cles_comptes_acces] ON [cles_comptes] ([acces_id] ASC)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS [cle_registre_enveloppes] ( [cle_id] integer PRIMARY KEY NOT NULL,"
                       " [enveloppe] blob NOT NULL )"),
        // The register's secret key wrapped under the recovery code printed
        // on the recovery sheet (see accountkeys.h).
        QStringLiteral("CREATE TABLE IF NOT EXISTS [cle_registre_secours] ( [id] integer PRIMARY KEY NOT NULL,"
                       " [enveloppe] blob NOT NULL, [date_utc] text NOT NULL )"),
        // Personal values of journal and history rows, covered by their
        // links through these commitments (see personalvalues.h).
        QStringLiteral("CREATE TABLE IF NOT EXISTS [valeurs_personnelles] ( [nature] text NOT NULL,"
                       " [element_id] integer NOT NULL, [sel] blob NULL, [empreinte] blob NOT NULL )"),
        QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS [idx_valeurs_personnelles] ON [valeurs_personnelles]"
                       " ([nature] ASC, [element_id] ASC)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS [actes_signes] ( [id] integer PRIMARY KEY AUTOINCREMENT NOT NULL,"
                       " [chaine] text NOT NULL, [position] integer NOT NULL, [maillon] blob NOT NULL,"
                       " [cle_id] integer NOT NULL, [date_utc] text NOT NULL, [signature] blob NOT NULL )"),
    };
    return list;
}

bool ensure()
{
    // Only what is missing is created: on a server, an account that may read
    // and write rows but not change the schema opens its register.
    const QSqlDatabase db = QSqlDatabase::database();
    QSet<QString> present;
    if (!SqlDialect::objectNames(db, &present, &AuditSql::lastFailure()))
        return false;
    for (const QString& statement : statements()) {
        if (present.contains(SqlDialect::createdObject(statement)))
            continue;
        for (const QString& translated : SqlDialect::translate(SqlDialect::engine(db), statement)) {
            if (!AuditSql::run(translated))
                return false;
        }
    }
    return true;
}

} // namespace AuditSchema
