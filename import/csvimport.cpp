#include "csvimport.h"

#include "dsnmapping.h"
#include "textfold.h"
#include "vocabulary.h"
#include "xlsxreader.h"

#include <QBuffer>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <memory>

namespace CsvImport {

namespace {

QString u8(const char* text)
{
    return QString::fromUtf8(text);
}

constexpr qint64 maxFileBytes = qint64(256) << 20;

QString heading(const char* field)
{
    return Vocabulary::label(field, Vocabulary::Place::Import);
}

const QStringList& dateFields()
{
    return PersonEntries::personneDateFields();
}

// Column headers, French, with the other names a spreadsheet may give them.
QList<Column> makeColumns()
{
    using namespace Vocabulary::Field;
    // clang-format off
    static const char* const modelOrder[] = {
        nom, nomNaissance, prenom, sexe, dateNaissance, nationalite, numeroSs, poste, service, typeContrat,
        qualification, tempsPartiel, cadre, dateEntree, dateSortie, autorisationDebut, autorisationFin, etrTypeDoc,
        etrNumDoc, etrDateDebut, etrDateFin, geSocieteText, interimSocieteText, stageEcoleText, stageDateConv,
        stageNumConv, stageDateDebut, dateFinPrevue, stageNomTuteur, stageFonctionTuteur, stageMission,
        stageRemuneration, lieu, commentaire};
    // clang-format on
    QList<Column> list;
    for (const char* field : modelOrder)
        list << Column{QString::fromLatin1(field), heading(field), Vocabulary::importAliases(field)};
    return list;
}

// Folded header → register column.
const QHash<QString, QString>& headerFields()
{
    static const QHash<QString, QString> fields = [] {
        QHash<QString, QString> map;
        for (const Column& column : columns()) {
            map.insert(TextFold::key(column.header), column.field);
            for (const QString& alias : column.aliases)
                map.insert(TextFold::key(alias), column.field);
        }
        return map;
    }();
    return fields;
}

QString headerOf(const QString& field)
{
    for (const Column& column : columns()) {
        if (column.field == field)
            return column.header;
    }
    return field;
}

// "jj/mm/aaaa" (one-digit day and month too, as spreadsheets shorten them)
// or "aaaa-mm-jj" → "dd/MM/yyyy"; empty for anything else.
QString readDate(const QString& text)
{
    static const QRegularExpression french(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"));
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    QDate date;
    QRegularExpressionMatch match = french.match(text);
    if (match.hasMatch()) {
        date = QDate(match.captured(3).toInt(), match.captured(2).toInt(), match.captured(1).toInt());
    } else if ((match = iso.match(text)).hasMatch()) {
        date = QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    }
    return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString readSex(const QString& text)
{
    const QString k = TextFold::key(text);
    if (k == QLatin1String("H") || k == QLatin1String("M") || k == QLatin1String("HOMME")
        || k == QLatin1String("MASCULIN"))
        return QStringLiteral("Homme");
    if (k == QLatin1String("F") || k == QLatin1String("FEMME") || k == QLatin1String("FEMININ"))
        return QStringLiteral("Femme");
    return QString();
}

// "1", "0", or a null text for what is not a yes or a no.
QString readFlag(const QString& text)
{
    const QString k = TextFold::key(text);
    if (k == QLatin1String("OUI") || k == QLatin1String("O") || k == QLatin1String("1") || k == QLatin1String("X")
        || k == QLatin1String("VRAI"))
        return QStringLiteral("1");
    if (k == QLatin1String("NON") || k == QLatin1String("N") || k == QLatin1String("0") || k == QLatin1String("FAUX"))
        return QStringLiteral("0");
    return QString();
}

// A partner named in a cell: the reference of that name, with the details
// the person form writes, or the text alone.
void readPartner(const QString& text, const FieldMapList& references, const char* idField, const char* textField,
                 const QString& what, ImportEntry* entry)
{
    FieldMap& v = entry->values;
    v[QLatin1String(idField)] = QString(QLatin1String(""));
    v[QLatin1String(textField)] = text;
    if (text.isEmpty())
        return;
    const QString wanted = TextFold::key(text);
    for (const FieldMap& reference : references) {
        if (TextFold::key(reference.value(QStringLiteral("nom"))) == wanted) {
            v[QLatin1String(idField)] = reference.value(QStringLiteral("id"));
            v[QLatin1String(textField)] = reference.value(QStringLiteral("nom")) + QLatin1Char('\n')
                + reference.value(QStringLiteral("adresse")) + QLatin1Char('\n')
                + reference.value(QStringLiteral("telephone"));
            return;
        }
    }
    entry->missing << u8("%1 « %2 » absent de la liste : à choisir dans la fiche").arg(what, text);
}

class RowReader
{
public:
    RowReader(const QHash<int, QString>& fieldOfColumn, const Context& context)
        : m_fields(fieldOfColumn)
        , m_context(context)
    {
        for (const QString& field : fieldOfColumn)
            m_present.insert(field);
        for (const QString& label : context.nationalites)
            m_nationalites.insert(TextFold::key(label), label);
        for (const QString& label : context.permitFree)
            m_permitFree.insert(label);
        m_permitFree.insert(u8("Française"));
    }

    // The entry of one row, or false with the reason.
    bool read(const QStringList& cells, ImportEntry* entry, QString* reason);

private:
    QHash<int, QString> m_fields;
    QSet<QString> m_present;
    const Context& m_context;
    QHash<QString, QString> m_nationalites;
    QSet<QString> m_permitFree;
};

bool RowReader::read(const QStringList& cells, ImportEntry* entry, QString* reason)
{
    FieldMap& v = entry->values;
    for (const QString& field : PersonEntries::personneFields())
        v.insert(field, QString(QLatin1String("")));
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it)
        v[it.value()] = Csv::unprotectCell(cells.value(it.key())).trimmed();

    if (v.value(QStringLiteral("nom")).isEmpty())
        v[QStringLiteral("nom")] = v.value(QStringLiteral("nom_naissance"));
    QStringList problems;
    for (const char* required : {"nom", "prenom", "type_contrat", "date_entree"}) {
        if (v.value(QLatin1String(required)).isEmpty())
            problems << u8("%1 absent").arg(headerOf(QLatin1String(required)));
    }
    for (const QString& field : dateFields()) {
        const QString typed = v.value(field);
        if (typed.isEmpty())
            continue;
        v[field] = readDate(typed);
        if (v.value(field).isEmpty())
            problems << u8("%1 « %2 » n'est pas une date (jj/mm/aaaa attendu)").arg(headerOf(field), typed);
    }
    const QString typedType = v.value(QStringLiteral("type_contrat"));
    if (!typedType.isEmpty()) {
        v[QStringLiteral("type_contrat")] = contractType(typedType);
        if (v.value(QStringLiteral("type_contrat")).isEmpty())
            problems << u8("type de contrat « %1 » inconnu").arg(typedType);
    }
    const QString typedSex = v.value(QStringLiteral("sexe"));
    if (!typedSex.isEmpty()) {
        v[QStringLiteral("sexe")] = readSex(typedSex);
        if (v.value(QStringLiteral("sexe")).isEmpty())
            problems << u8("sexe « %1 » inconnu (Homme ou Femme attendu)").arg(typedSex);
    }
    for (const char* flag : {"temps_partiel", "cadre", "stage_remuneration"}) {
        const QString typed = v.value(QLatin1String(flag));
        if (typed.isEmpty()) {
            // A blank cell is a no, except for a pay that only interns have;
            // a column the table does not have says nothing.
            if (qstrcmp(flag, "stage_remuneration") != 0 && m_present.contains(QLatin1String(flag)))
                v[QLatin1String(flag)] = QStringLiteral("0");
            continue;
        }
        v[QLatin1String(flag)] = readFlag(typed);
        if (v.value(QLatin1String(flag)).isNull())
            problems << u8("%1 « %2 » : Oui ou Non attendu").arg(headerOf(QLatin1String(flag)), typed);
    }
    if (!problems.isEmpty()) {
        *reason = problems.join(QStringLiteral(" ; "));
        return false;
    }

    QString nir = v.value(QStringLiteral("numero_ss")).toUpper();
    nir.remove(QLatin1Char(' '));
    if (nir.size() == 13 && !DsnMapping::nirKey(nir).isEmpty())
        nir += DsnMapping::nirKey(nir); // a number typed without its key gets it
    v[QStringLiteral("numero_ss")] = nir;
    const QString nationalite = m_nationalites.value(TextFold::key(v.value(QStringLiteral("nationalite"))));
    if (!nationalite.isEmpty())
        v[QStringLiteral("nationalite")] = nationalite;
    v[QStringLiteral("service")] = v.value(QStringLiteral("service")).toUpper(); // as the person form keeps it

    namespace Field = Vocabulary::Field;
    readPartner(v.value(QLatin1String(Field::interimSocieteText)), m_context.interims, "interim_societe_id",
                Field::interimSocieteText, heading(Field::interimSocieteText), entry);
    readPartner(v.value(QLatin1String(Field::geSocieteText)), m_context.groupements, "ge_societe_id",
                Field::geSocieteText, heading(Field::geSocieteText), entry);
    readPartner(v.value(QLatin1String(Field::stageEcoleText)), m_context.ecoles, "stage_ecole_id",
                Field::stageEcoleText, heading(Field::stageEcoleText), entry);

    QStringList& missing = entry->missing;
    const QString nationality = v.value(QStringLiteral("nationalite"));
    for (const char* field : {Field::sexe, Field::dateNaissance, Field::numeroSs, Field::nationalite, Field::poste}) {
        if (v.value(QLatin1String(field)).isEmpty())
            missing << heading(field);
    }
    if (!nationality.isEmpty() && !m_permitFree.contains(nationality)
        && v.value(QStringLiteral("etr_type_doc")).isEmpty())
        missing << u8("Titre de travail (type, numéro, validité)");
    missing << contractMentions(v);
    return true;
}

} // namespace

const QList<Column>& columns()
{
    static const QList<Column> list = makeColumns();
    return list;
}

QString modelFileName()
{
    return QStringLiteral("modele-import.csv");
}

QByteArray modelFile()
{
    QStringList header;
    for (const Column& column : columns())
        header << column.header;
    const QHash<QString, QString> example{
        {QStringLiteral("nom"), u8("Lefèvre")},
        {QStringLiteral("nom_naissance"), u8("Martin")},
        {QStringLiteral("prenom"), u8("Hélène")},
        {QStringLiteral("sexe"), u8("Femme")},
        {QStringLiteral("date_naissance"), u8("14/03/1988")},
        {QStringLiteral("nationalite"), u8("Française")},
        {QStringLiteral("numero_ss"),
         QStringLiteral("2880369123045") + DsnMapping::nirKey(QStringLiteral("2880369123045"))},
        {QStringLiteral("poste"), u8("Vendeuse")},
        {QStringLiteral("service"), u8("VENTE")},
        {QStringLiteral("type_contrat"), QLatin1String(Vocabulary::Contract::cdi)},
        {QStringLiteral("temps_partiel"), u8("Non")},
        {QStringLiteral("cadre"), u8("Non")},
        {QStringLiteral("date_entree"), u8("01/09/2023")},
        {QStringLiteral("lieu"), u8("Lyon")},
    };
    QStringList row;
    for (const Column& column : columns())
        row << example.value(column.field);
    return Csv::write({header, row});
}

QString contractType(const QString& typed)
{
    static const QHash<QString, QString> types = [] {
        QHash<QString, QString> map;
        using namespace Vocabulary::Contract;
        const QList<QPair<const char*, QList<const char*>>> names{
            {apprenti, {"Apprentissage", "Contrat d'apprentissage"}},
            {contratPro, {"Contrat de professionnalisation", "Professionnalisation", "Contrat pro"}},
            {adaptation, {"Adaptation"}},
            {insertion, {"Insertion"}},
            {cdd, {"CDD", "Contrat à durée déterminée"}},
            {cdi, {"CDI", "Contrat à durée indéterminée"}},
            {saisonnier, {"Saisonnier"}},
            {temporaire, {"Temporaire", "Intérim", "Intérimaire", "Extra", "Vacataire"}},
            {groupement, {"Groupement d'employeurs", groupementShort}},
            {stagiaire, {"Stage", "Stagiaire"}},
        };
        for (const auto& [type, aliases] : names) {
            map.insert(TextFold::key(QString::fromUtf8(type)), QString::fromUtf8(type));
            for (const char* alias : aliases)
                map.insert(TextFold::key(QString::fromUtf8(alias)), QString::fromUtf8(type));
        }
        return map;
    }();
    return types.value(TextFold::key(typed));
}

namespace {

// The header row, then each row in turn, into the result: a row is read
// into its entry as it comes and kept in the entry's byte form only.
class TableImport
{
public:
    TableImport(const QString& fileName, const Context& context, Result* result)
        : m_fileName(fileName)
        , m_context(context)
        , m_result(result)
    {
    }

    bool take(const QStringList& cells, int line, Csv::Error* error)
    {
        if (!m_reader)
            return header(cells, line, error);
        if (std::all_of(cells.cbegin(), cells.cend(), [](const QString& cell) { return cell.trimmed().isEmpty(); }))
            return true;
        ImportEntry entry;
        QString reason;
        if (!m_reader->read(cells, &entry, &reason)) {
            m_result->badRows << BadRow{line, reason};
            return true;
        }
        entry.source = u8("%1, ligne %2").arg(m_fileName).arg(line);
        m_result->entries << entry;
        return true;
    }

private:
    // Each known column once; the others named and ignored.
    bool header(const QStringList& header, int line, Csv::Error* error)
    {
        QHash<int, QString> fieldOfColumn;
        QSet<QString> seen;
        for (int i = 0; i < header.size(); ++i) {
            const QString name = header.at(i).trimmed();
            const QString field = headerFields().value(TextFold::key(name));
            if (field.isEmpty()) {
                if (!name.isEmpty())
                    m_result->ignoredColumns << name;
            } else if (seen.contains(field)) {
                m_result->ignoredColumns << u8("%1 (en double)").arg(name);
            } else {
                seen.insert(field);
                fieldOfColumn.insert(i, field);
            }
        }
        QStringList absent;
        if (!seen.contains(QStringLiteral("nom")) && !seen.contains(QStringLiteral("nom_naissance")))
            absent << headerOf(QStringLiteral("nom"));
        for (const char* required : {"prenom", "type_contrat", "date_entree"}) {
            if (!seen.contains(QLatin1String(required)))
                absent << headerOf(QLatin1String(required));
        }
        if (!absent.isEmpty()) {
            *error = {
                line,
                u8("colonnes obligatoires absentes de la ligne d'en-tête : %1").arg(absent.join(QStringLiteral(", ")))};
            return false;
        }
        m_reader.reset(new RowReader(fieldOfColumn, m_context));
        return true;
    }

    const QString m_fileName;
    const Context& m_context;
    Result* m_result;
    std::unique_ptr<RowReader> m_reader;
};

bool readTable(QIODevice* device, const QString& fileName, const Context& context, Result* result, Csv::Error* error)
{
    *result = Result();
    TableImport import(fileName, context, result);
    Csv::Format format;
    const bool read = Csv::readRows(
        device,
        [&import](const QStringList& row, int line, Csv::Error* failure) { return import.take(row, line, failure); },
        &format, error);
    if (!read) {
        *result = Result();
        return false;
    }
    result->encoding = format.encoding;
    result->separator = format.separator;
    return true;
}

} // namespace

bool read(const QByteArray& bytes, const QString& fileName, const Context& context, Result* result, Csv::Error* error)
{
    *result = Result();
    // A workbook (.xlsx) gives the rows a CSV table would.
    if (XlsxReader::isZip(bytes) || XlsxReader::isWorkbookName(fileName)) {
        Csv::Table table;
        if (!XlsxReader::read(bytes, &table, error))
            return false;
        TableImport import(fileName, context, result);
        for (int r = 0; r < table.rows.size(); ++r) {
            if (!import.take(table.rows.at(r), table.lines.at(r), error)) {
                *result = Result();
                return false;
            }
        }
        result->encoding = table.encoding;
        result->separator = table.separator;
        return true;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return readTable(&buffer, fileName, context, result, error);
}

bool readFile(const QString& path, const Context& context, Result* result, Csv::Error* error)
{
    QFile input(path);
    if (!input.open(QIODevice::ReadOnly)) {
        *error = {0, u8("fichier illisible : %1").arg(input.errorString())};
        return false;
    }
    if (input.size() > maxFileBytes) {
        *error = {0, u8("fichier de %1 Mo : trop grand pour un tableau du personnel").arg(input.size() >> 20)};
        return false;
    }
    const QString name = QFileInfo(path).fileName();
    // A workbook is read whole by its own reader; a CSV file row by row.
    if (XlsxReader::isZip(input.peek(4)) || XlsxReader::isWorkbookName(name))
        return read(input.readAll(), name, context, result, error);
    return readTable(&input, name, context, result, error);
}

} // namespace CsvImport
