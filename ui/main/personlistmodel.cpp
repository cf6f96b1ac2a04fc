/*
 * A table model that shows a PersonRows block as the registered or pending person list, with every
 * column described by one table of field and display kind. storeColumns lists the field names in
 * column order followed by the three partner fields, and fieldPositions maps each column to its
 * place in that list, so text() reads the model's rows by position while the static cellText reads
 * a plain field map by name through the same shownText. The registered kind shows every column up
 * to Numero and adds the status cell, its colours and check marks; the pending kind shows
 * sharedColumnCount columns. setRows swaps in new rows in one reset and recounts persons and those
 * present, and the sort proxy gets accent-free keys through SortKeyRole.
 */
#include "personlistmodel.h"
#include "personsortproxy.h"
#include "vocabulary.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QVector>

namespace {

// Number columns are shown as stored but sorted by numeric value.
enum class CellKind { Text, Date, YesNo, FirstLetter, Partner, Number };

// One entry per model column, indexed by the column enum, with Status first and Numero last.
struct ColumnDef
{
    const char* field; // null for the status and partner columns
    CellKind kind;
};

using namespace Vocabulary::Field;

// The enum values Sexe, DateSortie and Numero must keep pointing at the sexe, dateSortie and
// numOrdre entries, since data(), statusText and cellText index by them.
const ColumnDef columnDefs[PersonListModel::Numero + 1] = {
    {nullptr, CellKind::Text}, // status, made apart
    {nom, CellKind::Text},           {nomNaissance, CellKind::Text},      {prenom, CellKind::Text},
    {sexe, CellKind::FirstLetter},   {dateNaissance, CellKind::Date},     {poste, CellKind::Text},
    {service, CellKind::Text},       {typeContrat, CellKind::Text},       {tempsPartiel, CellKind::YesNo},
    {cadre, CellKind::YesNo},        {numeroSs, CellKind::Text},          {dateEntree, CellKind::Date},
    {dateSortie, CellKind::Date},    {autorisationDebut, CellKind::Date}, {autorisationFin, CellKind::Date},
    {nationalite, CellKind::Text},   {etrTypeDoc, CellKind::Text},        {etrNumDoc, CellKind::Text},
    {etrDateDebut, CellKind::Date},  {etrDateFin, CellKind::Date},        {nullptr, CellKind::Partner},
    {stageDateConv, CellKind::Date}, {stageNumConv, CellKind::Text},      {stageRemuneration, CellKind::YesNo},
    {stageMission, CellKind::Text},  {stageNomTuteur, CellKind::Text},    {stageFonctionTuteur, CellKind::Text},
    {lieu, CellKind::Text},          {qualification, CellKind::Text},     {numOrdre, CellKind::Number},
};

// The column headings; the status column has none.
const QStringList& columnHeads()
{
    // The partner column takes the label of Vocabulary::partner; the status column, with no field,
    // gets an empty heading.
    static const QStringList heads = [] {
        QStringList list;
        for (const ColumnDef& column : columnDefs) {
            const char* field = column.kind == CellKind::Partner ? Vocabulary::partner : column.field;
            list << (field ? Vocabulary::label(field, Vocabulary::Place::List) : QString());
        }
        return list;
    }();
    return heads;
}

// The employer group, agency or school, in that order: the last one filled
// in wins. They follow the column fields in the store's columns.
const char* const partnerFields[] = {geSocieteText, interimSocieteText, stageEcoleText};

// The position, in PersonListModel::storeColumns(), of each column's field.
const QVector<int>& fieldPositions()
{
    // Positions count only columns that have a field, so they follow storeColumns() order;
    // null-field columns get -1. Example: status -1, nom 0, nomNaissance 1, partner -1, then
    // stageDateConv 20.
    static const QVector<int> positions = [] {
        QVector<int> list;
        int next = 0;
        for (const ColumnDef& column : columnDefs)
            list << (column.field ? next++ : -1);
        return list;
    }();
    return positions;
}

int partnerPosition(int which)
{
    // The partner fields are the last three store columns: 29 field columns plus 3 make 32, so
    // which 0, 1 and 2 give 29, 30 and 31 for group, agency and school.
    return PersonListModel::storeColumns().size() - 3 + which;
}

// "yyyy-MM-dd" (any text with exactly two dashes) as "dd/MM/yyyy".
QString shownDate(const QString& stored)
{
    const QChar dash(QLatin1Char('-'));
    const int first = stored.indexOf(dash);
    const int second = first < 0 ? -1 : stored.indexOf(dash, first + 1);
    // Anything without exactly two dashes, empty text included, shows as blank.
    if (second < 0 || stored.indexOf(dash, second + 1) >= 0)
        return QString();
    QString shown;
    shown.reserve(stored.size());
    // Example: "ab-cd-ef" splits at 2 and 5 into "ef", "cd" and "ab", giving "ef/cd/ab".
    shown.append(stored.midRef(second + 1))
        .append(QLatin1Char('/'))
        .append(stored.midRef(first + 1, second - first - 1))
        .append(QLatin1Char('/'))
        .append(stored.leftRef(first));
    return shown;
}

// The text of `column`, `value(position)` giving the stored value of a store column.
template <class Value> QString shownText(int column, const Value& value)
{
    // `value` hides where the row lives: text() passes a reader of m_rows by position, cellText
    // one that looks the position's field name up in a map.
    const CellKind kind = columnDefs[column].kind;
    if (kind == CellKind::Partner) {
        QString text;
        // The last non-empty one of group, agency and school wins.
        for (int which = 0; which < 3; ++which) {
            const QString name = value(partnerPosition(which));
            if (!name.isEmpty())
                text = name;
        }
        return text;
    }
    // Callers never pass the status column, whose position is -1, so the position here is always 0
    // or more.
    const QString stored = value(fieldPositions().at(column));
    switch (kind) {
    case CellKind::Date:
        return shownDate(stored);
    case CellKind::YesNo:
        return stored == QLatin1String("1") ? QStringLiteral("Oui")
            : stored == QLatin1String("0")  ? QStringLiteral("Non")
                                            : QString();
    case CellKind::FirstLetter:
        return stored.left(1);
    default:
        return stored;
    }
}

// Names compare without their accents and case, the same on every machine
// (no locale): "Émile" sorts with "Emile", before "Fabre"; "Œ" as "OE",
// "Ł" as "L" (letters that no decomposition takes apart).
QString foldedForSorting(const QString& text)
{
    // NFKD splits accented letters into a base letter and combining marks and turns compatibility
    // forms into plain letters; case folding then removes case. Example: "É" becomes "e" plus a
    // combining acute, and the mark is dropped below.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD).toCaseFolded();
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        // Only lower-case forms are listed because case folding has already run: "Œ" arrives here
        // as "œ".
        switch (c.unicode()) {
        case 0x0153: // œ
            folded.append(QLatin1String("oe"));
            break;
        case 0x00e6: // æ
            folded.append(QLatin1String("ae"));
            break;
        case 0x00df: // ß
            folded.append(QLatin1String("ss"));
            break;
        case 0x0142: // ł
            folded.append(QLatin1Char('l'));
            break;
        case 0x00f8: // ø
            folded.append(QLatin1Char('o'));
            break;
        case 0x0111: // đ
            folded.append(QLatin1Char('d'));
            break;
        default:
            // Dropping the combining marks left by the decomposition is what strips the accents;
            // every other character is kept.
            if (c.category() != QChar::Mark_NonSpacing)
                folded.append(c);
        }
    }
    return folded;
}

} // namespace

PersonListModel::PersonListModel(Kind kind, QObject* parent)
    : QAbstractTableModel(parent)
    , m_kind(kind)
    , m_rows(storeColumns())
{
}

const QStringList& PersonListModel::storeColumns()
{
    // Every column field in column order, then the three partner fields; fieldPositions() and
    // partnerPosition() both depend on this order.
    static const QStringList columns = [] {
        QStringList list;
        for (const ColumnDef& column : columnDefs) {
            if (column.field)
                list << QString::fromLatin1(column.field);
        }
        for (const char* field : partnerFields)
            list << QString::fromLatin1(field);
        return list;
    }();
    return columns;
}

void PersonListModel::setRows(PersonRows rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    // Checks and counts are cleared inside the reset, so views never see marks keyed to row
    // numbers of the old rows.
    m_checks.clear();
    m_counts = Counts();
    // date_sortie is found by name in the new rows; when it is missing every person counts as
    // present, and history rows are left out of both counts.
    const int sortie = m_rows.columnIndex(QStringLiteral("date_sortie"));
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.isHistory(row))
            continue;
        ++m_counts.total;
        if (sortie < 0 || !m_rows.hasValue(row, sortie))
            ++m_counts.present;
    }
    endResetModel();
}

int PersonListModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: no index has children.
    return parent.isValid() ? 0 : m_rows.size();
}

int PersonListModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return m_kind == Kind::Registered ? Numero + 1 : sharedColumnCount;
}

QString PersonListModel::text(int row, int column) const
{
    return shownText(column, [this, row](int position) { return m_rows.value(row, position); });
}

QString PersonListModel::cellText(const FieldMap& row, int column)
{
    // Status and out-of-range columns give an empty string; the map is read by field name, so its
    // key order does not matter.
    if (column <= Status || column > Numero)
        return QString();
    return shownText(column, [&row](int position) { return row.value(storeColumns().at(position)); });
}

QString PersonListModel::statusText(int row) const
{
    // A history row's status is its date, as the store gives it.
    if (m_rows.isHistory(row))
        return m_rows.historyDate(row);
    const int sortie = fieldPositions().at(DateSortie);
    // Presence depends only on whether the exit date holds a value.
    return m_rows.hasValue(row, sortie) ? QStringLiteral("SORTIE") : QStringLiteral("PRÉSENT");
}

QString PersonListModel::sortKey(int row, int column) const
{
    // The pending list has no status text, so its status column sorts as empty.
    if (column == Status)
        return m_kind == Kind::Registered ? statusText(row) : QString();
    switch (columnDefs[column].kind) {
    case CellKind::Date: // "yyyy-MM-dd" sorts as it is stored
        return m_rows.value(row, fieldPositions().at(column));
    // Padding to 20 digits lets text comparison order numbers by value: 9 and 10 become "…09" and
    // "…10"; a value that is not a number gives an empty key.
    case CellKind::Number: {
        bool number = false;
        const qlonglong value = m_rows.value(row, fieldPositions().at(column)).toLongLong(&number);
        return number ? QStringLiteral("%1").arg(value, 20, 10, QLatin1Char('0')) : QString();
    }
    case CellKind::Text:
    case CellKind::Partner:
        // Text and partner columns compare folded, so case and accents do not split names; YesNo
        // and FirstLetter sort by their shown text.
        return foldedForSorting(text(row, column));
    default:
        return text(row, column);
    }
}

QVariant PersonListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const int row = index.row();
    const int column = index.column();
    // Only the registered list's column 0 is a status cell with text, colour and check mark.
    const bool status = column == Status && m_kind == Kind::Registered;
    switch (role) {
    case Qt::DisplayRole:
        if (column == Status)
            return status ? QVariant(statusText(row)) : QVariant();
        return text(row, column);
    case Qt::TextAlignmentRole:
        // The status, sexe and numero columns are centred.
        if (status || column == Sexe || column == Numero)
            return int(Qt::AlignCenter);
        return QVariant();
    case Qt::BackgroundRole: {
        if (!status)
            return QVariant();
        static const QBrush presentColor(QColor(178, 255, 198, 100));
        static const QBrush sortieColor(QColor(255, 178, 178, 100));
        static const QBrush historyColor(QColor(160, 160, 160, 80));
        // History rows are grey whatever their exit date.
        if (m_rows.isHistory(row))
            return historyColor;
        return m_rows.hasValue(row, fieldPositions().at(DateSortie)) ? sortieColor : presentColor;
    }
    case Qt::FontRole: {
        // History rows are struck out in every column but the status cell.
        if (column == Status || !m_rows.isHistory(row))
            return QVariant();
        // Only the strike-out is set: the rest comes from the view's font.
        static const QFont struck = [] {
            QFont font;
            font.setStrikeOut(true);
            return font;
        }();
        return struck;
    }
    case Qt::CheckStateRole: {
        const auto mark = m_checks.constFind(row);
        // Rows that setData never marked give no check state, so the view draws no box for them.
        return status && mark != m_checks.cend() ? QVariant(int(mark.value())) : QVariant();
    }
    case idRole:
        // The id is answered for every row and column, history rows included.
        return m_rows.id(row);
    case rowTypeRole:
        if (!status)
            return QVariant();
        // The same "parent" and "child" strings as fillRegistered uses.
        return m_rows.isHistory(row) ? QStringLiteral("child") : QStringLiteral("parent");
    case PersonSortProxy::EntryRowRole:
        return m_rows.entryRow(row);
    case PersonSortProxy::SortKeyRole:
        return sortKey(row, column);
    default:
        return QVariant();
    }
}

bool PersonListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only check-state changes on checkable cells, the registered status column, are kept; marks
    // are keyed by row and emptied by setRows.
    if (role != Qt::CheckStateRole || !(flags(index) & Qt::ItemIsUserCheckable))
        return false;
    m_checks.insert(index.row(), Qt::CheckState(value.toInt()));
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags PersonListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (index.column() == Status && m_kind == Kind::Registered)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant PersonListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections outside the shown columns fall back to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return columnHeads().at(section);
    // The status heading is empty text but still answers an italic font.
    if (role == Qt::FontRole && section == Status) {
        QFont italic;
        italic.setItalic(true);
        return italic;
    }
    return QVariant();
}
