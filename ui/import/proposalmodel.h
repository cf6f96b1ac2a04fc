#pragma once

#include "importpreview.h"

#include <QAbstractTableModel>

// The proposals of an import preview, one row each, with a box in the first
// column that says whether "Importer" takes it.
class ProposalModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { Action, Person, Detail, Missing, Source, ColumnCount };

    explicit ProposalModel(QObject* parent = nullptr);

    void setProposals(const ImportPreview::Proposals& proposals);
    const ImportPreview::Proposals& proposals() const { return m_proposals; }
    void setAllChecked(bool checked);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Whether "Importer" can take the proposal at all.
    static bool writable(const ImportPreview::Proposal& proposal);

signals:
    void checkedChanged();

private:
    // The proposal of `row`, read back from its byte form once for the
    // many cells and roles a row is asked for.
    const ImportPreview::Proposal& proposal(int row) const;

    ImportPreview::Proposals m_proposals;
    mutable int m_shownRow = -1;
    mutable ImportPreview::Proposal m_shown;
};
