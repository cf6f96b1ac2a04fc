#include "importentry.h"

#include "packedform.h"
#include "vocabulary.h"

int printableLength(const QString& field)
{
    using namespace Vocabulary::Field;
    // The norm's own bounds for the names (80) and the job label (120).
    for (const char* name : {nom, nomNaissance, prenom})
        if (field == QLatin1String(name))
            return 80;
    for (const char* label : {poste, qualification, service})
        if (field == QLatin1String(label))
            return 120;
    return 250;
}

QStringList contractMentions(const FieldMap& values)
{
    using namespace Vocabulary::Contract;
    using namespace Vocabulary::Field;
    const QString type = values.value(QLatin1String(typeContrat));
    const auto empty = [&values](const char* field) { return values.value(QLatin1String(field)).isEmpty(); };
    const auto heading = [](const char* field) { return Vocabulary::label(field, Vocabulary::Place::Import); };
    QStringList missing;
    if (type == QLatin1String(temporaire) && empty(interimSocieteText))
        missing << heading(interimSocieteText);
    if (type == QLatin1String(groupement) && empty(geSocieteText))
        missing << heading(geSocieteText);
    if (type == QLatin1String(stagiaire)) {
        if (empty(stageNomTuteur))
            missing << QStringLiteral("Tuteur");
        if (empty(lieu))
            missing << QStringLiteral("Lieu du stage");
        if (empty(stageEcoleText))
            missing << heading(stageEcoleText);
    }
    return missing;
}

ImportEntries::ImportEntries(const QList<ImportEntry>& entries)
{
    m_items.reserve(entries.size());
    for (const ImportEntry& entry : entries)
        append(entry);
}

ImportEntries::ImportEntries(std::initializer_list<ImportEntry> entries)
{
    for (const ImportEntry& entry : entries)
        append(entry);
}

// The establishment and the flag first, for siret() and declarationOnly().
QByteArray ImportEntries::pack(const ImportEntry& entry)
{
    PackedForm::Writer out;
    out.number(entry.declarationOnly ? 1 : 0);
    out.text(entry.siret);
    out.map(entry.values);
    out.texts(entry.missing);
    out.texts(entry.issues);
    out.text(entry.source);
    out.text(entry.exitReason);
    out.text(entry.cancelledExit);
    out.text(entry.notOnRegister);
    out.text(entry.contractNumber);
    out.number(quint64(qMax(0, entry.line)));
    out.text(entry.declaration.siret);
    out.text(entry.declaration.month);
    out.text(entry.declaration.fraction);
    out.text(entry.declarationType);
    return out.bytes();
}

ImportEntry ImportEntries::unpack(const QByteArray& bytes)
{
    PackedForm::Reader in(bytes);
    ImportEntry entry;
    entry.declarationOnly = in.number() != 0;
    entry.siret = in.text();
    entry.values = in.map();
    entry.missing = in.texts();
    entry.issues = in.texts();
    entry.source = in.text();
    entry.exitReason = in.text();
    entry.cancelledExit = in.text();
    entry.notOnRegister = in.text();
    entry.contractNumber = in.text();
    entry.line = int(in.number());
    entry.declaration.siret = in.text();
    entry.declaration.month = in.text();
    entry.declaration.fraction = in.text();
    entry.declarationType = in.text();
    return entry;
}

ImportEntry ImportEntries::at(int i) const
{
    return unpack(m_items.at(i));
}

void ImportEntries::append(const ImportEntry& entry)
{
    m_items << pack(entry);
}

void ImportEntries::append(const ImportEntries& entries)
{
    m_items << entries.m_items;
}

void ImportEntries::replace(int i, const ImportEntry& entry)
{
    m_items[i] = pack(entry);
}

QString ImportEntries::siret(int i) const
{
    PackedForm::Reader in(m_items.at(i));
    in.number();
    return in.text();
}

bool ImportEntries::declarationOnly(int i) const
{
    return PackedForm::Reader(m_items.at(i)).number() != 0;
}

QList<ImportEntry> ImportEntries::toList() const
{
    QList<ImportEntry> list;
    list.reserve(size());
    for (const QByteArray& item : m_items)
        list << unpack(item);
    return list;
}
