#include "registercopies.h"

#include "failurereason.h"
#include "installation.h"
#include "sqlrows.h"

#include <QFileInfo>

#include <atomic>

namespace {

QString connectionName()
{
    static std::atomic<int> count{0};
    return QStringLiteral("ledgora_backup_inspect_%1").arg(++count);
}

bool isRegister(const QSqlDatabase& db)
{
    QSet<QString> tables;
    return SqlDialect::tableNames(db, &tables, nullptr) && tables.contains(QStringLiteral("personnes"))
        && tables.contains(QStringLiteral("societe")) && tables.contains(QStringLiteral("acces"));
}

RegisterCopies::Check checkOpened(QSqlDatabase& db, bool integrity)
{
    RegisterCopies::Check check;
    QSqlQuery query(db);
    if (integrity
        && !(query.exec(QStringLiteral("PRAGMA integrity_check")) && query.next()
             && query.value(0).toString() == QLatin1String("ok") && !query.next())) {
        check.reason = QStringLiteral("La copie est endommagée : elle ne passe pas le contrôle d'intégrité.");
    } else if (!isRegister(db)) {
        check.reason = QStringLiteral("La copie n'est pas un registre Ledgora.");
    } else if (!(query.exec(QStringLiteral("SELECT count(*) FROM personnes")) && query.next())) {
        check.reason = QStringLiteral("Les fiches de la copie ne peuvent pas être lues. ")
            + FailureReason::ofStatement(query.lastError());
    } else {
        check.entries = query.value(0).toInt();
        check.usable = true;
    }
    query.finish();
    return check;
}

} // namespace

namespace RegisterCopies {

Check inspect(const QString& copyPath, bool integrity)
{
    Check check;
    const QString name = connectionName();
    {
        // A copy is a data file, whatever engine the live register runs on.
        QSqlDatabase db = QSqlDatabase::addDatabase(SqlDialect::fileDriver, name);
        db.setDatabaseName(copyPath);
        db.setPassword(Installation::dataFileKey());
        if (!QFileInfo(copyPath).isFile())
            check.reason = QStringLiteral("La copie est introuvable.");
        else if (!db.open())
            check.reason = QStringLiteral("La copie ne s'ouvre pas avec la clé de l'installation : %1.")
                               .arg(FailureReason::ofOpening(db.lastError()));
        else
            check = checkOpened(db, integrity);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return check;
}

bool replaceSessions(const FieldMapList& sessions)
{
    WriteTransaction transaction;
    QSqlQuery query;
    bool done = transaction.isActive() && execBound(query, QStringLiteral("DELETE FROM sessions"));
    for (const FieldMap& row : sessions) {
        done = done
            && execBound(query,
                         QStringLiteral("INSERT INTO sessions (id, pseudo, societe, created, last_action_date)"
                                        " VALUES (?,?,?,?,?)"),
                         {row.value(QStringLiteral("id")).toLongLong(), row.value(QStringLiteral("pseudo")),
                          row.value(QStringLiteral("societe")), row.value(QStringLiteral("created")),
                          row.value(QStringLiteral("last_action_date"))});
    }
    return done && transaction.commit();
}

} // namespace RegisterCopies
