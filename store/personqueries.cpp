/*
 * Runs each named read as a statement (SQL plus bound values) from PersonStatements, Numbering or
 * fixed text. It goes through PersonReads in the history form that read needs: none, folded into
 * the columns, or attached after each entry. A statement with empty SQL is not run and counts as a
 * successful empty answer. A failed read is reported to the store and through `ok`, and gives no
 * rows.
 */
#include "personqueries.h"

#include "numbering.h"
#include "personreads.h"
#include "personstatements.h"

PersonRows PersonQueries::registeredRows(const PersonFilter& filter, const QStringList& columns, History history,
                                         bool* ok)
{
    // selectList always adds personnes.id and personnes.updated, which PersonReads::rows needs to
    // find the entries that have history.
    const PersonStatement statement = PersonStatements::registered(filter, PersonReads::selectList(columns));
    PersonRows rows(columns);
    // With empty SQL, `rows` stays empty but keeps its columns.
    const bool read
        = statement.sql.isEmpty() || PersonReads::rows(statement.sql, statement.values, history, columns, &rows);
    if (!read)
        m_db->failed();
    if (ok)
        *ok = read;
    return rows;
}

FieldMapList PersonQueries::registerEntries(int societeId, RegisterKind kind, const QDate& enteredFrom,
                                            const QDate& enteredBefore, bool* ok)
{
    return maps(PersonStatements::registerEntries(societeId, kind, enteredFrom, enteredBefore), History::Attached, ok);
}

FieldMap PersonQueries::firstHire(int societeId, RegisterKind kind, bool* ok)
{
    // Only the first row is kept, so the statement's order decides which entry counts as the first
    // hire.
    const FieldMapList rows = maps(PersonStatements::firstHire(societeId, kind), History::None, ok);
    return rows.isEmpty() ? FieldMap() : rows.first();
}

FieldMapList PersonQueries::searchPersons(const QString& nameStart, const SocieteAccess& access,
                                          const QList<int>& excludedSocietes, bool* ok)
{
    return maps(PersonStatements::search(nameStart, access, excludedSocietes), History::Folded, ok);
}

FieldMapList PersonQueries::permitsEndingBefore(const QDate& limit, const QList<int>& societes,
                                                const QStringList& europeanNationalities, bool* ok)
{
    return maps(PersonStatements::permitsEndingBefore(limit, societes, europeanNationalities), History::None, ok);
}

FieldMapList PersonQueries::entriesForImportMatching(int societeId, bool* ok)
{
    // Ordered by draft flag then id, and read without history, so only current values are
    // compared.
    return maps({QStringLiteral("SELECT id, brouillon, num_ordre, nom, nom_naissance, prenom, date_naissance,"
                                " numero_ss, type_contrat, poste, cadre, temps_partiel, date_entree, date_sortie,"
                                " interim_societe_text, ge_societe_text, stage_nom_tuteur, stage_ecole_text, lieu"
                                " FROM personnes WHERE societe_id = ? ORDER BY brouillon ASC, id ASC"),
                 {societeId}},
                History::None, ok);
}

FieldMapList PersonQueries::duplicateNumbers(int societeId, bool* ok)
{
    return maps({Numbering::duplicatedEntries, {societeId}}, History::None, ok);
}

FieldMapList PersonQueries::maps(const PersonStatement& statement, History history, bool* ok)
{
    FieldMapList rows;
    const bool read = statement.sql.isEmpty() || PersonReads::maps(statement.sql, statement.values, history, &rows);
    if (!read)
        m_db->failed();
    if (ok)
        *ok = read;
    return rows;
}
