#include "mydatabase.h"

FieldMapList myDatabase::importComparisonEntries(int societeId, bool* ok)
{
    return readMaps(
        QStringLiteral("SELECT id, brouillon, num_ordre, nom, nom_naissance, prenom, date_naissance, numero_ss,"
                       " type_contrat, poste, cadre, temps_partiel, date_entree, date_sortie, interim_societe_text,"
                       " ge_societe_text, stage_nom_tuteur, stage_ecole_text, lieu"
                       " FROM personnes WHERE societe_id = ? ORDER BY brouillon ASC, id ASC"),
        {societeId}, ok);
}
