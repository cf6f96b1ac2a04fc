#include "importpreview.h"

#include "textfold.h"

#include <QSet>

namespace ImportPreview {

namespace {

QString u8(const char* text)
{
    return QString::fromUtf8(text);
}

// The columns an import compares with a registered entry, as the user reads them.
const QList<QPair<QString, QString>>& comparedFields()
{
    static const QList<QPair<QString, QString>> fields{
        {QStringLiteral("type_contrat"), u8("Type de contrat")},
        {QStringLiteral("poste"), u8("Emploi")},
        {QStringLiteral("cadre"), u8("Cadre")},
        {QStringLiteral("temps_partiel"), u8("Temps partiel")},
    };
    return fields;
}

QString shownValue(const QString& field, const QString& value)
{
    if (value.isEmpty())
        return u8("(vide)");
    if (field == QLatin1String("cadre") || field == QLatin1String("temps_partiel"))
        return value == QLatin1String("1") ? u8("Oui") : u8("Non");
    if (field == QLatin1String("poste"))
        return u8("« %1 »").arg(value);
    return value;
}

QString nameKey(const QString& nom, const QString& prenom, const QString& storedBirth)
{
    return TextFold::key(nom) + QLatin1Char('|') + TextFold::key(prenom) + QLatin1Char('|') + storedBirth;
}

QString personLabel(const FieldMap& values)
{
    return (values.value(QStringLiteral("nom")) + QLatin1Char(' ') + values.value(QStringLiteral("prenom"))).trimmed();
}

// The same contract met twice (the DSN of two months): the later one holds,
// keeping an exit date only the earlier one gives.
ImportEntries withoutRepeats(const ImportEntries& entries)
{
    ImportEntries kept;
    QHash<QString, int> byKey;
    for (const ImportEntry& entry : entries) {
        const FieldMap& v = entry.values;
        const QString nir = nirBody(v.value(QStringLiteral("numero_ss")));
        const QString person = nir.isEmpty()
            ? nameKey(v.value(QStringLiteral("nom")), v.value(QStringLiteral("prenom")),
                      v.value(QStringLiteral("date_naissance")))
            : nir;
        const QString key = person + QLatin1Char('#') + v.value(QStringLiteral("date_entree"));
        const auto found = byKey.constFind(key);
        if (found == byKey.cend()) {
            byKey.insert(key, kept.size());
            kept << entry;
            continue;
        }
        ImportEntry& earlier = kept[found.value()];
        ImportEntry later = entry;
        if (later.values.value(QStringLiteral("date_sortie")).isEmpty()) {
            later.values[QStringLiteral("date_sortie")] = earlier.values.value(QStringLiteral("date_sortie"));
            later.exitReason = earlier.exitReason;
        }
        earlier = later;
    }
    return kept;
}

Proposal newEntry(const ImportEntry& entry, bool knownPerson)
{
    const FieldMap& v = entry.values;
    Proposal p;
    p.kind = Kind::NewEntry;
    p.person = personLabel(v);
    p.action = knownPerson ? u8("Nouveau contrat (brouillon)") : u8("Nouvelle personne (brouillon)");
    QStringList parts;
    for (const char* field : {"type_contrat", "poste"}) {
        if (!v.value(QLatin1String(field)).isEmpty())
            parts << v.value(QLatin1String(field));
    }
    if (!v.value(QStringLiteral("date_entree")).isEmpty())
        parts << u8("entrée le %1").arg(v.value(QStringLiteral("date_entree")));
    if (!v.value(QStringLiteral("date_sortie")).isEmpty())
        parts << u8("sortie le %1").arg(v.value(QStringLiteral("date_sortie")))
                + (entry.exitReason.isEmpty() ? QString() : QStringLiteral(" (") + entry.exitReason + QLatin1Char(')'));
    p.detail = parts.join(QStringLiteral(", "));
    p.missing = entry.missing;
    p.source = entry.source;
    p.values = v;
    return p;
}

// The changes and exit a matched entry gets from the source.
void compare(const ImportEntry& entry, const FieldMap& stored, QList<Proposal>* proposals)
{
    const FieldMap& v = entry.values;
    Proposal base;
    base.person = personLabel(stored);
    base.source = entry.source;
    base.personneId = stored.value(QStringLiteral("id")).toInt();
    base.draft = stored.value(QStringLiteral("brouillon")) == QLatin1String("1");

    Proposal change = base;
    change.kind = Kind::Change;
    change.action = base.draft ? u8("Modification (brouillon)") : u8("Modification");
    QStringList changes;
    FieldMap merged = stored;
    for (const auto& [field, label] : comparedFields()) {
        const QString value = v.value(field);
        if (value.isEmpty() || value == stored.value(field))
            continue;
        change.values.insert(field, value);
        merged[field] = value;
        changes << u8("%1 : %2 → %3").arg(label, shownValue(field, stored.value(field)), shownValue(field, value));
    }
    if (!changes.isEmpty()) {
        change.detail = changes.join(QStringLiteral(" ; "));
        change.missing = contractMentions(merged);
        *proposals << change;
    }

    const QString exit = v.value(QStringLiteral("date_sortie"));
    const QString storedExit = stored.value(QStringLiteral("date_sortie"));
    if (!exit.isEmpty() && myDatabase::toStoredDate(exit) != storedExit) {
        Proposal ending = base;
        ending.kind = Kind::Exit;
        ending.action = u8("Date de sortie");
        ending.values.insert(QStringLiteral("date_sortie"), exit);
        ending.detail = storedExit.isEmpty()
            ? u8("sortie le %1").arg(exit)
            : u8("Date de sortie : %1 → %2").arg(myDatabase::toShownDate(storedExit), exit);
        if (!entry.exitReason.isEmpty())
            ending.detail += QStringLiteral(" (") + entry.exitReason + QLatin1Char(')');
        *proposals << ending;
    }
}

// A stored entry as the store takes it back: dates "dd/MM/yyyy".
FieldMap towardsStore(const FieldMap& stored)
{
    FieldMap map;
    for (const QString& field : myDatabase::personneFields())
        map.insert(field, stored.value(field));
    for (const QString& field : myDatabase::personneDateFields()) {
        const QString shown = myDatabase::toShownDate(map.value(field));
        if (!shown.isEmpty())
            map[field] = shown;
    }
    return map;
}

} // namespace

QString nirBody(const QString& numero)
{
    QString nir = numero;
    nir.remove(QLatin1Char(' '));
    return nir.size() >= 13 ? nir.left(13).toUpper() : QString();
}

bool CompanyRegister::load(myDatabase* db, int societeId)
{
    m_rows.clear();
    m_byNir.clear();
    m_byName.clear();
    bool read = false;
    const FieldMapList rows = db->importComparisonEntries(societeId, &read);
    if (!read)
        return false;
    m_rows.reserve(rows.size());
    for (const FieldMap& row : rows) {
        m_rows << row;
        index(m_rows.size() - 1);
    }
    return true;
}

void CompanyRegister::index(int row)
{
    const FieldMap& r = m_rows.at(row);
    const QString nir = nirBody(r.value(QStringLiteral("numero_ss")));
    if (!nir.isEmpty())
        m_byNir[nir] << row;
    const QString prenom = r.value(QStringLiteral("prenom"));
    const QString birth = r.value(QStringLiteral("date_naissance"));
    QSet<QString> keys;
    for (const char* name : {"nom", "nom_naissance"}) {
        if (!r.value(QLatin1String(name)).isEmpty())
            keys.insert(nameKey(r.value(QLatin1String(name)), prenom, birth));
    }
    for (const QString& key : qAsConst(keys))
        m_byName[key] << row;
}

QVector<int> CompanyRegister::personRows(const FieldMap& entry) const
{
    const QString nir = nirBody(entry.value(QStringLiteral("numero_ss")));
    if (!nir.isEmpty() && m_byNir.contains(nir))
        return m_byNir.value(nir);
    const QString prenom = entry.value(QStringLiteral("prenom"));
    const QString birth = myDatabase::toStoredDate(entry.value(QStringLiteral("date_naissance")));
    if (prenom.isEmpty() || birth.isEmpty())
        return {};
    QVector<int> found;
    for (const char* name : {"nom", "nom_naissance"}) {
        const QString nom = entry.value(QLatin1String(name));
        if (nom.isEmpty())
            continue;
        for (const int row : m_byName.value(nameKey(nom, prenom, birth))) {
            // Two numbers that differ are two people, whatever their names.
            const QString other = nirBody(m_rows.at(row).value(QStringLiteral("numero_ss")));
            if ((nir.isEmpty() || other.isEmpty() || other == nir) && !found.contains(row))
                found << row;
        }
    }
    return found;
}

Counts count(const QList<Proposal>& proposals, bool checkedOnly)
{
    Counts counts;
    for (const Proposal& p : proposals) {
        if (checkedOnly && !p.checked)
            continue;
        switch (p.kind) {
        case Kind::NewEntry:
            ++counts.newEntries;
            break;
        case Kind::Change:
            ++counts.changes;
            break;
        case Kind::Exit:
            ++counts.exits;
            break;
        }
    }
    return counts;
}

QList<Proposal> build(const ImportEntries& entries, const CompanyRegister& company)
{
    QList<Proposal> proposals;
    for (const ImportEntry& entry : withoutRepeats(entries)) {
        const QVector<int> rows = company.personRows(entry.values);
        const QString start = myDatabase::toStoredDate(entry.values.value(QStringLiteral("date_entree")));
        const auto contract = std::find_if(rows.cbegin(), rows.cend(), [&](int row) {
            return company.row(row).value(QStringLiteral("date_entree")) == start;
        });
        if (contract == rows.cend())
            proposals << newEntry(entry, !rows.isEmpty());
        else
            compare(entry, company.row(*contract), &proposals);
    }
    return proposals;
}

QStringList establishments(const ImportEntries& entries)
{
    QStringList sirets;
    for (const ImportEntry& entry : entries) {
        if (!entry.siret.isEmpty() && !sirets.contains(entry.siret))
            sirets << entry.siret;
    }
    return sirets;
}

ImportEntries entriesFor(const ImportEntries& entries, const QMap<QString, int>& companyOfSiret, int societeId)
{
    ImportEntries kept;
    for (const ImportEntry& entry : entries) {
        if (entry.siret.isEmpty() || companyOfSiret.value(entry.siret) == societeId)
            kept << entry;
    }
    return kept;
}

QString journalText(const QStringList& sources, const Counts& written, int establishments)
{
    QString text = u8("%1 : %2 fiche(s) en attente créée(s), %3 modification(s), %4 date(s) de sortie")
                       .arg(sources.isEmpty() ? u8("(source inconnue)") : sources.join(QStringLiteral(", ")))
                       .arg(written.newEntries)
                       .arg(written.changes)
                       .arg(written.exits);
    if (establishments > 0)
        text += u8(", %1 établissement(s) rattaché(s)").arg(establishments);
    return text;
}

bool apply(myDatabase* db, int societeId, const QList<Proposal>& proposals, const QMap<QString, int>& remember,
           const QStringList& sources, QString* error)
{
    if (!db->allow(Roles::Act::Import)) {
        if (error)
            *error = db->lastError();
        return false;
    }
    // The changes of one entry are written by one update.
    QMap<int, FieldMap> changesByEntry;
    for (const Proposal& p : proposals) {
        if (p.checked && p.kind != Kind::NewEntry) {
            FieldMap& changes = changesByEntry[p.personneId];
            for (auto it = p.values.cbegin(); it != p.values.cend(); ++it)
                changes.insert(it.key(), it.value());
        }
    }
    QString reason;
    const bool written = db->inOneTransaction([&] {
        for (auto it = remember.cbegin(); it != remember.cend(); ++it) {
            if (!db->rememberEtablissementDsn(it.key(), it.value()))
                return reason = db->lastError(), false;
        }
        for (const Proposal& p : proposals) {
            if (p.checked && p.kind == Kind::NewEntry && db->insertPersonne(p.values, societeId) <= 0)
                return reason = u8("%1 : %2").arg(p.person, db->lastError()), false;
        }
        for (auto it = changesByEntry.cbegin(); it != changesByEntry.cend(); ++it) {
            const FieldMap stored = db->getPersonne(it.key());
            if (stored.value(QStringLiteral("societe_id")).toInt() != societeId)
                return reason = u8("la fiche n° %1 n'est plus dans cette société : elle a pu être modifiée depuis un"
                                   " autre poste. Relancez l'import.")
                                    .arg(it.key()),
                       false;
            FieldMap map = towardsStore(stored);
            for (auto change = it.value().cbegin(); change != it.value().cend(); ++change)
                map[change.key()] = change.value();
            if (!db->updatePersonne(it.key(), map))
                return reason = u8("%1 : %2").arg(personLabel(stored), db->lastError()), false;
        }
        // The import as one act, beside the rows of each entry it wrote.
        return db->journal(
            {Journal::Kind::Import, journalText(sources, count(proposals, true), remember.size()), societeId});
    });
    if (!written && error)
        *error = reason.isEmpty() ? db->lastError() : reason;
    return written;
}

QString describe(const Proposal& p)
{
    QString line = p.action + QStringLiteral(" : ") + p.person;
    if (!p.detail.isEmpty())
        line += QStringLiteral(" — ") + p.detail;
    if (!p.missing.isEmpty())
        line += u8(" [manque : %1]").arg(p.missing.join(QStringLiteral(", ")));
    if (!p.source.isEmpty())
        line += QStringLiteral(" (") + p.source + QLatin1Char(')');
    return line;
}

} // namespace ImportPreview
