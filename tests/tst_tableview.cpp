// The table view of the person lists, over a plain model: Space on the
// status cell, sorting by a click on a head, the frozen columns laid over the
// first ones, and cell widgets made as their rows come into view.

#include "mytableview.h"

#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QtTest>

namespace {

// `rows` rows of `columns` columns; cell (r, c) reads "r:c", column 0 of
// even rows is checkable (an unset check mark, as a status cell).
QStandardItemModel* makeModel(int rows, int columns, QObject* parent)
{
    auto* model = new QStandardItemModel(rows, columns, parent);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            auto* item = new QStandardItem(QStringLiteral("%1:%2").arg(row).arg(column));
            Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
            if (column == 0 && row % 2 == 0)
                flags |= Qt::ItemIsUserCheckable;
            item->setFlags(flags);
            model->setItem(row, column, item);
        }
    }
    return model;
}

// The middle of a head, in the coordinates of its header's viewport.
QPoint headCentre(const QHeaderView* header, int column)
{
    return {header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2};
}

} // namespace

class TestTableView : public QObject
{
    Q_OBJECT

private slots:
    // Space marks the status cell of the current row from any other column;
    // the status cell itself and rows without a checkable one are left alone.
    void spaceMarksTheStatusCell_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QVariantList>("marks"); // after the first and the second Space
        QTest::newRow("other column") << 0 << 2 << QVariantList{int(Qt::Checked), int(Qt::Unchecked)};
        QTest::newRow("the status cell itself") << 0 << 0 << QVariantList{QVariant(), QVariant()};
        QTest::newRow("not checkable") << 1 << 2 << QVariantList{QVariant(), QVariant()};
    }

    void spaceMarksTheStatusCell()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QVariantList, marks);
        MyTableView view;
        view.setModel(makeModel(3, 4, &view));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QSignalSpy toggles(&view, &MyTableView::toggleSelection);
        view.setCurrentIndex(view.model()->index(row, column));
        for (int press = 0; press < 2; ++press) {
            QTest::keyClick(&view, Qt::Key_Space);
            QCOMPARE(view.model()->index(row, 0).data(Qt::CheckStateRole), marks.at(press));
        }
        QCOMPARE(toggles.count(), 2);
        QTest::keyClick(&view, Qt::Key_Down);
        QCOMPARE(toggles.count(), 2);
    }

    // A click on a head sorts by it, ascending then descending, on either
    // view's head; the arrow shows on both.
    void headClicksSort_data()
    {
        QTest::addColumn<bool>("onFrozenHead");
        QTest::newRow("main head") << false;
        QTest::newRow("frozen head") << true;
    }

    void headClicksSort()
    {
        QFETCH(bool, onFrozenHead);
        MyTableView view;
        QStandardItemModel* source = makeModel(3, 4, &view);
        const QStringList values{"b", "c", "a"};
        for (int row = 0; row < 3; ++row)
            source->item(row, 1)->setText(values.at(row));
        auto* order = new QSortFilterProxyModel(&view);
        order->setSourceModel(source);
        view.setModel(order);
        view.setFrozenColumnCount(2);
        view.resize(600, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(view.frozenView()->isVisible());
        QCOMPARE(view.horizontalHeader()->sortIndicatorSection(), -1);

        QHeaderView* clicked = onFrozenHead ? view.frozenView()->horizontalHeader() : view.horizontalHeader();
        const auto shown = [&] {
            QStringList list;
            for (int row = 0; row < order->rowCount(); ++row)
                list << order->index(row, 1).data().toString();
            return list;
        };
        QTest::mouseClick(clicked->viewport(), Qt::LeftButton, {}, headCentre(clicked, 1));
        QCOMPARE(shown(), (QStringList{"a", "b", "c"}));
        QTest::mouseClick(clicked->viewport(), Qt::LeftButton, {}, headCentre(clicked, 1));
        QCOMPARE(shown(), (QStringList{"c", "b", "a"}));
        for (QHeaderView* header : {view.horizontalHeader(), view.frozenView()->horizontalHeader()}) {
            QCOMPARE(header->sortIndicatorSection(), 1);
            QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        }
        QVERIFY(!view.isSortingEnabled()); // the view does not sort by itself
    }

    // The first shown columns, in the header's order, stay at the left edge
    // when the others scroll sideways; clicks there report their cell.
    void frozenColumnsStayInView()
    {
        MyTableView view;
        view.setModel(makeModel(5, 20, &view));
        // Column 7 is shown second, column 1 hidden: the frozen ones are 0, 7, 2.
        view.horizontalHeader()->moveSection(7, 1);
        view.setColumnHidden(1, true);
        view.setFrozenColumnCount(3);
        view.resize(500, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        for (int column = 0; column < 20; ++column)
            view.setColumnWidth(column, 60);

        QTableView* frozen = view.frozenView();
        QVERIFY(frozen->isVisible());
        QCOMPARE(view.frozenWidth(), 3 * 60);
        QCOMPARE(frozen->geometry().topLeft(), QPoint(view.viewport()->x(), view.horizontalHeader()->y()));
        QCOMPARE(frozen->width(), view.frozenWidth());
        QList<int> shown;
        for (int visual = 0; visual < frozen->horizontalHeader()->count(); ++visual) {
            const int column = frozen->horizontalHeader()->logicalIndex(visual);
            if (!frozen->isColumnHidden(column))
                shown << column;
        }
        QCOMPARE(shown, (QList<int>{0, 7, 2}));

        view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum());
        QVERIFY(view.visualRect(view.model()->index(0, 7)).right() < 0); // scrolled away below
        const QRect cell = frozen->visualRect(view.model()->index(2, 7));
        QVERIFY(frozen->viewport()->rect().contains(cell));
        const QPoint atCell = frozen->viewport()->mapTo(&view, cell.center());
        QCOMPARE(view.childAt(atCell), frozen->viewport());

        QSignalSpy clicks(&view, &MyTableView::cellClicked);
        QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(clicks.first(), (QVariantList{2, 7}));
        QCOMPARE(view.currentIndex(), view.model()->index(2, 7)); // one selection for both views

        // A frozen column resized on either head keeps both views alike.
        view.setColumnWidth(7, 90);
        QCOMPARE(frozen->columnWidth(7), 90);
        QCOMPARE(frozen->width(), 60 + 90 + 60);
        frozen->setColumnWidth(2, 70);
        QCOMPARE(view.columnWidth(2), 70);

        // A cell beyond the frozen ones is brought out from under them.
        view.scrollTo(view.model()->index(0, 3));
        QVERIFY(view.visualRect(view.model()->index(0, 3)).left() >= view.frozenWidth());
    }

    // Cell widgets are made for the rows in view only, and on demand.
    void cellWidgetsForRowsInView()
    {
        MyTableView view;
        view.setModel(makeModel(2000, 4, &view));
        view.setFrozenColumnCount(1);
        QList<int> made;
        view.setCellWidgetMaker(0, [&made](const QModelIndex& index) {
            made << index.row();
            return new QPushButton(index.data().toString());
        });
        QVERIFY(made.isEmpty()); // nothing while hidden
        view.resize(400, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(!made.isEmpty());
        QVERIFY(made.size() < 100);
        QCOMPARE(made.first(), 0);
        auto* first = qobject_cast<QPushButton*>(view.cellWidget(0, 0));
        QVERIFY(first);
        QCOMPARE(first->text(), QStringLiteral("0:0"));
        // Over the frozen column, the frozen view holds them.
        QCOMPARE(first->parentWidget(), view.frozenView()->viewport());
        QVERIFY(first->isVisible());

        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
        QVERIFY(made.contains(1999));
        QVERIFY(!made.contains(1000));
        QCOMPARE(qobject_cast<QPushButton*>(view.cellWidget(1000, 0))->text(), QStringLiteral("1000:0"));
        QVERIFY(made.contains(1000));
        const int count = made.size();
        QCOMPARE(view.cellWidget(1000, 0), view.cellWidget(1000, 0)); // made once
        QCOMPARE(made.size(), count);
        QVERIFY(!view.cellWidget(5, 2)); // no maker for that column
    }
};

QTEST_MAIN(TestTableView)
#include "tst_tableview.moc"
