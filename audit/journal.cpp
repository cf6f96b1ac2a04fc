#include "journal.h"

#include "auditsql.h"
#include "personalvalues.h"
#include "seal.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlQuery>
#include <QSysInfo>

#include <memory>

namespace Journal {

namespace {

std::function<QString()>& accountSource()
{
    static std::function<QString()> source;
    return source;
}

QString dateText(const QDateTime& when)
{
    return when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QVariant idOrNull(qint64 id)
{
    return id > 0 ? QVariant(id) : QVariant(QVariant::LongLong);
}

} // namespace

QString label(Kind kind)
{
    switch (kind) {
    case Kind::Connexion:
        return QStringLiteral("Connexion");
    case Kind::Deconnexion:
        return QStringLiteral("Déconnexion");
    case Kind::BrouillonCree:
        return QStringLiteral("Fiche en attente créée");
    case Kind::BrouillonModifie:
        return QStringLiteral("Fiche en attente modifiée");
    case Kind::BrouillonSupprime:
        return QStringLiteral("Fiche en attente supprimée");
    case Kind::Validation:
        return QStringLiteral("Validation");
    case Kind::FicheModifiee:
        return QStringLiteral("Fiche du registre modifiée");
    case Kind::RegistreImprime:
        return QStringLiteral("Registre imprimé");
    case Kind::RegistreExporte:
        return QStringLiteral("Registre exporté");
    case Kind::ListeImprimee:
        return QStringLiteral("Liste imprimée");
    case Kind::Import:
        return QStringLiteral("Import");
    case Kind::Restauration:
        return QStringLiteral("Restauration");
    case Kind::Anonymisation:
        return QStringLiteral("Anonymisation");
    case Kind::CompteCree:
        return QStringLiteral("Compte créé");
    case Kind::CompteModifie:
        return QStringLiteral("Compte modifié");
    case Kind::CompteSupprime:
        return QStringLiteral("Compte supprimé");
    case Kind::SocieteCreee:
        return QStringLiteral("Société créée");
    case Kind::SocieteModifiee:
        return QStringLiteral("Société modifiée");
    case Kind::SocieteSupprimee:
        return QStringLiteral("Société supprimée");
    case Kind::Refus:
        return QStringLiteral("Refus");
    case Kind::RegistreCree:
        return QStringLiteral("Registre créé");
    case Kind::RegistreScelle:
        return QStringLiteral("Registre scellé");
    case Kind::RegistreAltere:
        return QStringLiteral("Registre modifié hors du programme");
    case Kind::RegistreDemonstration:
        return QStringLiteral("Registre de démonstration rempli");
    case Kind::PieceJointeAjoutee:
        return QStringLiteral("Pièce jointe ajoutée");
    case Kind::PieceJointeRetiree:
        return QStringLiteral("Pièce jointe retirée");
    case Kind::CodeSecoursRenouvele:
        return QStringLiteral("Code de secours renouvelé");
    }
    return QString();
}

void setAccountSource(std::function<QString()> source)
{
    accountSource() = std::move(source);
}

QString currentAccount()
{
    const QString account = accountSource() ? accountSource()() : QString();
    if (!account.isEmpty())
        return account;
    const QString program = QCoreApplication::applicationName();
    return program.isEmpty() ? QStringLiteral("(programme)") : QStringLiteral("(%1)").arg(program);
}

QString machineName()
{
    const QString name = QSysInfo::machineHostName();
    return name.isEmpty() ? QStringLiteral("(inconnu)") : name;
}

bool record(const Act& act, Seal::Writer* seal)
{
    AuditSql::JoinedTransaction transaction;
    if (!transaction.isActive())
        return false;
    // A writer of its own reads the chain before the row exists.
    std::unique_ptr<Seal::Writer> own;
    if (!seal) {
        own = std::make_unique<Seal::Writer>();
        seal = own.get();
    }
    if (!seal->isReady())
        return false;
    // The row's values in the order the seal reads them, as the file keeps
    // them (valid Unicode, ids as digits or nothing): its link is made from
    // them without reading the row back.
    const QDateTime now = QDateTime::currentDateTime();
    const auto stored = [](const QString& text) { return AuditSql::text(QString::fromUtf8(text.toUtf8())); };
    const auto id = [](qint64 value) { return value > 0 ? QString::number(value) : QString(QLatin1String("")); };
    const QStringList values{dateText(now.toUTC()), dateText(now),     stored(currentAccount()), stored(machineName()),
                             label(act.kind),       id(act.societeId), id(act.personneId),       stored(act.champ),
                             stored(act.avant),     stored(act.apres), stored(act.detail)};
    QSqlQuery* insert = AuditSql::prepared(
        QStringLiteral("INSERT INTO journal (date_utc, date_locale, compte, poste, acte, societe_id, personne_id,"
                       " champ, valeur_avant, valeur_apres, detail) VALUES (?,?,?,?,?,?,?,?,?,?,?)"));
    if (!AuditSql::execPrepared(insert,
                                {values.at(0), values.at(1), values.at(2), values.at(3), values.at(4),
                                 idOrNull(act.societeId), idOrNull(act.personneId), values.at(7), values.at(8),
                                 values.at(9), values.at(10)}))
        return false;
    const qint64 row = insert->lastInsertId().toLongLong();
    QStringList covered = values;
    if ((Seal::sealing() && !PersonalValues::protect(Seal::Nature::Journal, row, &covered))
        || !seal->add(Seal::Nature::Journal, row, Seal::ajout, 0, covered) || (own && !own->finish()))
        return false;
    return transaction.commit();
}

QList<Row> read(const Filter& filter, bool* ok)
{
    QString sql = QStringLiteral(
        "SELECT j.id, j.date_utc, j.date_locale, j.compte, j.poste, j.acte, j.societe_id, j.personne_id, j.champ,"
        " j.valeur_avant, j.valeur_apres, j.detail, p.nom, p.prenom"
        " FROM journal j LEFT JOIN personnes p ON p.id = j.personne_id WHERE 1 = 1");
    QVariantList values;
    if (!filter.compte.isEmpty()) {
        sql += QStringLiteral(" AND j.compte = ?");
        values << filter.compte;
    }
    if (filter.from.isValid()) {
        sql += QStringLiteral(" AND j.date_locale >= ?");
        values << filter.from.toString(QStringLiteral("yyyy-MM-dd"));
    }
    if (filter.to.isValid()) {
        sql += QStringLiteral(" AND j.date_locale < ?");
        values << filter.to.addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
    }
    sql += QStringLiteral(" ORDER BY j.id ASC");

    const QString personne = filter.personne.trimmed();
    QList<Row> rows;
    QSqlQuery query;
    query.setForwardOnly(true);
    *ok = AuditSql::exec(query, sql, values);
    if (!*ok)
        return rows;
    while (query.next()) {
        Row row;
        row.id = query.value(0).toLongLong();
        row.dateUtc = query.value(1).toString();
        row.dateLocale = query.value(2).toString();
        row.compte = query.value(3).toString();
        row.poste = query.value(4).toString();
        row.acte = query.value(5).toString();
        row.societeId = query.value(6).toLongLong();
        row.personneId = query.value(7).toLongLong();
        row.champ = query.value(8).toString();
        row.avant = query.value(9).toString();
        row.apres = query.value(10).toString();
        row.detail = query.value(11).toString();
        row.personne
            = QStringList{query.value(12).toString(), query.value(13).toString()}.join(QLatin1Char(' ')).trimmed();
        // Compared here rather than in SQL, whose LIKE ignores the case of
        // ASCII letters only: "lefè" finds "LEFÈVRE". A deleted draft is
        // found by the name its rows recorded.
        const QString name = row.personne.isEmpty() && row.personneId > 0 ? row.detail : row.personne;
        if (!personne.isEmpty() && !name.contains(personne, Qt::CaseInsensitive))
            continue;
        rows.append(row);
    }
    if (query.lastError().isValid()) {
        AuditSql::lastFailure() = query.lastError();
        *ok = false;
        rows.clear();
    }
    return rows;
}

QStringList accounts(bool* ok)
{
    QStringList names;
    QSqlQuery query;
    query.setForwardOnly(true);
    *ok = AuditSql::exec(query, QStringLiteral("SELECT DISTINCT compte FROM journal ORDER BY compte ASC"));
    while (*ok && query.next())
        names << query.value(0).toString();
    if (query.lastError().isValid()) {
        AuditSql::lastFailure() = query.lastError();
        *ok = false;
        names.clear();
    }
    return names;
}

QString line(const Row& row)
{
    QStringList parts{row.dateLocale, QStringLiteral("UTC ") + row.dateUtc, row.compte, row.poste, row.acte};
    if (!row.personne.isEmpty())
        parts << row.personne;
    if (!row.champ.isEmpty())
        parts << QStringLiteral("%1 : « %2 » → « %3 »").arg(row.champ, row.avant, row.apres);
    if (!row.detail.isEmpty())
        parts << row.detail;
    return parts.join(QStringLiteral(" | "));
}

} // namespace Journal
