/*
 * Turns the entries read from a DSN or a spreadsheet into proposals for one company's register,
 * and writes the ones the user keeps. build() first screens the entries: social-security numbers
 * shared by two identities, values too long to print, and the same contract met twice. It then
 * matches each entry against a CompanyRegister filled beforehand by load(), giving a new entry,
 * changes, an exit or a notice, and undoes the records of declarations the source cancels or
 * replaces. Proposals keep each proposal as bytes, rebuilt on every at(). apply() writes the
 * checked ones in one transaction, with the DSN records a later cancellation needs.
 */
#include "importpreview.h"

#include "packedform.h"
#include "personqueries.h"
#include "textfold.h"
#include "vocabulary.h"

#include <QSet>

namespace ImportPreview {

namespace {

// A literal of this file, read as UTF-8 so its accents and signs survive.
QString u8(const char* text)
{
    return QString::fromUtf8(text);
}

// The columns an import compares with a registered entry, as the user reads them.
const QList<QPair<QString, QString>>& comparedFields()
{
    // Built once, on the first call. Each pair is a column key and its import label, and compare()
    // walks them in this order, which is the order of its detail text.
    static const QList<QPair<QString, QString>> fields = [] {
        using namespace Vocabulary::Field;
        QList<QPair<QString, QString>> list;
        for (const char* field : {typeContrat, poste, cadre, tempsPartiel})
            list.append({QString::fromLatin1(field), Vocabulary::label(field, Vocabulary::Place::Import)});
        return list;
    }();
    return fields;
}

// A value as the preview prints it: an empty one as "(vide)", a flag as Oui for "1" and Non for
// anything else, a job title in French quotes, and any other value unchanged.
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

// The name-matching key: the folded name and first name, then the birth date exactly as given,
// joined by '|'. CompanyRegister indexes rows with their stored birth date, so a register lookup
// must pass the date in stored form, while identity() compares entries only with entries.
QString nameKey(const QString& nom, const QString& prenom, const QString& storedBirth)
{
    return TextFold::key(nom) + QLatin1Char('|') + TextFold::key(prenom) + QLatin1Char('|') + storedBirth;
}

// Trimmed, so that a missing name or first name leaves no stray space.
QString personLabel(const FieldMap& values)
{
    return (values.value(QStringLiteral("nom")) + QLatin1Char(' ') + values.value(QStringLiteral("prenom"))).trimmed();
}

// Who the entry says the person is, whatever the number: birth name (else
// name), first name, birth date.
QString identity(const FieldMap& v)
{
    const QString birthName = v.value(QStringLiteral("nom_naissance"));
    return nameKey(birthName.isEmpty() ? v.value(QStringLiteral("nom")) : birthName, v.value(QStringLiteral("prenom")),
                   v.value(QStringLiteral("date_naissance")));
}

// 64 bits of a key: a million entries are indexed by these, and the few
// that share them compared by their keys.
quint64 hash64(const QString& key)
{
    // Two 32-bit hashes of the key under two seeds, one in each half. build() then sets the low
    // bit, so that 0 stays free to mean "no key".
    return (quint64(qHash(key, 0x9e3779b9U)) << 32) | qHash(key, 0x85ebca6bU);
}

// The entries' indices grouped by a key's hash, each group in entry order:
// the groups of more than one entry.
QVector<QVector<int>> sharedHashes(const QVector<quint64>& hashes)
{
    // Zero marks an entry without a key (no social-security number); such an entry joins no group.
    QVector<int> order;
    for (int i = 0; i < hashes.size(); ++i) {
        if (hashes.at(i) != 0)
            order << i;
    }
    // Stable, so the entries of one hash stay in entry order. Example: hashes [5, 0, 3, 5, 3] give
    // the order [2, 4, 0, 3] and the groups [2, 4] and [0, 3].
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return hashes.at(a) < hashes.at(b); });
    QVector<QVector<int>> groups;
    for (int start = 0; start < order.size();) {
        int end = start + 1;
        while (end < order.size() && hashes.at(order.at(end)) == hashes.at(order.at(start)))
            ++end;
        // A run of one is a unique key and needs no second reading.
        if (end - start > 1)
            groups << order.mid(start, end - start);
        start = end;
    }
    return groups;
}

// Two identities under one social-security number: each entry names the
// other, for the user to tell which is right. `nirHashes` hash each entry's
// number (0: none).
void sharedNumbers(ImportEntries* entries, const QVector<quint64>& nirHashes)
{
    // Only groups of two or more entries with one hash are read back whole; every other entry
    // stays packed.
    for (const QVector<int>& group : sharedHashes(nirHashes)) {
        QHash<int, ImportEntry> read;
        QMap<QString, QVector<int>> byNir; // a hash may be shared by two numbers
        for (const int i : group) {
            read.insert(i, entries->at(i));
            // Regrouped by the number itself, since equal hashes only suggest equal numbers.
            byNir[nirBody(read.value(i).values.value(QStringLiteral("numero_ss")))] << i;
        }
        for (const QVector<int>& same : qAsConst(byNir)) {
            for (const int i : same) {
                ImportEntry& mine = read[i];
                for (const int j : same) {
                    const ImportEntry& other = read[j];
                    // One identity under one number is the same person, possibly met twice, and
                    // withoutRepeats() deals with that; an entry also meets itself here and is
                    // skipped this way. Each entry of a pair gets its own issue, so neither is
                    // checked by default.
                    if (identity(mine.values) == identity(other.values))
                        continue;
                    mine.issues << u8("même N° de sécurité sociale que %1, né(e) le %2 (%3) : deux identités,"
                                      " une seule est la bonne")
                                       .arg(personLabel(other.values),
                                            other.values.value(QStringLiteral("date_naissance")), other.source);
                }
            }
        }
        // Only an entry that gained an issue is packed again; comparing its issue count with the
        // packed copy's tells which.
        for (const int i : group) {
            if (read.value(i).issues.size() != entries->at(i).issues.size())
                entries->replace(i, read.value(i));
        }
    }
}

// Falls back to the key when the vocabulary has no label for the column.
QString columnLabel(const QString& field)
{
    const QString label = Vocabulary::label(field.toLatin1().constData(), Vocabulary::Place::Import);
    return label.isEmpty() ? field : label;
}

// Values longer than the register prints are cut, and said so.
bool tooLong(ImportEntry* entry)
{
    // The issue count on entry tells whether this call added any. Each value over its limit adds
    // one issue and is cut in place. Example: a 120-character value against a limit of 100 is cut
    // to 100, and the issue names 120 and 100.
    const int issues = entry->issues.size();
    for (auto it = entry->values.begin(); it != entry->values.end(); ++it) {
        const int limit = printableLength(it.key());
        if (it.value().size() <= limit)
            continue;
        entry->issues << u8("%1 de %2 caractères, plus que les %3 que le registre imprime : coupé à %3 s'il est"
                            " importé")
                             .arg(columnLabel(it.key()))
                             .arg(it.value().size())
                             .arg(limit);
        it.value().truncate(limit);
    }
    return entry->issues.size() != issues;
}

// The person (number and identity) and first day of an entry's contract.
QString repeatKey(const ImportEntry& entry)
{
    const FieldMap& v = entry.values;
    const QString nir = nirBody(v.value(QStringLiteral("numero_ss")));
    // With a number, the key holds both the number and the identity, so two people sharing one
    // number are never merged. The start date closes the key, so contracts of one person that
    // start on different days never count as repeats.
    const QString person = nir.isEmpty() ? identity(v) : nir + QLatin1Char('|') + identity(v);
    return person + QLatin1Char('#') + v.value(QStringLiteral("date_entree"));
}

// Two entries of one person starting on one day are one contract unless
// their payroll numbers tell two apart.
bool sameContract(const ImportEntry& a, const ImportEntry& b)
{
    // A missing payroll number counts as a match, so an entry without one merges with any contract
    // of that person and day. Two numbers match only under the same establishment.
    return a.contractNumber.isEmpty() || b.contractNumber.isEmpty()
        || (a.siret == b.siret && a.contractNumber == b.contractNumber);
}

// The same contract met twice (the DSN of two months): the later one holds,
// keeping an exit date and a contract number only the earlier one gives.
// `keyHashes` hash each entry's repeatKey().
ImportEntries withoutRepeats(const ImportEntries& entries, const QVector<quint64>& keyHashes)
{
    // A merged entry lives on at the position of its contract's first entry; each later one is
    // dropped.
    QVector<bool> dropped(entries.size(), false);
    QHash<int, ImportEntry> merged; // by the first entry of its contract
    for (const QVector<int>& group : sharedHashes(keyHashes)) {
        QMap<QString, QVector<int>> byKey; // a hash may be shared by two keys
        QHash<int, ImportEntry> read;
        for (const int i : group) {
            read.insert(i, entries.at(i));
            // Regrouped by the exact key, since one hash can stand for two keys.
            byKey[repeatKey(read.value(i))] << i;
        }
        for (const QVector<int>& same : qAsConst(byKey)) {
            QVector<int> firsts; // of each contract
            for (const int i : same) {
                ImportEntry later = read.value(i);
                // Entries come in entry order, so the first of each contract is the earliest.
                // `read` already holds that entry merged with any earlier repeats, so a number
                // picked up from one repeat is seen by the next.
                const auto first = std::find_if(firsts.cbegin(), firsts.cend(),
                                                [&](int f) { return sameContract(read.value(f), later); });
                if (first == firsts.cend()) {
                    firsts << i;
                    continue;
                }
                const ImportEntry& earlier = read.value(*first);
                // The later entry wins on every value except an exit date it lacks, which comes
                // with its reason. Example: entry 2 (exit given, number 00001) and entry 7 (no
                // exit, no number) become one entry at position 2, with entry 7's values plus
                // entry 2's exit and number; entry 7 is dropped.
                if (later.values.value(QStringLiteral("date_sortie")).isEmpty()) {
                    later.values[QStringLiteral("date_sortie")] = earlier.values.value(QStringLiteral("date_sortie"));
                    later.exitReason = earlier.exitReason;
                }
                if (later.contractNumber.isEmpty())
                    later.contractNumber = earlier.contractNumber;
                // Stored under the first index in both maps: in `read` for the next repeat, and in
                // `merged` for the rebuilt list.
                read.insert(*first, later);
                merged.insert(*first, later);
                dropped[i] = true;
            }
        }
    }
    ImportEntries kept;
    kept.reserve(entries.size());
    // An unmerged entry is copied as its shared bytes, with no second reading.
    for (int i = 0; i < entries.size(); ++i) {
        if (dropped.at(i))
            continue;
        if (merged.contains(i))
            kept << merged.value(i);
        else
            kept.appendFrom(entries, i);
    }
    return kept;
}

// Proposals::at() calls this each time it reads a slot kept as entry bytes, so the text is built
// on demand and never stored.
Proposal newEntry(const ImportEntry& entry, bool knownPerson)
{
    const FieldMap& v = entry.values;
    Proposal p;
    p.kind = Kind::NewEntry;
    p.person = personLabel(v);
    // knownPerson means the person already has rows on the register, so the entry is a new
    // contract rather than a new person.
    p.action = knownPerson ? u8("Nouveau contrat (brouillon)") : u8("Nouvelle personne (brouillon)");
    QStringList parts;
    // The detail joins the contract type, the job, the start date and the exit with its reason,
    // each only when given.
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
    p.declaration = entry.declaration;
    p.siret = entry.siret;
    p.contractNumber = entry.contractNumber;
    p.issues = entry.issues;
    // Checked by default only when nothing awaits the user's decision.
    p.checked = p.issues.isEmpty();
    return p;
}

// The changes and exit a matched entry gets from the source.
void compare(const ImportEntry& entry, const FieldMap& stored, QList<Proposal>* proposals)
{
    const FieldMap& v = entry.values;
    // Every proposal for this entry copies the register id, the draft flag, the declaration and
    // the issues from this base.
    Proposal base;
    base.person = personLabel(stored);
    base.source = entry.source;
    base.personneId = stored.value(QStringLiteral("id")).toInt();
    base.draft = stored.value(QStringLiteral("brouillon")) == QLatin1String("1");
    base.declaration = entry.declaration;
    base.siret = entry.siret;
    base.contractNumber = entry.contractNumber;
    base.issues = entry.issues;
    base.checked = base.issues.isEmpty();

    // One change proposal gathers every compared column the source gives with a new value; an
    // empty source value never clears a stored one.
    Proposal change = base;
    change.kind = Kind::Change;
    change.action = base.draft ? u8("Modification (brouillon)") : u8("Modification");
    QStringList changes;
    // The stored row with the new values applied, so that the mentions listed as missing are those
    // still missing once the change is written.
    FieldMap merged = stored;
    for (const auto& [field, label] : comparedFields()) {
        const QString value = v.value(field);
        if (value.isEmpty() || value == stored.value(field))
            continue;
        change.values.insert(field, value);
        change.previous.insert(field, stored.value(field));
        merged[field] = value;
        changes << u8("%1 : %2 → %3").arg(label, shownValue(field, stored.value(field)), shownValue(field, value));
    }
    if (!changes.isEmpty()) {
        change.detail = changes.join(QStringLiteral(" ; "));
        change.missing = contractMentions(merged);
        *proposals << change;
    }

    // The stored exit date is in stored form, so each comparison below converts the source's date
    // first.
    const QString exit = v.value(QStringLiteral("date_sortie"));
    const QString storedExit = stored.value(QStringLiteral("date_sortie"));
    // An end the source cancels (reason 099) that the register holds.
    if (exit.isEmpty() && !entry.cancelledExit.isEmpty() && !storedExit.isEmpty()
        && PersonEntries::toStoredDate(entry.cancelledExit) == storedExit) {
        Proposal undo = base;
        undo.kind = Kind::Exit;
        undo.action = u8("Date de sortie annulée");
        // The empty value clears the exit when written. previous keeps the cancelled date in its
        // shown form, as undo() expects.
        undo.values.insert(QStringLiteral("date_sortie"), QString(QLatin1String("")));
        undo.previous.insert(QStringLiteral("date_sortie"), entry.cancelledExit);
        undo.detail
            = u8("Date de sortie : %1 → (vide), la DSN annule cette fin de contrat (099)").arg(entry.cancelledExit);
        *proposals << undo;
        return;
    }
    // Only an exit date that differs from the register's makes a proposal. The previous date is
    // kept in shown form, like the new one, so that sameValue() can later compare both with the
    // register.
    if (!exit.isEmpty() && PersonEntries::toStoredDate(exit) != storedExit) {
        Proposal ending = base;
        ending.kind = Kind::Exit;
        ending.action = u8("Date de sortie");
        ending.values.insert(QStringLiteral("date_sortie"), exit);
        ending.previous.insert(QStringLiteral("date_sortie"), PersonEntries::toShownDate(storedExit));
        ending.detail = storedExit.isEmpty()
            ? u8("sortie le %1").arg(exit)
            : u8("Date de sortie : %1 → %2").arg(PersonEntries::toShownDate(storedExit), exit);
        if (!entry.exitReason.isEmpty())
            ending.detail += QStringLiteral(" (") + entry.exitReason + QLatin1Char(')');
        *proposals << ending;
    }
}

// A stored entry as the store takes it back: dates "dd/MM/yyyy".
FieldMap towardsStore(const FieldMap& stored)
{
    FieldMap map;
    for (const QString& field : PersonEntries::personneFields())
        map.insert(field, stored.value(field));
    // A date that does not convert keeps its stored text.
    for (const QString& field : PersonEntries::personneDateFields()) {
        const QString shown = PersonEntries::toShownDate(map.value(field));
        if (!shown.isEmpty())
            map[field] = shown;
    }
    return map;
}

// A stored value and a value towards the store ("dd/MM/yyyy" dates) say
// the same.
bool sameValue(const QString& field, const QString& stored, const QString& shown)
{
    // A date is brought to stored form before comparing, since records keep dates as the preview
    // shows them.
    if (PersonEntries::personneDateFields().contains(field))
        return stored == PersonEntries::toStoredDate(shown);
    return stored == shown;
}

// What undoes the records of a cancelled declaration, entry by entry, but
// those of `kept` (the entries a replacing declaration still declares). A
// draft it created is removed; a column it changed goes back to its former
// value while it still holds the imported one; an entry validated since, or
// changed again since, is shown for the user to settle.
void undo(const QList<DsnImports::Record>& records, const CompanyRegister& company, const QSet<int>& kept,
          const QString& source, QList<Proposal>* proposals)
{
    for (const DsnImports::Record& record : records) {
        // Entries that the replacing declaration still declares are brought up to date by
        // compare() instead.
        if (kept.contains(record.personneId))
            continue;
        const int row = company.rowOfEntry(record.personneId);
        if (row < 0)
            continue; // removed since
        const FieldMap& stored = company.row(row);
        Proposal p;
        p.person = personLabel(stored);
        p.source = source;
        p.personneId = record.personneId;
        p.draft = stored.value(QStringLiteral("brouillon")) == QLatin1String("1");
        // A created entry that is still a draft is removed, checked by default. One validated
        // since is only flagged, unchecked, and never written.
        if (record.created) {
            p.kind = p.draft ? Kind::RemoveDraft : Kind::Notice;
            p.checked = p.draft;
            p.action = p.draft ? u8("Brouillon retiré") : u8("À vérifier");
            p.detail = p.draft ? u8("créé par une déclaration annulée depuis")
                               : u8("fiche créée par une déclaration annulée depuis, validée entre-temps : à"
                                    " corriger dans la fiche s'il y a lieu");
            *proposals << p;
            continue;
        }
        QStringList changes;
        QStringList changedSince;
        // For each column the record changed, the register's current value decides. If it equals
        // the former value, the column is already undone. If it is neither the former nor the
        // imported value, it was changed since and is flagged. Otherwise it is restored. Example:
        // a job imported as A over B is set back to B if it still reads A, and flagged if it now
        // reads C.
        for (auto it = record.after.cbegin(); it != record.after.cend(); ++it) {
            const QString before = record.before.value(it.key());
            const QString now = stored.value(it.key());
            if (sameValue(it.key(), now, before))
                continue; // undone already
            if (!sameValue(it.key(), now, it.value())) {
                changedSince << it.key();
                continue;
            }
            p.values.insert(it.key(), before);
            p.previous.insert(it.key(), it.value());
            changes << u8("%1 : %2 → %3")
                           .arg(columnLabel(it.key()), shownValue(it.key(), it.value()), shownValue(it.key(), before));
        }
        if (!changes.isEmpty()) {
            // A record whose only restored column is the exit counts as an exit; any other counts
            // as a change.
            const bool exitOnly = p.values.size() == 1 && p.values.contains(QStringLiteral("date_sortie"));
            p.kind = exitOnly ? Kind::Exit : Kind::Change;
            p.action = u8("Retour à l'état antérieur");
            p.detail = changes.join(QStringLiteral(" ; ")) + u8(" (déclaration annulée)");
            *proposals << p;
        }
        if (!changedSince.isEmpty()) {
            // The notice keeps the person and the source but carries no values and is unchecked.
            Proposal notice = p;
            notice.kind = Kind::Notice;
            notice.checked = false;
            notice.values.clear();
            notice.previous.clear();
            notice.action = u8("À vérifier");
            notice.detail = u8("%1 modifié(s) depuis l'import d'une déclaration annulée : à corriger dans la fiche"
                               " s'il y a lieu")
                                .arg(changedSince.join(QStringLiteral(", ")));
            *proposals << notice;
        }
    }
}

} // namespace

namespace {

// The field order here is the byte layout that unpackProposal() reads back, so a field added to
// one must go at the same place in the other. Kind and checked are not packed: the Slot keeps
// them. A negative id is packed as 0.
QByteArray packProposal(const Proposal& p)
{
    PackedForm::Writer out;
    out.text(p.person);
    out.text(p.action);
    out.text(p.detail);
    out.texts(p.missing);
    out.texts(p.issues);
    out.text(p.source);
    out.number(quint64(qMax(0, p.personneId)));
    out.number(p.draft ? 1 : 0);
    out.map(p.values);
    out.map(p.previous);
    out.text(p.declaration.siret);
    out.text(p.declaration.month);
    out.text(p.declaration.fraction);
    out.text(p.siret);
    out.text(p.contractNumber);
    return out.bytes();
}

Proposal unpackProposal(const QByteArray& bytes)
{
    PackedForm::Reader in(bytes);
    Proposal p;
    p.person = in.text();
    p.action = in.text();
    p.detail = in.text();
    p.missing = in.texts();
    p.issues = in.texts();
    p.source = in.text();
    p.personneId = int(in.number());
    p.draft = in.number() != 0;
    p.values = in.map();
    p.previous = in.map();
    p.declaration.siret = in.text();
    p.declaration.month = in.text();
    p.declaration.fraction = in.text();
    p.siret = in.text();
    p.contractNumber = in.text();
    return p;
}

} // namespace

// Each proposal is packed at once. Only the slot's kind, checked and issue flags stay unpacked,
// for the queries by index.
Proposals::Proposals(const QList<Proposal>& proposals)
{
    m_slots.reserve(proposals.size());
    for (const Proposal& p : proposals)
        append(p);
}

Proposals::Proposals(std::initializer_list<Proposal> proposals)
{
    for (const Proposal& p : proposals)
        append(p);
}

// A slot holds either a packed proposal or the bytes of an import entry, which only here becomes a
// new-entry proposal. The slot's kind and checked replace whatever the rebuilt proposal carries.
Proposal Proposals::at(int i) const
{
    const Slot& slot = m_slots.at(i);
    Proposal p
        = slot.fromEntry ? newEntry(ImportEntries::unpack(slot.bytes), slot.knownPerson) : unpackProposal(slot.bytes);
    p.kind = slot.kind;
    p.checked = slot.checked;
    return p;
}

void Proposals::append(const Proposal& proposal)
{
    Slot slot;
    slot.bytes = packProposal(proposal);
    slot.kind = proposal.kind;
    slot.checked = proposal.checked;
    slot.issues = !proposal.issues.isEmpty();
    m_slots << slot;
}

// Keeps the entry's own bytes, shared through QByteArray's implicit sharing, instead of packing a
// proposal. checked follows hasIssues, as newEntry() also sets it.
void Proposals::appendNewEntry(const QByteArray& entry, bool knownPerson, bool hasIssues)
{
    Slot slot;
    slot.bytes = entry;
    slot.kind = Kind::NewEntry;
    slot.checked = !hasIssues;
    slot.issues = hasIssues;
    slot.fromEntry = true;
    slot.knownPerson = knownPerson;
    m_slots << slot;
}

// Unpacks every slot, which costs one full rebuild per proposal.
QList<Proposal> Proposals::toList() const
{
    QList<Proposal> list;
    list.reserve(size());
    for (int i = 0; i < size(); ++i)
        list << at(i);
    return list;
}

// The kinds apply() can write; a not-on-register entry and a notice are shown only.
bool writable(Kind kind)
{
    return kind != Kind::NotOnRegister && kind != Kind::Notice;
}

// Spaces are removed and the first 13 characters kept, upper-cased. Example: "1 85 05 78 006 084
// 36" gives "1850578006084". Fewer than 13 characters once the spaces are gone give an empty
// string, which callers read as no number.
QString nirBody(const QString& numero)
{
    QString nir = numero;
    nir.remove(QLatin1Char(' '));
    return nir.size() >= 13 ? nir.left(13).toUpper() : QString();
}

// The rows, indexes and records are cleared first. The register rows, the DSN records and the
// noted contracts must all be read, or the call returns false with m_error set.
bool CompanyRegister::load(RegisterStore* db, int societeId)
{
    m_rows.clear();
    m_byNir.clear();
    m_byName.clear();
    m_byId.clear();
    m_imports.clear();
    m_error.clear();
    bool read = false;
    const FieldMapList rows = PersonQueries(db).entriesForImportMatching(societeId, &read);
    if (!read) {
        m_error = db->lastError();
        return false;
    }
    if (!DsnImports::ofCompany(societeId, &m_imports, &m_error))
        return false;
    QList<DsnImports::Contract> contracts;
    if (!DsnImports::contractsOfCompany(societeId, &contracts, &m_error))
        return false;
    m_contracts.clear();
    for (const DsnImports::Contract& contract : qAsConst(contracts))
        m_contracts.insert(contract.personneId, contract);
    m_rows.reserve(rows.size());
    for (const FieldMap& row : rows) {
        m_rows << row;
        // Indexed by its position in m_rows, right after it is appended.
        index(m_rows.size() - 1);
    }
    return true;
}

void CompanyRegister::index(int row)
{
    const FieldMap& r = m_rows.at(row);
    m_byId.insert(r.value(QStringLiteral("id")).toInt(), row);
    const QString nir = nirBody(r.value(QStringLiteral("numero_ss")));
    if (!nir.isEmpty())
        m_byNir[nir] << row;
    const QString prenom = r.value(QStringLiteral("prenom"));
    const QString birth = r.value(QStringLiteral("date_naissance"));
    // A set, so a row whose name and birth name are the same is listed once under that key.
    QSet<QString> keys;
    for (const char* name : {"nom", "nom_naissance"}) {
        if (!r.value(QLatin1String(name)).isEmpty())
            keys.insert(nameKey(r.value(QLatin1String(name)), prenom, birth));
    }
    for (const QString& key : qAsConst(keys))
        m_byName[key] << row;
}

// A social-security number found on the register settles the match: its rows are returned whatever
// their names. Otherwise the entry needs a first name and a birth date, and rows are matched by
// name or birth name.
QVector<int> CompanyRegister::personRows(const FieldMap& entry) const
{
    const QString nir = nirBody(entry.value(QStringLiteral("numero_ss")));
    if (!nir.isEmpty() && m_byNir.contains(nir))
        return m_byNir.value(nir);
    const QString prenom = entry.value(QStringLiteral("prenom"));
    // The index was built with stored birth dates, so the entry's date is converted first.
    const QString birth = PersonEntries::toStoredDate(entry.value(QStringLiteral("date_naissance")));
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
            // A row is added once even when both the name and the birth name find it.
            if ((nir.isEmpty() || other.isEmpty() || other == nir) && !found.contains(row))
                found << row;
        }
    }
    return found;
}

// First looks for a noted contract with the entry's establishment and payroll number. Failing
// that, it takes a row starting on the entry's start date, unless both sides carry numbers that
// differ. Example: an entry numbered 00002 and a row noted 00001 with the same start are two
// contracts, so the result is -1.
int CompanyRegister::contractRow(const QVector<int>& rows, const ImportEntry& entry) const
{
    // A row with no noted contract yields a default Contract, whose empty number never counts as
    // another contract.
    const auto noted
        = [this](int row) { return m_contracts.value(m_rows.at(row).value(QStringLiteral("id")).toInt()); };
    if (!entry.contractNumber.isEmpty()) {
        for (const int row : rows) {
            const DsnImports::Contract contract = noted(row);
            if (contract.siret == entry.siret && contract.number == entry.contractNumber)
                return row;
        }
    }
    const QString start = PersonEntries::toStoredDate(entry.values.value(QStringLiteral("date_entree")));
    for (const int row : rows) {
        const DsnImports::Contract contract = noted(row);
        const bool otherContract = !entry.contractNumber.isEmpty() && !contract.number.isEmpty()
            && (contract.siret != entry.siret || contract.number != entry.contractNumber);
        if (!otherContract && m_rows.at(row).value(QStringLiteral("date_entree")) == start)
            return row;
    }
    return -1;
}

// Notices are never counted. With checkedOnly, only the proposals apply() would write are counted.
Counts count(const Proposals& proposals, bool checkedOnly)
{
    Counts counts;
    for (int i = 0; i < proposals.size(); ++i) {
        if (checkedOnly && !proposals.checked(i))
            continue;
        switch (proposals.kind(i)) {
        case Kind::NewEntry:
            ++counts.newEntries;
            break;
        case Kind::Change:
            ++counts.changes;
            break;
        case Kind::Exit:
            ++counts.exits;
            break;
        case Kind::NotOnRegister:
            ++counts.notOnRegister;
            break;
        case Kind::RemoveDraft:
            ++counts.removedDrafts;
            break;
        case Kind::Notice:
            break;
        }
    }
    return counts;
}

Proposals build(const ImportEntries& entries, const CompanyRegister& company)
{
    Proposals proposals;
    ImportEntries people;
    QList<ImportEntry> cancellations;
    for (int i = 0; i < entries.size(); ++i) {
        // A declaration-only entry names nobody; it only drives the undoing at the end.
        if (entries.declarationOnly(i))
            cancellations << entries.at(i);
        else
            people.appendFrom(entries, i);
    }
    // One reading of every entry for the keys; the entries that share a key
    // or hold a value too long are read again.
    QVector<quint64> nirHashes(people.size(), 0);
    QVector<quint64> keyHashes(people.size(), 0);
    QVector<int> tooLongAt;
    for (int i = 0; i < people.size(); ++i) {
        ImportEntry entry = people.at(i);
        const QString nir = nirBody(entry.values.value(QStringLiteral("numero_ss")));
        // `| 1` keeps every real hash nonzero, since 0 means the entry has no number.
        if (!nir.isEmpty())
            nirHashes[i] = hash64(nir) | 1;
        // The cut copy is thrown away here; the entry is only noted, and cut again after
        // sharedNumbers(), so that the packed entry ends up with both kinds of issue.
        if (tooLong(&entry))
            tooLongAt << i;
        keyHashes[i] = hash64(repeatKey(entry)) | 1;
    }
    sharedNumbers(&people, nirHashes);
    for (const int i : qAsConst(tooLongAt)) {
        ImportEntry entry = people.at(i);
        tooLong(&entry);
        people.replace(i, entry);
    }
    // Freed early: with a million entries, each vector takes 8 MB.
    nirHashes.clear();
    const ImportEntries kept = withoutRepeats(people, keyHashes);
    keyHashes.clear();
    for (int i = 0; i < kept.size(); ++i) {
        const ImportEntry entry = kept.at(i);
        // A person outside the staff register is shown, unchecked, and never matched.
        if (!entry.notOnRegister.isEmpty()) {
            Proposal outside;
            outside.kind = Kind::NotOnRegister;
            outside.checked = false;
            outside.person = personLabel(entry.values);
            outside.action = u8("Pas sur ce registre");
            outside.detail = entry.notOnRegister;
            outside.source = entry.source;
            proposals << outside;
            continue;
        }
        const QVector<int> rows = company.personRows(entry.values);
        const int contract = company.contractRow(rows, entry);
        // No contract of this person matches, so this becomes a new entry, kept as its bytes. It
        // counts as a new contract when the person already has rows.
        if (contract < 0) {
            proposals.appendNewEntry(kept.packed(i), !rows.isEmpty(), !entry.issues.isEmpty());
            continue;
        }
        QList<Proposal> found;
        // A matched contract yields up to two proposals: its changes, and an exit or a cancelled
        // exit.
        compare(entry, company.row(contract), &found);
        for (const Proposal& p : qAsConst(found))
            proposals << p;
    }
    // A cancelled declaration is undone; a replaced one too, but for the
    // entries its replacement still declares, which the comparison above
    // brings to the replacement's values.
    for (const ImportEntry& cancellation : qAsConst(cancellations)) {
        // The register ids of the people still declared under this declaration; a pure
        // cancellation declares nobody and keeps none.
        QSet<int> keptEntries;
        for (const ImportEntry& entry : people) {
            if (!(entry.declaration == cancellation.declaration))
                continue;
            for (const int row : company.personRows(entry.values))
                keptEntries.insert(company.row(row).value(QStringLiteral("id")).toInt());
        }
        QList<DsnImports::Record> records;
        // Only the records written under the declaration being undone.
        for (const DsnImports::Record& record : company.imports()) {
            if (record.declaration == cancellation.declaration)
                records << record;
        }
        QList<Proposal> undone;
        undo(records, company, keptEntries, cancellation.source, &undone);
        for (const Proposal& p : qAsConst(undone))
            proposals << p;
    }
    return proposals;
}

// Distinct SIRETs in first-seen order, read without unpacking the entries.
QStringList establishments(const ImportEntries& entries)
{
    QStringList sirets;
    for (int i = 0; i < entries.size(); ++i) {
        const QString siret = entries.siret(i);
        if (!siret.isEmpty() && !sirets.contains(siret))
            sirets << siret;
    }
    return sirets;
}

// A spreadsheet row has no SIRET and goes to any company; a DSN entry goes only to the company its
// establishment is mapped to.
ImportEntries entriesFor(const ImportEntries& entries, const QMap<QString, int>& companyOfSiret, int societeId)
{
    ImportEntries kept;
    kept.reserve(entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        const QString siret = entries.siret(i);
        if (siret.isEmpty() || companyOfSiret.value(siret) == societeId)
            kept.appendFrom(entries, i);
    }
    return kept;
}

// The optional parts are added only when their count is above zero.
QString journalText(const QStringList& sources, const Counts& written, int establishments)
{
    QString text = u8("%1 : %2 fiche(s) en attente créée(s), %3 modification(s), %4 date(s) de sortie")
                       .arg(sources.isEmpty() ? u8("(source inconnue)") : sources.join(QStringLiteral(", ")))
                       .arg(written.newEntries)
                       .arg(written.changes)
                       .arg(written.exits);
    if (written.removedDrafts > 0)
        text += u8(", %1 brouillon(s) retiré(s)").arg(written.removedDrafts);
    if (establishments > 0)
        text += u8(", %1 établissement(s) rattaché(s)").arg(establishments);
    return text;
}

bool apply(RegisterStore* db, int societeId, const Proposals& proposals, const QMap<QString, int>& remember,
           const QStringList& sources, QString* error)
{
    // The import right is checked before anything is read or written.
    if (!db->accounts().allow(Roles::Act::Import)) {
        if (error)
            *error = db->lastError();
        return false;
    }
    // The changes of one entry are written by one update.
    QMap<int, FieldMap> changesByEntry;
    for (int i = 0; i < proposals.size(); ++i) {
        if (proposals.checked(i) && (proposals.kind(i) == Kind::Change || proposals.kind(i) == Kind::Exit)) {
            const Proposal p = proposals.at(i);
            // Several proposals for one entry, its changes and its exit, merge here, a later one
            // winning on a shared column, so each entry is read and updated once.
            FieldMap& changes = changesByEntry[p.personneId];
            for (auto it = p.values.cbegin(); it != p.values.cend(); ++it)
                changes.insert(it.key(), it.value());
        }
    }
    QString reason;
    // Every write below runs in one transaction. The lambda returns false at the first failure,
    // with `reason` set, and nothing after it runs.
    const bool written = db->inOneTransaction([&] {
        for (auto it = remember.cbegin(); it != remember.cend(); ++it) {
            if (!db->references().rememberEtablissementDsn(it.key(), it.value()))
                return reason = db->lastError(), false;
        }
        QList<DsnImports::Record> records;
        QList<DsnImports::Contract> contracts;
        for (int i = 0; i < proposals.size(); ++i) {
            if (!proposals.checked(i))
                continue;
            const Proposal p = proposals.at(i);
            if (p.kind == Kind::NewEntry) {
                const int id = db->persons().insertPersonne(p.values, societeId);
                if (id <= 0)
                    return reason = u8("%1 : %2").arg(p.person, db->lastError()), false;
                // Only an entry from a DSN is recorded, so that a later cancellation can remove
                // the draft it created.
                if (!p.declaration.isNull())
                    records << DsnImports::Record{p.declaration, id, true, {}, {}};
                if (!p.contractNumber.isEmpty())
                    contracts << DsnImports::Contract{id, p.siret, p.contractNumber};
            } else if (p.kind == Kind::RemoveDraft) {
                if (!db->persons().deletePersonne(p.personneId))
                    return reason = u8("%1 : %2").arg(p.person, db->lastError()), false;
            } else if (p.kind == Kind::Change || p.kind == Kind::Exit) {
                if (!p.declaration.isNull())
                    records << DsnImports::Record{p.declaration, p.personneId, false, p.previous, p.values};
                if (!p.contractNumber.isEmpty())
                    contracts << DsnImports::Contract{p.personneId, p.siret, p.contractNumber};
            }
        }
        for (auto it = changesByEntry.cbegin(); it != changesByEntry.cend(); ++it) {
            // The entry is read again at write time rather than taken from the preview, and
            // refused if it has left this company since.
            const FieldMap stored = db->persons().getPersonne(it.key());
            if (stored.value(QStringLiteral("societe_id")).toInt() != societeId)
                return reason = u8("la fiche n° %1 n'est plus dans cette société : elle a pu être modifiée depuis un"
                                   " autre poste. Relancez l'import.")
                                    .arg(it.key()),
                       false;
            // The full stored row with its dates in the form the store takes, with only the
            // changed columns replaced.
            FieldMap map = towardsStore(stored);
            for (auto change = it.value().cbegin(); change != it.value().cend(); ++change)
                map[change.key()] = change.value();
            if (!db->persons().updatePersonne(it.key(), map))
                return reason = u8("%1 : %2").arg(personLabel(stored), db->lastError()), false;
        }
        // The records and contracts are written in the same transaction as the rows they describe.
        if (!DsnImports::remember(societeId, records, &reason) || !DsnImports::rememberContracts(contracts, &reason))
            return false;
        // The import as one act, beside the rows of each entry it wrote.
        return db->journal(
            {Journal::Kind::Import, journalText(sources, count(proposals, true), remember.size()), societeId});
    });
    // A failure that set no reason of its own reports the store's last error.
    if (!written && error)
        *error = reason.isEmpty() ? db->lastError() : reason;
    return written;
}

// Counts every proposal that carries issues, checked or not.
int undecided(const Proposals& proposals)
{
    int count = 0;
    for (int i = 0; i < proposals.size(); ++i)
        count += proposals.hasIssues(i) ? 1 : 0;
    return count;
}

// Example: "[à décider : X] Modification : Nom Prénom — Poste : « A » → « B » (janvier.dsn, ligne
// 42)".
QString describe(const Proposal& p)
{
    QString line = p.action + QStringLiteral(" : ") + p.person;
    if (!p.issues.isEmpty())
        line = u8("[à décider : %1] ").arg(p.issues.join(QStringLiteral(" ; "))) + line;
    if (!p.detail.isEmpty())
        line += QStringLiteral(" — ") + p.detail;
    if (!p.missing.isEmpty())
        line += u8(" [manque : %1]").arg(p.missing.join(QStringLiteral(", ")));
    if (!p.source.isEmpty())
        line += QStringLiteral(" (") + p.source + QLatin1Char(')');
    return line;
}

} // namespace ImportPreview
