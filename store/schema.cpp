/*
 * Holds the SQL text that builds and upgrades the register's schema: the statements that create a
 * version-100 file, the steps that carry a file to versions 110, 120 and 130, and lists of indexes
 * and columns for the rest of the store. The personnes column list with its declared types is the
 * one source for the rebuilt table, the copy statement, the column names and the personnes entry
 * of textColumns, so a column added there reaches each of them. Each step is a list of statements
 * opened by BEGIN TRANSACTION and closed by COMMIT, and each sets the version in config. The steps
 * must run in order: 120 copies the interim columns that 110 adds, and 120 and 130 update the
 * config row that 110 inserts. Every list is built once, on first use, and returned by reference.
 */
#include "schema.h"

namespace {

// The 39 columns of `personnes` created with version 100, in table order.
QString personnesTable100()
{
    // Square brackets quote identifiers as SQLite accepts them. The table has no interim columns
    // yet, because stepTo110 adds them. Its column order matches the first 39 entries of
    // personneColumnTypes.
    return QStringLiteral(
        "CREATE TABLE [personnes] ("
        " [id] integer PRIMARY KEY NOT NULL,"
        " [societe_id] integer NULL, [num_ordre] integer NULL, [type_contrat] varchar(100) NULL,"
        " [poste] varchar(255) NULL, [service] varchar(255) NULL, [temps_partiel] int(1) NULL,"
        " [cadre] integer NULL, [date_entree] date NULL, [date_sortie] date NULL,"
        " [nom] varchar(255) NULL, [prenom] varchar(255) NULL, [nom_naissance] varchar(255) NULL,"
        " [date_naissance] date NULL, [sexe] varchar(10) NULL, [nationalite] varchar(100) NULL,"
        " [numero_ss] varchar(50) NULL, [autorisation_debut] date NULL, [autorisation_fin] date NULL,"
        " [etr_type_doc] varchar(255) NULL, [etr_num_doc] varchar(255) NULL, [etr_date_debut] date NULL,"
        " [etr_date_fin] date NULL, [ge_societe_id] integer NULL, [ge_societe_text] text NULL,"
        " [stage_ecole_id] integer NULL, [stage_ecole_text] text NULL, [stage_date_conv] date NULL,"
        " [stage_num_conv] varchar(255) NULL, [stage_nom_tuteur] varchar(255) NULL,"
        " [stage_fonction_tuteur] varchar(255) NULL, [stage_mission] varchar(255) NULL,"
        " [stage_remuneration] bool NULL, [lieu] text NULL, [commentaire] text NULL,"
        " [brouillon] integer DEFAULT 0 NOT NULL,"
        " [date_creation] datetime DEFAULT CURRENT_TIMESTAMP NOT NULL,"
        " [date_last_modif] datetime DEFAULT CURRENT_TIMESTAMP NOT NULL,"
        " [updated] integer DEFAULT 0 NOT NULL );");
}

// Declared types of the 41 columns at version 130, in table order.
const QList<QPair<QString, QString>>& personneColumnTypes()
{
    // A function-local static, built on the first call and shared by every caller. The order is
    // the table order after stepTo110 appended the two interim columns at the end, and
    // personnesRebuild keeps that order.
    static const QList<QPair<QString, QString>> types{
        {"id", "integer"},
        {"societe_id", "integer"},
        {"num_ordre", "integer"},
        {"type_contrat", "varchar(100)"},
        {"poste", "varchar(255)"},
        {"service", "varchar(255)"},
        {"temps_partiel", "int(1)"},
        {"cadre", "integer"},
        {"date_entree", "date"},
        {"date_sortie", "date"},
        {"nom", "varchar(255)"},
        {"prenom", "varchar(255)"},
        {"nom_naissance", "varchar(255)"},
        {"date_naissance", "date"},
        {"sexe", "varchar(10)"},
        {"nationalite", "varchar(100)"},
        {"numero_ss", "varchar(50)"},
        {"autorisation_debut", "date"},
        {"autorisation_fin", "date"},
        {"etr_type_doc", "varchar(255)"},
        {"etr_num_doc", "varchar(255)"},
        {"etr_date_debut", "date"},
        {"etr_date_fin", "date"},
        {"ge_societe_id", "integer"},
        {"ge_societe_text", "text"},
        {"stage_ecole_id", "integer"},
        {"stage_ecole_text", "text"},
        {"stage_date_conv", "date"},
        {"stage_num_conv", "varchar(255)"},
        {"stage_nom_tuteur", "varchar(255)"},
        {"stage_fonction_tuteur", "varchar(255)"},
        {"stage_mission", "varchar(255)"},
        {"stage_remuneration", "bool"},
        {"lieu", "text"},
        {"commentaire", "text"},
        {"brouillon", "integer"},
        {"date_creation", "datetime"},
        {"date_last_modif", "datetime"},
        {"updated", "integer"},
        {"interim_societe_id", "integer"},
        {"interim_societe_text", "text"},
    };
    return types;
}

// The rebuilt `personnes` with CURRENT_TIMESTAMP defaults, before renaming.
QString personnesRebuild()
{
    // For example, {"brouillon","integer"} becomes "`brouillon` integer NOT NULL DEFAULT 0", and
    // {"poste","varchar(255)"} becomes "`poste` varchar(255)". Like every column not named in the
    // branches below, poste stays nullable.
    QStringList columns;
    for (const auto& [name, type] : personneColumnTypes()) {
        QString column = QStringLiteral("`%1` %2").arg(name, type);
        if (name == QLatin1String("id"))
            column += QStringLiteral(" NOT NULL");
        else if (name == QLatin1String("brouillon"))
            column += QStringLiteral(" NOT NULL DEFAULT 0");
        else if (name == QLatin1String("date_creation") || name == QLatin1String("date_last_modif"))
            column += QStringLiteral(" NOT NULL DEFAULT CURRENT_TIMESTAMP");
        else if (name == QLatin1String("updated"))
            column += QStringLiteral(" NOT NULL DEFAULT 0");
        columns << column;
    }
    // The key is declared as a table constraint after the columns rather than on id. The table is
    // called tmpTable because stepTo120 drops personnes and renames this table in its place once
    // the rows are copied.
    return QStringLiteral("CREATE TABLE `tmpTable` ( %1, PRIMARY KEY(`id`) )").arg(columns.join(QStringLiteral(", ")));
}

QString personnesCopy()
{
    // Both sides name the columns, so the copy does not depend on the old table's physical column
    // order. It needs personnes to have the interim columns already, which holds only after
    // stepTo110. %1 appears twice, and arg fills both.
    const QString columns = Schema::personneColumns().join(QLatin1Char(','));
    return QStringLiteral("INSERT INTO tmpTable (%1) SELECT %1 FROM personnes").arg(columns);
}

} // namespace

namespace Schema {

// Names only, in the same order as personneColumnTypes, derived from it once so that the two lists
// cannot disagree.
const QStringList& personneColumns()
{
    static const QStringList columns = [] {
        QStringList names;
        for (const auto& column : personneColumnTypes())
            names << column.first;
        return names;
    }();
    return columns;
}

// Pairs of an index name and the statement that creates it. Each statement uses IF NOT EXISTS, so
// running it on a file that already has the index leaves that index as it is.
const QList<QPair<QString, QString>>& extraIndexes()
{
    // The first index orders entries by company, then draft flag, then num_ordre. The second finds
    // the history rows of one person by personne_id alone.
    static const QList<QPair<QString, QString>> indexes{
        {QStringLiteral("idx_personne_numerotation"),
         QStringLiteral("CREATE INDEX IF NOT EXISTS [idx_personne_numerotation] ON [personnes]"
                        " ([societe_id] ASC, [brouillon] ASC, [num_ordre] ASC)")},
        {QStringLiteral("idx_personnes_updates_personne"),
         QStringLiteral("CREATE INDEX IF NOT EXISTS [idx_personnes_updates_personne] ON [personnes_updates]"
                        " ([personne_id] ASC)")},
        // The first hire of a company (login page, home tab, print and
        // statistics years) and its first entry year: read from the index in
        // date order, without reading and decrypting every entry of the
        // company; the contract type is checked in the index too, so that a
        // company with few interns finds its first one without reading rows.
        {QStringLiteral("idx_personne_premiere_embauche"),
         QStringLiteral("CREATE INDEX IF NOT EXISTS [idx_personne_premiere_embauche] ON [personnes]"
                        " ([societe_id] ASC, [brouillon] ASC, [date_entree] ASC, [type_contrat] ASC)")},
    };
    return indexes;
}

// Names only, with no statement: nothing here creates an index. The list tells which existing
// index is covered by the longer idx_personne_premiere_embauche.
const QStringList& supersededIndexes()
{
    // (societe_id, brouillon, date_entree): the first columns of
    // idx_personne_premiere_embauche.
    static const QStringList indexes{QStringLiteral("idx_personne_societe_entree")};
    return indexes;
}

// Per table, the columns named for it. For personnes, that is every column but the seven removed
// below, so 41 − 7 = 34 names, and the list follows any column added to personneColumnTypes.
const QList<QPair<QString, QStringList>>& textColumns()
{
    static const QList<QPair<QString, QStringList>> columns = [] {
        const QStringList reference{QStringLiteral("nom"), QStringLiteral("adresse"), QStringLiteral("telephone"),
                                    QStringLiteral("commentaire")};
        // A copy of personneColumns, so removing names here leaves the shared list intact.
        QStringList personne = personneColumns();
        // removeOne drops the first match only. Each name appears once in the column list, so each
        // is removed exactly once.
        for (const char* kept :
             {"id", "societe_id", "num_ordre", "brouillon", "date_creation", "date_last_modif", "updated"})
            personne.removeOne(QLatin1String(kept));
        // interim, group_employeur and ecoles share one list: nom, adresse, telephone and
        // commentaire. societe lists only adresse and telephone, leaving nom out, and acces lists
        // only societe_acces.
        return QList<QPair<QString, QStringList>>{
            {QStringLiteral("personnes"), personne},
            {QStringLiteral("societe"), {QStringLiteral("adresse"), QStringLiteral("telephone")}},
            {QStringLiteral("interim"), reference},
            {QStringLiteral("group_employeur"), reference},
            {QStringLiteral("ecoles"), reference},
            {QStringLiteral("acces"), {QStringLiteral("societe_acces")}},
        };
    }();
    return columns;
}

// Statements that build a new register at version 100, tables first, then indexes. There is no
// config table and no interim table, so a file made from this script has no version row until
// stepTo110 creates one.
const QStringList& creationScript()
{
    // Here acces declares societe_acces UNIQUE. The acces that stepTo110 rebuilds keeps the same
    // columns and ids but without that constraint.
    static const QStringList script{
        QStringLiteral("CREATE TABLE [acces] ( [id] integer PRIMARY KEY AUTOINCREMENT NOT NULL,"
                       " [pseudo] varchar(100) NOT NULL, [password] varchar(100) NOT NULL, [actif] bool NULL,"
                       " [administrator] integer DEFAULT '''0''' NOT NULL, [societe_acces] text UNIQUE NULL );"),
        QStringLiteral("CREATE TABLE [attachement] ( [id] integer PRIMARY KEY AUTOINCREMENT NOT NULL,"
                       " [personne_id] integer NOT NULL, [name] varchar(50) NOT NULL,"
                       " [filepath] varchar(255) NOT NULL );"),
        QStringLiteral("CREATE TABLE [ecoles] ( [id] integer PRIMARY KEY NOT NULL, [nom] varchar(255) NULL,"
                       " [adresse] text NULL, [telephone] varchar(100) NULL, [commentaire] text NULL,"
                       " [active] integer DEFAULT 1 NOT NULL );"),
        QStringLiteral("CREATE TABLE [group_employeur] ( [id] integer PRIMARY KEY AUTOINCREMENT NOT NULL,"
                       " [nom] varchar(255) NULL, [adresse] text NULL, [telephone] varchar(255) NULL,"
                       " [commentaire] text NULL, [active] integer DEFAULT 1 NOT NULL );"),
        personnesTable100(),
        QStringLiteral("CREATE TABLE [personnes_updates] ( [id] integer PRIMARY KEY NOT NULL,"
                       " [personne_id] integer NOT NULL, [field_name] varchar(255) NOT NULL,"
                       " [field_value] varchar(255) NOT NULL,"
                       " [date] datetime DEFAULT CURRENT_TIMESTAMP NOT NULL );"),
        QStringLiteral("CREATE TABLE [sessions] ( [id] integer PRIMARY KEY AUTOINCREMENT NOT NULL,"
                       " [pseudo] varchar(150) NOT NULL, [societe] varchar(255) NULL,"
                       " [created] datetime DEFAULT CURRENT_TIMESTAMP NOT NULL,"
                       " [last_action_date] datetime DEFAULT CURRENT_TIMESTAMP NOT NULL );"),
        QStringLiteral("CREATE TABLE [societe] ( [id] integer PRIMARY KEY AUTOINCREMENT NOT NULL,"
                       " [nom] varchar(255) NOT NULL, [adresse] text NULL, [telephone] varchar NULL,"
                       " [active] integer NOT NULL );"),
        QStringLiteral("CREATE INDEX [idx_acces] ON [acces] ([pseudo] ASC, [password] ASC, [actif] ASC);"),
        QStringLiteral("CREATE UNIQUE INDEX [idx_unq_attachement] ON [attachement] ([personne_id] ASC,"
                       " [filepath] ASC);"),
        QStringLiteral("CREATE INDEX [idx_ecoles] ON [ecoles] ([id] ASC, [nom] ASC, [active] ASC);"),
        QStringLiteral("CREATE INDEX [idx_group_employeur] ON [group_employeur] ([id] ASC, [nom] ASC,"
                       " [active] ASC);"),
        QStringLiteral("CREATE INDEX [idx_personne_search] ON [personnes] ([nom] ASC, [brouillon] ASC,"
                       " [type_contrat] ASC, [cadre] ASC, [date_entree] ASC, [date_sortie] ASC);"),
        QStringLiteral("CREATE INDEX [idx_personne_poste] ON [personnes] ([poste] ASC);"),
        QStringLiteral("CREATE INDEX [idx_personne_service] ON [personnes] ([service] ASC);"),
        QStringLiteral("CREATE INDEX [idx_personnes_updates] ON [personnes_updates] ([personne_id] ASC,"
                       " [field_name] ASC, [field_value] ASC, [date] ASC);"),
        QStringLiteral("CREATE INDEX [idx_personne_brouillon] ON [personnes] ([brouillon] ASC);"),
        QStringLiteral("CREATE INDEX [idx_personne_num_ordre] ON [personnes] ([num_ordre] ASC);"),
        QStringLiteral("CREATE INDEX [idx_personne_type_contrat] ON [personnes] ([type_contrat] ASC);"),
        QStringLiteral("CREATE INDEX [idx_personne_cadre] ON [personnes] ([cadre] ASC);"),
        QStringLiteral("CREATE INDEX [idx_personne_temps_partiel] ON [personnes] ([temps_partiel] ASC);"),
        QStringLiteral("CREATE INDEX [idx_personne_date_entree] ON [personnes] ([date_entree] ASC);"),
        QStringLiteral("CREATE INDEX [idx_personne_date_sortie] ON [personnes] ([date_sortie] ASC);"),
        QStringLiteral("CREATE INDEX [idx_session_search] ON [sessions] ([pseudo] ASC, [last_action_date] ASC,"
                       " [societe] ASC);"),
        QStringLiteral("CREATE INDEX [idx_societe] ON [societe] ([nom] ASC, [id] ASC, [active] ASC);"),
    };
    return script;
}

// Carries a version-100 file to 110. It is built through a lambda because the renaming statements
// are generated from the list below.
const QStringList& stepTo110()
{
    static const QStringList step = [] {
        // The version row is inserted inside the same transaction as the other changes, so it
        // commits together with them. ADD COLUMN appends the interim columns at the end of
        // personnes, matching the last two entries of personneColumnTypes.
        QStringList s{
            QStringLiteral("BEGIN TRANSACTION"),
            QStringLiteral("CREATE TABLE [config] ( [id] integer PRIMARY KEY AUTOINCREMENT NOT NULL,"
                           " [name] varchar(255) NULL, [value] text DEFAULT '' NULL );"),
            QStringLiteral("insert into config (name,value) values ('version','110');"),
            QStringLiteral("CREATE TABLE [interim] ( [id] integer PRIMARY KEY AUTOINCREMENT NOT NULL,"
                           " [nom] varchar(255) NULL, [adresse] text NULL, [telephone] varchar(255) NULL,"
                           " [commentaire] text NULL, [active] integer DEFAULT '1' NOT NULL );"),
            QStringLiteral("ALTER TABLE [personnes] ADD COLUMN [interim_societe_id] integer NULL;"),
            QStringLiteral("ALTER TABLE [personnes] ADD COLUMN [interim_societe_text] text NULL;"),
        };
        // Contract types renamed since the first files.
        const QList<QPair<QString, QString>> renamed{{QStringLiteral("STAGE"), QStringLiteral("STAGIAIRE")}};
        for (const auto& [oldName, newName] : renamed) {
            // For the one pair, this yields "update personnes set type_contrat = 'STAGIAIRE' where
            // type_contrat = 'STAGE'", plus the same change in the history rows whose field_name
            // is type_contrat, so current and former values agree. The names are pasted into the
            // SQL text, so they must hold no single quote.
            s << QStringLiteral("update personnes set type_contrat = '%1' where type_contrat = '%2'")
                     .arg(newName, oldName)
              << QStringLiteral("update personnes_updates set field_value = '%1' where field_value = '%2'"
                                " and field_name = 'type_contrat'")
                     .arg(newName, oldName);
        }
        // Tutor names become upper case in both the entries and their history. Then acces is
        // renamed aside, recreated, and filled through an explicit column list that keeps each id,
        // and the old table is dropped.
        s << QStringLiteral("update personnes set stage_nom_tuteur = upper(stage_nom_tuteur)")
          << QStringLiteral("update personnes_updates set field_value = upper(field_value)"
                            " where field_name = 'stage_nom_tuteur'")
          << QStringLiteral("ALTER TABLE acces RENAME TO acces_old")
          << QStringLiteral("CREATE TABLE acces (id integer PRIMARY KEY AUTOINCREMENT NOT NULL,"
                            " pseudo varchar(100) NOT NULL, password varchar(100) NOT NULL, actif bool NULL,"
                            " administrator integer DEFAULT '''0''' NOT NULL, societe_acces text NULL)")
          << QStringLiteral("INSERT INTO acces (id, pseudo, password, actif, administrator,societe_acces )"
                            " SELECT id, pseudo, password, actif, administrator,societe_acces FROM acces_old;")
          << QStringLiteral("DROP TABLE acces_old") << QStringLiteral("COMMIT;");
        return s;
    }();
    return step;
}

// Rebuilds personnes and personnes_updates so that their datetime columns are NOT NULL with
// CURRENT_TIMESTAMP defaults. It follows the pattern of creating a new table, copying the rows,
// dropping the old table and renaming the new one.
const QStringList& stepTo120()
{
    // Dropping personnes drops its indexes too, so the three search indexes are created again here
    // on the renamed table. The seven single-column indexes of creationScript come back in
    // stepTo130. The copy into tmpTable2 has no column list, so its SELECT must name the five
    // columns in tmpTable2's declared order.
    static const QStringList step{
        QStringLiteral("BEGIN TRANSACTION"),
        QStringLiteral("update config set value = '120' where name = 'version';"),
        personnesRebuild(),
        personnesCopy(),
        QStringLiteral("DROP TABLE 'main'.'personnes';"),
        QStringLiteral("ALTER TABLE 'main'.'tmpTable' RENAME TO 'personnes'"),
        QStringLiteral("CREATE TABLE `tmpTable2` ( `id` integer NOT NULL, `personne_id` integer NOT NULL,"
                       " `field_name` varchar(255) NOT NULL, `field_value` varchar(255) NOT NULL,"
                       " `date` datetime NOT NULL DEFAULT CURRENT_TIMESTAMP, PRIMARY KEY(`id`) )"),
        QStringLiteral("INSERT INTO tmpTable2 SELECT id, personne_id,field_name,field_value,date"
                       " FROM main.personnes_updates;"),
        QStringLiteral("DROP TABLE 'main'.'personnes_updates';"),
        QStringLiteral("ALTER TABLE tmpTable2 RENAME TO 'personnes_updates'"),
        QStringLiteral("CREATE INDEX `idx_personne_search` ON `personnes` (`nom` ASC,`brouillon` ASC,"
                       "`type_contrat` ASC,`cadre` ASC,`date_entree` ASC,`date_sortie` ASC)"),
        QStringLiteral("CREATE INDEX `idx_personne_poste` ON `personnes` (`poste` ASC)"),
        QStringLiteral("CREATE INDEX `idx_personne_service` ON `personnes` (`service` ASC)"),
        QStringLiteral("COMMIT;"),
    };
    return step;
}

// Sets the version to 130 and adds seven single-column indexes on personnes.
const QStringList& stepTo130()
{
    // These statements lack IF NOT EXISTS. That works after stepTo120, because its drop of
    // personnes removed any index with these names.
    static const QStringList step{
        QStringLiteral("BEGIN TRANSACTION"),
        QStringLiteral("update config set value = '130' where name = 'version';"),
        QStringLiteral("CREATE INDEX [idx_personne_brouillon] ON [personnes]([brouillon] ASC);"),
        QStringLiteral("CREATE INDEX [idx_personne_num_ordre] ON [personnes]([num_ordre] ASC);"),
        QStringLiteral("CREATE INDEX [idx_personne_type_contrat] ON [personnes]([type_contrat] ASC);"),
        QStringLiteral("CREATE INDEX [idx_personne_cadre] ON [personnes]([cadre] ASC);"),
        QStringLiteral("CREATE INDEX [idx_personne_temps_partiel] ON [personnes]([temps_partiel] ASC);"),
        QStringLiteral("CREATE INDEX [idx_personne_date_entree] ON [personnes]([date_entree] ASC);"),
        QStringLiteral("CREATE INDEX [idx_personne_date_sortie] ON [personnes]([date_sortie] ASC);"),
        QStringLiteral("COMMIT;"),
    };
    return step;
}

} // namespace Schema
