#pragma once

#include <QHash>
#include <QTableView>

#include <functional>

// Table view of the person lists, over a model of any size.
// - Space toggles the check mark of the row's status cell (column 0) when
//   that cell is checkable and the current column is another one, and
//   reports every Space with toggleSelection().
// - The first columns in the header's order can stay in view while the
//   others scroll sideways: a second view on the same model and selection is
//   laid over them, as in Qt's frozen-column example.
// - A click on a column head sorts the model by that column, ascending, then
//   descending; the model (a proxy) decides what sorting means.
// - Cell widgets of a column are made as their rows come into view, so that
//   a long list does not make thousands of widgets nobody sees.
// - cellClicked and cellDoubleClicked give the row and column in the order
//   shown, from either view.
class MyTableView : public QTableView
{
    Q_OBJECT

public:
    using CellWidgetMaker = std::function<QWidget*(const QModelIndex&)>;

    explicit MyTableView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    void setSelectionModel(QItemSelectionModel* selectionModel) override;
    // A cell of the frozen columns scrolls only up and down; another one is
    // brought out from under them.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

    int rowCount() const;

    // The first `count` shown columns, in the header's order, stay in view.
    void setFrozenColumnCount(int count);
    int frozenColumnCount() const { return m_frozenCount; }
    // The view laid over the frozen columns, and the width it covers.
    QTableView* frozenView() const { return m_frozen; }
    int frozenWidth() const;

    // The cells of `column` show the widget `make` returns for them.
    void setCellWidgetMaker(int column, const CellWidgetMaker& make);
    // The widget of a cell, made now if its row has not been in view yet.
    QWidget* cellWidget(int row, int column);

    // Column widths from the header and a sample of rows spread over the
    // list: a full pass over tens of thousands of rows costs more than the
    // list itself.
    void sizeColumnsFromSample(int sampleRows = 150);

signals:
    void toggleSelection();
    void cellClicked(int row, int column);
    void cellDoubleClicked(int row, int column);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;

private:
    void copyLookToFrozen();
    QList<int> frozenColumns() const;
    void syncFrozenColumns();
    void updateFrozenGeometry();
    void sortBy(int column, Qt::SortOrder order);
    void makeVisibleCellWidgets();
    bool isFrozen(int column) const;
    QWidget* placedCellWidget(const QModelIndex& index) const;

    QTableView* m_frozen;
    int m_frozenCount = 0;
    bool m_syncing = false;
    QHash<int, CellWidgetMaker> m_cellWidgetMakers;
    QList<QMetaObject::Connection> m_modelConnections;
};
