#include "workstationmemory.h"

#include "journal.h"
#include "seal.h"
#include "settings.h"
#include "signing.h"
#include "sqldialect.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>

namespace WorkstationMemory {

namespace {

const QString settingsKey = QStringLiteral("registresVus");
// A workstation that verified many copies forgets the oldest first.
constexpr int keptRecords = 200;

QString shortHex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex().left(16));
}

QString headText(const Head& head)
{
    return QStringLiteral("« %1 » n° %2 (%3)").arg(head.chain).arg(head.position).arg(shortHex(head.link));
}

QString shownDate(const QString& utc)
{
    QDateTime when = QDateTime::fromString(utc, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    when.setTimeSpec(Qt::UTC);
    return when.isValid() ? when.toLocalTime().toString(QStringLiteral("dd/MM/yyyy hh:mm")) : utc;
}

QJsonObject toJson(const Record& record)
{
    QJsonArray heads;
    for (const Head& head : record.heads)
        heads.append(QJsonObject{{QStringLiteral("chaine"), head.chain},
                                 {QStringLiteral("position"), QString::number(head.position)},
                                 {QStringLiteral("maillon"), QString::fromLatin1(head.link.toHex())}});
    return {{QStringLiteral("lieu"), record.location},
            {QStringLiteral("cle"), QString::fromLatin1(record.publicKey.toHex())},
            {QStringLiteral("tetes"), heads},
            {QStringLiteral("vu"), record.seenUtc}};
}

QList<Record> fromJson(const QByteArray& text)
{
    QList<Record> records;
    const QJsonArray all = QJsonDocument::fromJson(text).object().value(QStringLiteral("registres")).toArray();
    for (const QJsonValue& value : all) {
        const QJsonObject object = value.toObject();
        Record record;
        record.location = object.value(QStringLiteral("lieu")).toString();
        record.publicKey = QByteArray::fromHex(object.value(QStringLiteral("cle")).toString().toLatin1());
        record.seenUtc = object.value(QStringLiteral("vu")).toString();
        for (const QJsonValue& headValue : object.value(QStringLiteral("tetes")).toArray()) {
            const QJsonObject head = headValue.toObject();
            record.heads.append({head.value(QStringLiteral("chaine")).toString(),
                                 head.value(QStringLiteral("position")).toString().toLongLong(),
                                 QByteArray::fromHex(head.value(QStringLiteral("maillon")).toString().toLatin1())});
        }
        if (!record.location.isEmpty())
            records.append(record);
    }
    return records;
}

QByteArray toText(const QList<Record>& records)
{
    QJsonArray all;
    for (const Record& record : records)
        all.append(toJson(record));
    return QJsonDocument(QJsonObject{{QStringLiteral("registres"), all}}).toJson(QJsonDocument::Compact);
}

const Record* recordAt(const QList<Record>& records, const QString& location)
{
    for (const Record& record : records) {
        if (record.location == location)
            return &record;
    }
    return nullptr;
}

// The file's records complete the settings': a location the settings lack,
// or a chain whose head they lack or hold older, for the same key.
QList<Record> merged(QList<Record> records, const QList<Record>& more)
{
    for (const Record& other : more) {
        auto found = std::find_if(records.begin(), records.end(),
                                  [&](const Record& record) { return record.location == other.location; });
        if (found == records.end()) {
            records.append(other);
            continue;
        }
        if (found->publicKey != other.publicKey)
            continue;
        for (const Head& head : other.heads) {
            auto same = std::find_if(found->heads.begin(), found->heads.end(),
                                     [&](const Head& known) { return known.chain == head.chain; });
            if (same == found->heads.end())
                found->heads.append(head);
            else if (same->position < head.position)
                *same = head;
        }
    }
    return records;
}

bool failed(Observed* observed, const QSqlError& error)
{
    observed->error = error.text();
    return false;
}

// The newest signed head of each chain: its position first, then its link.
bool readHeads(const QSqlDatabase& db, Observed* observed)
{
    QSqlQuery newest(db);
    newest.setForwardOnly(true);
    if (!newest.exec(QStringLiteral("SELECT chaine, max(position) FROM actes_signes GROUP BY chaine ORDER BY chaine")))
        return failed(observed, newest.lastError());
    while (newest.next())
        observed->heads.append({newest.value(0).toString(), newest.value(1).toLongLong(), QByteArray()});
    if (newest.lastError().isValid())
        return failed(observed, newest.lastError());
    newest.finish();
    QSqlQuery link(db);
    link.setForwardOnly(true);
    if (!link.prepare(QStringLiteral("SELECT maillon FROM actes_signes WHERE chaine = ? AND position = ?")))
        return failed(observed, link.lastError());
    for (Head& head : observed->heads) {
        link.addBindValue(head.chain);
        link.addBindValue(head.position);
        if (!link.exec() || !link.next())
            return failed(observed, link.lastError());
        head.link = link.value(0).toByteArray();
        link.finish();
    }
    return true;
}

bool readHeld(const QSqlDatabase& db, const QList<Head>& wanted, Observed* observed)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral("SELECT count(*) FROM actes_signes WHERE chaine = ? AND position = ?"
                                      " AND maillon = ?")))
        return failed(observed, query.lastError());
    for (const Head& head : wanted) {
        query.addBindValue(head.chain);
        query.addBindValue(head.position);
        query.addBindValue(head.link);
        if (!query.exec() || !query.next())
            return failed(observed, query.lastError());
        if (query.value(0).toLongLong() > 0)
            observed->held.append(head);
        query.finish();
    }
    return true;
}

// The register's restore acts whose journal row a signed act covers: the
// account that restored signed a head at or after the row's link.
bool readRestores(const QSqlDatabase& db, Observed* observed)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT j.detail FROM journal j JOIN sceau s ON s.nature = 'journal'"
                                 " AND s.element_id = j.id WHERE j.acte = ? AND EXISTS (SELECT 1 FROM actes_signes a"
                                 " WHERE a.chaine = ? AND a.position >= s.id)"));
    query.addBindValue(Journal::label(Journal::Kind::Restauration));
    query.addBindValue(Signing::registerChain);
    if (!query.exec())
        return failed(observed, query.lastError());
    while (query.next())
        observed->replacedByRestore += parseReplacedHeads(query.value(0).toString());
    return !query.lastError().isValid() || failed(observed, query.lastError());
}

bool readSealed(const QSqlDatabase& db, const QSet<QString>& tables, Observed* observed)
{
    qint64 mark = 0;
    QSqlError error;
    if (!SqlDialect::readSealMark(db, &mark, &error))
        return failed(observed, error);
    observed->sealed = mark == Seal::sealedFileMark;
    if (observed->sealed || !tables.contains(QStringLiteral("sceau")))
        return true;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM sceau LIMIT 1) AS lien")) || !query.next())
        return failed(observed, query.lastError());
    observed->sealed = query.value(0).toLongLong() > 0;
    return true;
}

} // namespace

Observed observe(const QSqlDatabase& db, const QList<Head>& wanted)
{
    Observed observed;
    QSet<QString> tables;
    QSqlError error;
    if (!SqlDialect::tableNames(db, &tables, &error)) {
        observed.error = error.text();
        return observed;
    }
    if (!readSealed(db, tables, &observed))
        return observed;
    const bool keys
        = tables.contains(QStringLiteral("cle_registre")) && tables.contains(QStringLiteral("actes_signes"));
    if (keys) {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("SELECT cle_publique FROM cle_registre WHERE id = 1"))) {
            observed.error = query.lastError().text();
            return observed;
        }
        if (query.next())
            observed.publicKey = query.value(0).toByteArray();
        query.finish();
        if (!readHeads(db, &observed) || !readHeld(db, wanted, &observed))
            return observed;
        if (tables.contains(QStringLiteral("journal")) && tables.contains(QStringLiteral("sceau"))
            && !readRestores(db, &observed))
            return observed;
    }
    observed.complete = true;
    return observed;
}

Observed observeCopy(const QString& source, const QList<Head>& wanted, const QString& connectionName)
{
    Observed observed;
    {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(source, connectionName);
        if (SqlDialect::engine(db) == SqlDialect::Engine::File)
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
        if (db.open()) {
            QSqlError error;
            if (SqlDialect::beginSnapshot(db, &error)) {
                observed = observe(db, wanted);
                QSqlQuery(db).exec(QStringLiteral("COMMIT"));
            } else {
                observed.error = error.text();
            }
        } else {
            observed.error = db.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    return observed;
}

QString locationOf(const QString& path)
{
    if (path.contains(QLatin1String("://")))
        return path;
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

QString fileIn(const QString& secondFolder)
{
    QString who = QSysInfo::machineHostName() + QLatin1Char('-')
        + qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME"));
    who.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
    return QDir(secondFolder).filePath(QStringLiteral("ledgora-poste-%1.json").arg(who));
}

QList<Record> load(const QString& secondFolder)
{
    QList<Record> records = fromJson(Settings::value(settingsKey).toByteArray());
    if (secondFolder.isEmpty())
        return records;
    QFile file(fileIn(secondFolder));
    if (QFileInfo(file.fileName()).isSymLink() || !file.open(QIODevice::ReadOnly))
        return records;
    return merged(records, fromJson(file.read(1 << 20)));
}

bool save(const QList<Record>& records, const QString& secondFolder, QString* problem)
{
    const QByteArray text = toText(records);
    Settings::setValue(settingsKey, QString::fromUtf8(text));
    if (secondFolder.isEmpty())
        return true;
    const QString path = fileIn(secondFolder);
    if (QFileInfo(path).isSymLink()) {
        *problem = QStringLiteral("%1 est un lien : la mémoire du poste n'y est pas écrite.").arg(path);
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(text) != text.size() || !file.commit()) {
        *problem = QStringLiteral("la mémoire du poste n'a pas pu être écrite dans %1 : %2")
                       .arg(QDir::toNativeSeparators(path), file.errorString());
        file.cancelWriting();
        return false;
    }
    return true;
}

QList<Head> rememberedHeads(const QList<Record>& records, const QString& location)
{
    const Record* record = recordAt(records, location);
    return record ? record->heads : QList<Head>();
}

QStringList missing(const QList<Record>& records, const QString& location, const Observed& observed)
{
    const Record* record = recordAt(records, location);
    if (!record)
        return {};
    const QString seen = shownDate(record->seenUtc);
    if (!record->publicKey.isEmpty() && record->publicKey != observed.publicKey) {
        if (observed.publicKey.isEmpty())
            return {QStringLiteral("le registre n'a plus la clé de son administrateur (%1) que ce poste lui a vue"
                                   " le %2")
                        .arg(shortHex(record->publicKey), seen)};
        return {QStringLiteral("le registre porte la clé d'administrateur %1, pas la clé %2 que ce poste lui a"
                               " vue le %3 : c'est un autre registre")
                    .arg(shortHex(observed.publicKey), shortHex(record->publicKey), seen)};
    }
    if (!observed.sealed && !record->heads.isEmpty())
        return {QStringLiteral("le registre n'est plus scellé, alors que ce poste l'a vu scellé le %1 (tête %2)")
                    .arg(seen, headText(record->heads.first()))};
    QStringList absent;
    for (const Head& head : record->heads) {
        if (observed.held.contains(head))
            continue;
        const bool explained = std::any_of(
            observed.replacedByRestore.cbegin(), observed.replacedByRestore.cend(),
            [&](const Head& replaced) { return replaced.chain == head.chain && replaced.position >= head.position; });
        if (!explained)
            absent << QStringLiteral("la tête %1 que ce poste a vue le %2 est absente du registre, et aucune"
                                     " restauration signée ne l'explique")
                          .arg(headText(head), seen);
    }
    return absent;
}

QList<Record> advanced(const QList<Record>& records, const QString& location, const Observed& observed,
                       const QString& nowUtc)
{
    QList<Record> kept;
    for (const Record& record : records) {
        if (record.location != location)
            kept.append(record);
    }
    kept.append({location, observed.publicKey, observed.heads, nowUtc});
    while (kept.size() > keptRecords)
        kept.removeFirst();
    return kept;
}

QStringList checkAndRemember(const QString& location, const Observed& observed, bool accept,
                             const QString& secondFolder, QString* problem)
{
    const QList<Record> records = load(secondFolder);
    const QStringList absent = missing(records, location, observed);
    // Only a register with signing keys has an identity to remember.
    if (absent.isEmpty() && accept && !observed.publicKey.isEmpty()) {
        const QString now = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        save(advanced(records, location, observed, now), secondFolder, problem);
    }
    return absent;
}

QString fingerprintText(const QByteArray& publicKey, const QList<Head>& heads)
{
    if (publicKey.isEmpty())
        return QString();
    QStringList parts{QStringLiteral("clé %1").arg(shortHex(publicKey))};
    for (const Head& head : heads)
        parts << QStringLiteral("%1 n° %2 : %3").arg(head.chain).arg(head.position).arg(shortHex(head.link));
    return parts.join(QStringLiteral(" ; "));
}

QString currentFingerprint()
{
    const Observed observed = observe(QSqlDatabase::database(), {});
    return observed.complete ? fingerprintText(observed.publicKey, observed.heads) : QString();
}

QString editionFooter()
{
    const QString seal = Seal::currentFingerprint().footerText();
    const QString fingerprint = currentFingerprint();
    if (fingerprint.isEmpty())
        return seal;
    return seal.isEmpty() ? QStringLiteral("Empreinte : ") + fingerprint
                          : seal + QStringLiteral(" — empreinte : ") + fingerprint;
}

QString replacedHeadsText(const QList<Head>& heads)
{
    QStringList parts;
    for (const Head& head : heads)
        parts << QStringLiteral("%1 n° %2 (%3)")
                     .arg(head.chain)
                     .arg(head.position)
                     .arg(QString::fromLatin1(head.link.toHex()));
    return parts.isEmpty() ? QString() : QStringLiteral("têtes remplacées : ") + parts.join(QStringLiteral(", "));
}

QList<Head> parseReplacedHeads(const QString& detail)
{
    QList<Head> heads;
    const int from = detail.indexOf(QStringLiteral("têtes remplacées : "));
    if (from < 0)
        return heads;
    static const QRegularExpression head(QStringLiteral("(\\S+) n° (\\d+) \\(([0-9a-f]{64})\\)"));
    auto matches = head.globalMatch(detail.mid(from));
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        heads.append(
            {match.captured(1), match.captured(2).toLongLong(), QByteArray::fromHex(match.captured(3).toLatin1())});
    }
    return heads;
}

} // namespace WorkstationMemory
