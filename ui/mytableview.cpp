#include "mytableview.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSignalBlocker>

MyTableView::MyTableView(QWidget* parent)
    : QTableView(parent)
    , m_frozen(new QTableView(this))
{
    m_frozen->setObjectName(QStringLiteral("frozenColumns"));
    // A click on the frozen columns gives the keyboard to this view.
    m_frozen->setFocusPolicy(Qt::ClickFocus);
    m_frozen->setFocusProxy(this);
    m_frozen->setFrameShape(QFrame::NoFrame);
    m_frozen->verticalHeader()->hide();
    m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->hide();
    viewport()->stackUnder(m_frozen);
    setHorizontalScrollMode(ScrollPerPixel);

    // Both views scroll together and report clicks alike.
    connect(m_frozen->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, m_frozen->verticalScrollBar(),
            &QAbstractSlider::setValue);
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(this), static_cast<QAbstractItemView*>(m_frozen)}) {
        connect(view, &QAbstractItemView::clicked, this,
                [this](const QModelIndex& index) { emit cellClicked(index.row(), index.column()); });
        connect(view, &QAbstractItemView::doubleClicked, this,
                [this](const QModelIndex& index) { emit cellDoubleClicked(index.row(), index.column()); });
    }

    // Column widths and order follow the main header, either way.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &MyTableView::syncFrozenColumns);
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, &MyTableView::syncFrozenColumns);
    connect(m_frozen->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        if (!m_syncing)
            setColumnWidth(column, width);
    });

    // A click on a head: ascending first, then descending. No arrow until then.
    for (QHeaderView* header : {horizontalHeader(), m_frozen->horizontalHeader()}) {
        header->setSectionsClickable(true);
        header->setSortIndicatorShown(true);
        header->setSortIndicator(-1, Qt::AscendingOrder);
        connect(header, &QHeaderView::sortIndicatorChanged, this, &MyTableView::sortBy);
    }
}

void MyTableView::setModel(QAbstractItemModel* model)
{
    if (model == this->model())
        return;
    for (const QMetaObject::Connection& connection : qAsConst(m_modelConnections))
        disconnect(connection);
    m_modelConnections.clear();
    QTableView::setModel(model);
    m_frozen->setModel(model);
    m_frozen->setSelectionModel(selectionModel());
    copyLookToFrozen();
    if (model) {
        // After the views' own handling: the rows are where they show.
        m_modelConnections
            << connect(model, &QAbstractItemModel::modelReset, this, &MyTableView::makeVisibleCellWidgets)
            << connect(model, &QAbstractItemModel::layoutChanged, this, &MyTableView::makeVisibleCellWidgets)
            << connect(model, &QAbstractItemModel::rowsInserted, this, &MyTableView::makeVisibleCellWidgets);
    }
    syncFrozenColumns();
}

void MyTableView::setSelectionModel(QItemSelectionModel* selectionModel)
{
    QTableView::setSelectionModel(selectionModel);
    // setModel() sets its own first, before the frozen view has the model.
    if (selectionModel && m_frozen->model() == selectionModel->model())
        m_frozen->setSelectionModel(selectionModel);
}

int MyTableView::rowCount() const
{
    return model() ? model()->rowCount() : 0;
}

// The settings of the form, read when the model is set (after setupUi).
void MyTableView::copyLookToFrozen()
{
    m_frozen->setEditTriggers(editTriggers());
    m_frozen->setSelectionBehavior(selectionBehavior());
    m_frozen->setSelectionMode(selectionMode());
    m_frozen->setAlternatingRowColors(alternatingRowColors());
    m_frozen->setShowGrid(showGrid());
    m_frozen->setGridStyle(gridStyle());
    m_frozen->setTabKeyNavigation(tabKeyNavigation());
    m_frozen->setVerticalScrollMode(verticalScrollMode());
    m_frozen->setWordWrap(wordWrap());
    m_frozen->horizontalHeader()->setHighlightSections(horizontalHeader()->highlightSections());
    m_frozen->horizontalHeader()->setDefaultAlignment(horizontalHeader()->defaultAlignment());
    m_frozen->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
}

void MyTableView::setFrozenColumnCount(int count)
{
    m_frozenCount = qMax(0, count);
    syncFrozenColumns();
}

// The logical columns of the first shown sections.
QList<int> MyTableView::frozenColumns() const
{
    QList<int> columns;
    const QHeaderView* header = horizontalHeader();
    for (int visual = 0; visual < header->count() && columns.size() < m_frozenCount; ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            columns << logical;
    }
    return columns;
}

bool MyTableView::isFrozen(int column) const
{
    return frozenColumns().contains(column);
}

// The width the frozen view covers: at most two thirds of the list, so
// that wide frozen columns never hide the others (the rest of them then
// shows beside it until the list scrolls).
int MyTableView::frozenWidth() const
{
    if (!model())
        return 0;
    int width = 0;
    for (const int column : frozenColumns())
        width += columnWidth(column);
    return qMin(width, viewport()->width() * 2 / 3);
}

void MyTableView::syncFrozenColumns()
{
    if (m_syncing || !model())
        return;
    m_syncing = true;
    const QList<int> frozen = frozenColumns();
    QHeaderView* header = m_frozen->horizontalHeader();
    for (int column = 0; column < model()->columnCount(); ++column) {
        const bool shown = frozen.contains(column);
        m_frozen->setColumnHidden(column, !shown);
        if (shown)
            m_frozen->setColumnWidth(column, columnWidth(column));
    }
    for (int position = 0; position < frozen.size(); ++position)
        header->moveSection(header->visualIndex(frozen.at(position)), position);
    m_syncing = false;
    updateFrozenGeometry();
}

void MyTableView::updateFrozenGeometry()
{
    const int width = frozenWidth();
    if (width <= 0) {
        m_frozen->hide();
        return;
    }
    const bool withHeader = !horizontalHeader()->isHidden();
    const int headerHeight = withHeader ? horizontalHeader()->height() : 0;
    m_frozen->horizontalHeader()->setVisible(withHeader);
    m_frozen->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    m_frozen->setGeometry(viewport()->x(), viewport()->y() - headerHeight, width, viewport()->height() + headerHeight);
    m_frozen->show();
    m_frozen->raise();
}

void MyTableView::showEvent(QShowEvent* event)
{
    QTableView::showEvent(event);
    makeVisibleCellWidgets();
}

void MyTableView::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    updateFrozenGeometry();
    makeVisibleCellWidgets();
}

void MyTableView::updateGeometries()
{
    QTableView::updateGeometries();
    updateFrozenGeometry();
}

void MyTableView::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    if (dy != 0)
        makeVisibleCellWidgets();
}

void MyTableView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid())
        return;
    if (isFrozen(index.column())) {
        const int shownColumn = columnAt(frozenWidth());
        if (shownColumn >= 0)
            QTableView::scrollTo(model()->index(index.row(), shownColumn, index.parent()), hint);
        return;
    }
    QTableView::scrollTo(index, hint);
    const int hidden = frozenWidth() - visualRect(index).left();
    if (hidden > 0)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - hidden);
}

void MyTableView::sortBy(int column, Qt::SortOrder order)
{
    // Both heads show the arrow; the model sorts once.
    for (QHeaderView* header : {horizontalHeader(), m_frozen->horizontalHeader()}) {
        const QSignalBlocker blocker(header);
        header->setSortIndicator(column, order);
    }
    if (model())
        model()->sort(column, order);
}

void MyTableView::keyPressEvent(QKeyEvent* event)
{
    QTableView::keyPressEvent(event);
    if (event->key() != Qt::Key_Space)
        return;
    // The status cell itself is left alone: only a press elsewhere in the row
    // toggles it, and only a cell that can carry a check mark.
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.column() > 0) {
        const QModelIndex status = current.sibling(current.row(), 0);
        if (status.flags() & Qt::ItemIsUserCheckable) {
            const bool checked = status.data(Qt::CheckStateRole).toInt() == Qt::Checked;
            model()->setData(status, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        }
    }
    emit toggleSelection();
}

void MyTableView::setCellWidgetMaker(int column, const CellWidgetMaker& make)
{
    m_cellWidgetMakers.insert(column, make);
    makeVisibleCellWidgets();
}

QWidget* MyTableView::placedCellWidget(const QModelIndex& index) const
{
    QWidget* onFrozen = m_frozen->indexWidget(index);
    return onFrozen ? onFrozen : indexWidget(index);
}

QWidget* MyTableView::cellWidget(int row, int column)
{
    if (!model())
        return nullptr;
    const QModelIndex index = model()->index(row, column);
    if (!index.isValid())
        return nullptr;
    QWidget* widget = placedCellWidget(index);
    const auto maker = m_cellWidgetMakers.constFind(column);
    if (widget || maker == m_cellWidgetMakers.cend())
        return widget;
    widget = maker.value()(index);
    // The frozen view lies over the column when it is frozen.
    if (isFrozen(column))
        m_frozen->setIndexWidget(index, widget);
    else
        setIndexWidget(index, widget);
    return widget;
}

// Widgets for the rows in view; a hidden list makes them once shown.
void MyTableView::makeVisibleCellWidgets()
{
    if (m_cellWidgetMakers.isEmpty() || !model() || !isVisible())
        return;
    const int rows = model()->rowCount();
    const int first = rowAt(0);
    if (rows == 0 || first < 0)
        return;
    int last = rowAt(viewport()->height() - 1);
    if (last < 0)
        last = rows - 1;
    for (int row = first; row <= last; ++row) {
        for (auto it = m_cellWidgetMakers.cbegin(); it != m_cellWidgetMakers.cend(); ++it)
            cellWidget(row, it.key());
    }
}

void MyTableView::sizeColumnsFromSample(int sampleRows)
{
    if (!model())
        return;
    // The first rows, which the user sees at once, and rows spread over the rest.
    const int rows = model()->rowCount();
    const int firstRows = qMin(rows, 30);
    const int step = qMax(1, rows / qMax(1, sampleRows));
    QVector<int> sample;
    for (int row = 0; row < firstRows; ++row)
        sample << row;
    for (int row = firstRows; row < rows; row += step)
        sample << row;

    // The widest text of the sample is measured whole, by the delegate.
    const QFontMetrics metrics = fontMetrics();
    QHeaderView* header = horizontalHeader();
    for (int column = 0; column < model()->columnCount(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        int widestRow = -1;
        int widest = 0;
        for (const int row : qAsConst(sample)) {
            const QString text = model()->index(row, column).data().toString();
            const int advance = text.isEmpty() ? 0 : metrics.horizontalAdvance(text);
            if (advance > widest) {
                widest = advance;
                widestRow = row;
            }
        }
        int width = header->sectionSizeHint(column);
        if (widestRow >= 0)
            width = qMax(width, sizeHintForIndex(model()->index(widestRow, column)).width());
        setColumnWidth(column, width + (showGrid() ? 1 : 0));
    }
}
