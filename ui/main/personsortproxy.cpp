#include "personsortproxy.h"

PersonSortProxy::PersonSortProxy(QObject* parent)
    : QSortFilterProxyModel(parent)
{
}

void PersonSortProxy::setSourceModel(QAbstractItemModel* source)
{
    if (sourceModel())
        disconnect(sourceModel(), nullptr, this, nullptr);
    forgetKeys();
    // Connected before the base class: the keys are forgotten before it sorts again.
    if (source) {
        connect(source, &QAbstractItemModel::modelAboutToBeReset, this, &PersonSortProxy::forgetKeys);
        connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, &PersonSortProxy::forgetKeys);
        connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this, &PersonSortProxy::forgetKeys);
        connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this, &PersonSortProxy::forgetKeys);
        connect(source, &QAbstractItemModel::dataChanged, this, &PersonSortProxy::forgetKeys);
    }
    QSortFilterProxyModel::setSourceModel(source);
}

void PersonSortProxy::forgetKeys()
{
    m_keysColumn = -1;
    m_keys.clear();
    m_entries.clear();
}

void PersonSortProxy::readKeys(int column) const
{
    const QAbstractItemModel* source = sourceModel();
    const int rows = source->rowCount();
    m_keys = QVector<QString>(rows);
    m_entries = QVector<int>(rows);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = source->index(row, column);
        m_entries[row] = index.data(EntryRowRole).toInt();
        if (m_entries.at(row) == row)
            m_keys[row] = index.data(SortKeyRole).toString();
    }
    m_keysColumn = column;
}

bool PersonSortProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    if (m_keysColumn != left.column() || m_keys.size() != sourceModel()->rowCount())
        readKeys(left.column());
    const int a = left.row();
    const int b = right.row();
    const int entryA = m_entries.at(a);
    const int entryB = m_entries.at(b);
    // The descending sort asks the question the other way round: the rows of
    // one entry, and entries of equal keys, keep their order either way.
    const bool ascending = sortOrder() == Qt::AscendingOrder;
    if (entryA == entryB)
        return ascending ? a < b : a > b;
    const int order = QString::compare(m_keys.at(entryA), m_keys.at(entryB));
    if (order != 0)
        return order < 0;
    return ascending ? entryA < entryB : entryA > entryB;
}
