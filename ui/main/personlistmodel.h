#pragma once

#include "personrows.h"
#include "registerstore.h"

#include <QAbstractTableModel>
#include <QHash>

// One person list of the main page: the registered list (each entry
// followed by its struck-out history rows, a status cell and the register
// number) or the pending list (drafts; column 0 holds the row buttons, made
// by the view). Texts, colours, fonts and alignment are computed in data()
// from the store's compact rows, for the rows painted only.
class PersonListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum class Kind { Registered, Pending };

    // Columns 0 to 29 are those of both lists; the register number comes
    // last in the model and is shown next to the status cell. The
    // qualification, kept beside the entry and read with the rows, came last
    // to the lists and is shown after the job.
    enum Column {
        Status = 0,
        Nom = 1,
        NomNaissance = 2,
        Prenom = 3,
        Sexe = 4,
        DateEntree = 12,
        DateSortie = 13,
        Partenaire = 21,
        Poste = 6,
        Lieu = 28,
        Qualification = 29,
        Numero = 30,
    };
    static constexpr int sharedColumnCount = 30;

    // Data roles of the status cell (column 0); the id on every cell.
    static constexpr int idRole = Qt::UserRole; // the person's id, on history rows too
    static constexpr int rowTypeRole = Qt::UserRole + 1; // "parent" or "child"

    explicit PersonListModel(Kind kind, QObject* parent = nullptr);

    // The columns of the store the lists read.
    static const QStringList& storeColumns();

    // Replaces every row in one reset; check marks are cleared.
    void setRows(PersonRows rows);
    const PersonRows& rows() const { return m_rows; }

    struct Counts
    {
        int total = 0; // entries, history rows left out
        int present = 0; // of which without exit date
    };
    Counts counts() const { return m_counts; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The text of a column (1 to 30) for a person or history map, as the
    // list shows it.
    static QString cellText(const FieldMap& row, int column);

private:
    QString text(int row, int column) const;
    QString statusText(int row) const;
    QString sortKey(int row, int column) const;

    Kind m_kind;
    PersonRows m_rows;
    Counts m_counts;
    int m_sortieColumn = -1;
    // Rows whose status cell Space has marked.
    QHash<int, Qt::CheckState> m_checks;
};
