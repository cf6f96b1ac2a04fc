/*
 * Reports what the register holds: one count query per main table on the default connection, in a
 * fixed order, and the attachment rows read through selectMaps.
 */
#include "registerinventory.h"

#include "sqlrows.h"

namespace RegisterInventory {

QList<QPair<QString, qint64>> tableRowCounts()
{
    QList<QPair<QString, qint64>> counts;
    for (const char* table : {"societe", "personnes", "personnes_updates", "acces", "sessions", "attachement",
                              "interim", "group_employeur", "ecoles"}) {
        QSqlQuery count;
        // Table names are the constants above.
        const bool ok = count.exec(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))) && count.next();
        // A count that fails to run or returns no row gives -1 for that table, and the remaining
        // tables are still counted.
        counts.append({QLatin1String(table), ok ? count.value(0).toLongLong() : -1});
    }
    return counts;
}

FieldMapList attachmentFiles(bool* ok)
{
    // Sorting on both columns keeps the list stable, for example all of person 3's files by name
    // before any file of person 4.
    return selectMaps(QStringLiteral("SELECT personne_id, filepath FROM attachement ORDER BY personne_id, filepath"),
                      {}, ok);
}

} // namespace RegisterInventory
