#include "proposalmodel.h"

#include <QBrush>
#include <QColor>

bool ProposalModel::writable(const ImportPreview::Proposal& proposal)
{
    return ImportPreview::writable(proposal.kind);
}

ProposalModel::ProposalModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void ProposalModel::setProposals(const ImportPreview::Proposals& proposals)
{
    beginResetModel();
    m_proposals = proposals;
    m_shownRow = -1;
    endResetModel();
    emit checkedChanged();
}

void ProposalModel::setAllChecked(bool checked)
{
    if (m_proposals.isEmpty())
        return;
    for (int row = 0; row < m_proposals.size(); ++row)
        m_proposals.setChecked(row, checked && ImportPreview::writable(m_proposals.kind(row)));
    m_shownRow = -1;
    emit dataChanged(index(0, Action), index(m_proposals.size() - 1, Action), {Qt::CheckStateRole});
    emit checkedChanged();
}

const ImportPreview::Proposal& ProposalModel::proposal(int row) const
{
    if (row != m_shownRow) {
        m_shown = m_proposals.at(row);
        m_shownRow = row;
    }
    return m_shown;
}

int ProposalModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_proposals.size();
}

int ProposalModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ProposalModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_proposals.size())
        return QVariant();
    const ImportPreview::Proposal& p = proposal(index.row());
    if (role == Qt::CheckStateRole && index.column() == Action && writable(p))
        return p.checked ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::ForegroundRole && index.column() == Missing && !p.missing.isEmpty())
        return QBrush(QColor(0xb0, 0x3a, 0x00));
    if (role == Qt::ForegroundRole && index.column() == Detail && !p.issues.isEmpty())
        return QBrush(QColor(0xb0, 0x00, 0x20));
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return QVariant();
    switch (index.column()) {
    case Action:
        return p.action;
    case Person:
        return p.person;
    case Detail:
        if (!p.issues.isEmpty())
            return QStringLiteral("À décider : %1 — %2")
                .arg(p.issues.join(role == Qt::ToolTipRole ? QStringLiteral("\n") : QStringLiteral(" ; ")), p.detail);
        return p.detail;
    case Missing:
        return p.missing.join(role == Qt::ToolTipRole ? QStringLiteral("\n") : QStringLiteral(", "));
    case Source:
        return p.source;
    default:
        return QVariant();
    }
}

bool ProposalModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != Action || role != Qt::CheckStateRole || index.row() >= m_proposals.size()
        || !ImportPreview::writable(m_proposals.kind(index.row())))
        return false;
    m_proposals.setChecked(index.row(), value.toInt() == Qt::Checked);
    if (m_shownRow == index.row())
        m_shown.checked = m_proposals.checked(index.row());
    emit dataChanged(index, index, {Qt::CheckStateRole});
    emit checkedChanged();
    return true;
}

Qt::ItemFlags ProposalModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == Action && index.row() < m_proposals.size()
        && ImportPreview::writable(m_proposals.kind(index.row())))
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant ProposalModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Action:
        return QStringLiteral("Proposition");
    case Person:
        return QStringLiteral("Personne");
    case Detail:
        return QStringLiteral("Détail");
    case Missing:
        return QStringLiteral("Mentions manquantes");
    case Source:
        return QStringLiteral("Source");
    default:
        return QVariant();
    }
}
