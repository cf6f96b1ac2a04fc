#pragma once

#include <QSortFilterProxyModel>
#include <QVector>

// The order shown of a person list: sorted by one column, ascending or
// descending, each history row staying right under its entry in its own
// order (newest day first) whatever the direction. Entries with equal keys
// keep the register order. Unsorted, the rows are in the store's order.
//
// The source model gives, for every row, the source row of its entry
// (EntryRowRole; an entry's own row) and, for entries, the key of each
// column (SortKeyRole), compared as text.
class PersonSortProxy : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    static constexpr int EntryRowRole = Qt::UserRole + 10;
    static constexpr int SortKeyRole = Qt::UserRole + 11;

    explicit PersonSortProxy(QObject* parent = nullptr);

    void setSourceModel(QAbstractItemModel* source) override;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    void readKeys(int column) const;
    void forgetKeys();

    // Read once per sort: a sort compares each row many times.
    mutable int m_keysColumn = -1;
    mutable QVector<QString> m_keys;
    mutable QVector<int> m_entries;
};
