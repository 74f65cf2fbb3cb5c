// SPDX-License-Identifier: GPL-3.0-or-later
// The trace grid over a small tree: where its lines stand with rows open,
// through insertions and moves; the keys and mouse of a tree; Tab leaving it;
// and what a screen reader reads from it.

#include "trace/tracegridunit.h"

#include <QAccessible>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Rows "r<n>" with three columns; row n has n % 3 children "r<n>.<k>".
void fill(QStandardItemModel &model, int rows)
{
    model.setColumnCount(3);
    model.setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Second"), QStringLiteral("Third")});
    for (int n = 0; n < rows; ++n) {
        QList<QStandardItem *> row;
        for (int column = 0; column < 3; ++column)
            row.append(new QStandardItem(QStringLiteral("r%1%2").arg(n).arg(column ? QStringLiteral("/%1").arg(column) : QString())));
        // Children hang on the first cell, where a tree view looks for them. Rows 0, 3 and 6 get
        // none; row 5 gets r5.0 and r5.1, with v0 and v1 in the third column.
        for (int k = 0; k < n % 3; ++k)
            row.front()->appendRow({new QStandardItem(QStringLiteral("r%1.%2").arg(n).arg(k)), new QStandardItem(),
                                    new QStandardItem(QStringLiteral("v%1").arg(k))});
        model.appendRow(row);
    }
}

// The first column's text of every line, as a tree view shows it.
QStringList lineTexts(const TTraceGrid &grid)
{
    QStringList texts;
    for (int line = 0; line < grid.LineCount(); ++line)
        texts.append(grid.IndexOfLine(line, 0).data().toString());
    return texts;
}

// The same, walking the model: each row, then its children when open.
QStringList expectedTexts(const TTraceGrid &grid, const QAbstractItemModel &model)
{
    // Takes nothing from the grid but which rows are open, so it can serve as the yardstick for
    // lineTexts(). It goes one level down, as deep as fill() builds.
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex frame = model.index(row, 0);
        texts.append(frame.data().toString());
        // The open state comes from the grid itself, so a row that closed by mistake is missing
        // from both lists and they still match. Tests that care check isExpanded() or a child's
        // text as well.
        if (grid.isExpanded(frame))
            for (int child = 0; child < model.rowCount(frame); ++child)
                texts.append(model.index(child, 0, frame).data().toString());
    }
    return texts;
}

} // namespace

// Each slot builds its own model and grid, so no open row, selection or scroll position carries
// over and a slot can be run alone.
class TraceGridTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void linesFollowOpenRowsThroughInsertsAndMoves()
    {
        QStandardItemModel model;
        fill(model, 12);
        TTraceGrid grid;
        grid.setModel(&model);
        grid.resize(400, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QCOMPARE(grid.LineCount(), 12);
        grid.expand(model.index(3, 0)); // no children: stays closed
        QVERIFY(!grid.isExpanded(model.index(3, 0)));
        for (int row : {2, 4, 8})
            grid.expand(model.index(row, 0));
        // Twelve frame rows, plus two children of r2, one of r4 and two of r8: 17 lines.
        QCOMPARE(grid.LineCount(), 12 + 2 + 1 + 2);
        QCOMPARE(lineTexts(grid), expectedTexts(grid, model));
        for (int line = 0; line < grid.LineCount(); ++line) {
            const QModelIndex index = grid.IndexOfLine(line, 2);
            QCOMPARE(grid.LineOf(index), line);
            const QRect rect = grid.visualRect(index);
            QCOMPARE(rect.top(), line * grid.RowHeight());
            QCOMPARE(grid.indexAt(rect.center()), index);
        }

        // Rows come above and between open rows; the open rows stay open where they went.
        QList<QStandardItem *> row{new QStandardItem(QStringLiteral("new")), new QStandardItem, new QStandardItem};
        row.front()->appendRow(new QStandardItem(QStringLiteral("new.0")));
        model.insertRow(0, row);
        // Position 6 is just below r4, which the first insertion moved from 4 to 5. Afterwards r2
        // stands at 3, r4 at 5 and r8 at 10.
        model.insertRow(6, {new QStandardItem(QStringLiteral("between")), new QStandardItem, new QStandardItem});
        QVERIFY(grid.isExpanded(model.index(3, 0)));
        QCOMPARE(lineTexts(grid), expectedTexts(grid, model));
        // A sort moves every row.
        model.sort(0, Qt::DescendingOrder);
        QCOMPARE(lineTexts(grid), expectedTexts(grid, model));
        // The comparison above would also hold if the sort had closed every row, so a child of r8
        // has to be there by name.
        QVERIFY(lineTexts(grid).contains(QStringLiteral("r8.1")));
        // Takes out r9, r8 and r7; r8 is open, so its two child lines must go with it.
        model.removeRows(0, 3);
        QCOMPARE(lineTexts(grid), expectedTexts(grid, model));
        // A reset closes everything.
        model.clear();
        fill(model, 5);
        QCOMPARE(grid.LineCount(), 5);
    }

    // Each step starts from the cursor and the open rows the previous one left behind, so the
    // order of the key presses matters.
    void keysAndMouseOfATree()
    {
        QStandardItemModel model;
        fill(model, 6);
        TTraceGrid grid;
        grid.setModel(&model);
        grid.resize(400, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        grid.setFocus();
        grid.selectRow(2);
        auto currentText = [&] { return grid.currentIndex().siblingAtColumn(0).data().toString(); };

        QTest::keyClick(&grid, Qt::Key_Right); // opens
        QVERIFY(grid.isExpanded(model.index(2, 0)));
        QCOMPARE(currentText(), QStringLiteral("r2"));
        QTest::keyClick(&grid, Qt::Key_Right); // into the first signal row
        QCOMPARE(currentText(), QStringLiteral("r2.0"));
        QTest::keyClick(&grid, Qt::Key_Down);
        QCOMPARE(currentText(), QStringLiteral("r2.1"));
        QCOMPARE(grid.selectionModel()->selectedRows().size(), 1);
        QTest::keyClick(&grid, Qt::Key_Down);
        QCOMPARE(currentText(), QStringLiteral("r3"));
        // Up from r3 lands on r2.1, which has nothing to close, so Left goes to its parent.
        QTest::keyClick(&grid, Qt::Key_Up);
        QTest::keyClick(&grid, Qt::Key_Left); // back to the frame row
        QCOMPARE(currentText(), QStringLiteral("r2"));
        QTest::keyClick(&grid, Qt::Key_Left); // closes
        QVERIFY(!grid.isExpanded(model.index(2, 0)));
        QTest::keyClick(&grid, Qt::Key_Plus);
        QVERIFY(grid.isExpanded(model.index(2, 0)));
        QTest::keyClick(&grid, Qt::Key_End);
        QCOMPARE(currentText(), QStringLiteral("r5"));
        QTest::keyClick(&grid, Qt::Key_Home);
        QCOMPARE(currentText(), QStringLiteral("r0"));

        // Closing a row whose signal row is current hands the cursor to the row.
        grid.setCurrentIndex(model.index(1, 2, model.index(2, 0)));
        QTest::keyClick(&grid, Qt::Key_Minus);
        QVERIFY(!grid.isExpanded(model.index(2, 0)));
        QCOMPARE(grid.currentIndex(), model.index(2, 2));

        // The arrow opens and closes; a click elsewhere selects the whole row.
        const QModelIndex r4 = model.index(4, 0);
        // Half the indentation lands on the arrow at the left edge. The point stays good for the
        // second click, as opening r4 adds lines only beneath it.
        const QPoint arrow(grid.indentation() / 2, grid.visualRect(r4).center().y());
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, arrow);
        QVERIFY(grid.isExpanded(r4));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, arrow);
        QVERIFY(!grid.isExpanded(r4));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(model.index(1, 1)).center());
        // selectedRows() lists only rows selected in all columns, so the click in column 1 must
        // have taken in the other two.
        QCOMPARE(grid.selectionModel()->selectedRows().size(), 1);
        QCOMPARE(grid.selectionModel()->selectedRows().front().row(), 1);
        // The row number alone would fit r2.1 as well; the empty parent pins it to the top level.
        QVERIFY(grid.selectionModel()->isRowSelected(1, {}));

        // Without decoration no arrow: the click selects.
        grid.setRootIsDecorated(false);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, arrow);
        QVERIFY(!grid.isExpanded(r4));
        QCOMPARE(grid.currentIndex().row(), 4);
    }

    // Right and Left serve the tree first: the horizontal scroll bar gets the key only when the
    // current row has nothing to open or close.
    void leftAndRightScrollWhereNothingOpens()
    {
        QStandardItemModel model;
        fill(model, 4);
        TTraceGrid grid;
        grid.setModel(&model);
        for (int column = 0; column < 3; ++column)
            grid.header()->resizeSection(column, 300);
        grid.resize(300, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QVERIFY(grid.horizontalScrollBar()->maximum() > 0);
        grid.setFocus();
        grid.selectRow(0); // no children
        QTest::keyClick(&grid, Qt::Key_Right);
        const int scrolled = grid.horizontalScrollBar()->value();
        QVERIFY(scrolled > 0);
        QCOMPARE(grid.header()->offset(), scrolled);
        grid.selectRow(1); // one child: Right opens, Left closes, then Left scrolls back
        QTest::keyClick(&grid, Qt::Key_Right);
        QVERIFY(grid.isExpanded(model.index(1, 0)));
        QCOMPARE(grid.horizontalScrollBar()->value(), scrolled);
        QTest::keyClick(&grid, Qt::Key_Left);
        QVERIFY(!grid.isExpanded(model.index(1, 0)));
        QTest::keyClick(&grid, Qt::Key_Left);
        QCOMPARE(grid.horizontalScrollBar()->value(), 0);
    }

    void tabLeavesTheGrid()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        // Qt's default tab order is the order of creation, so the grid has to be made before the
        // field for Tab to go from one to the other.
        auto *grid = new TTraceGrid(&window);
        auto *field = new QLineEdit(&window);
        layout->addWidget(grid);
        layout->addWidget(field);
        QStandardItemModel model;
        fill(model, 4);
        grid->setModel(&model);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        grid->setFocus();
        grid->selectRow(1);
        QTest::keyClick(grid, Qt::Key_Tab);
        QVERIFY(field->hasFocus());
        QTest::keyClick(field, Qt::Key_Tab, Qt::ShiftModifier);
        QVERIFY(grid->hasFocus());
        QCOMPARE(grid->currentIndex().row(), 1);
    }

    void aScreenReaderReadsTheLinesAndHeaders()
    {
        QStandardItemModel model;
        fill(model, 5);
        TTraceGrid grid;
        grid.setAccessibleName(QStringLiteral("Grid"));
        grid.setModel(&model);
        grid.resize(400, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // Sets the shown order at odds with the model's, so that table columns can be told from
        // model columns: 0 is Third, 1 is Name, and the hidden Second is not counted.
        grid.header()->moveSection(2, 0); // Third, Name, Second
        grid.header()->setSectionHidden(1, true);
        grid.expand(model.index(2, 0));

        QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(&grid);
        QVERIFY(tree);
        QCOMPARE(tree->role(), QAccessible::Tree);
        QCOMPARE(tree->text(QAccessible::Name), QStringLiteral("Grid"));
        QAccessibleTableInterface *table = tree->tableInterface();
        QVERIFY(table);
        QCOMPARE(table->columnCount(), 2);
        QCOMPARE(table->rowCount(), 7);
        QCOMPARE(table->columnDescription(0), QStringLiteral("Third"));
        QCOMPARE(table->columnDescription(1), QStringLiteral("Name"));
        QCOMPARE(tree->child(0)->role(), QAccessible::ColumnHeader);
        QCOMPARE(tree->child(1)->text(QAccessible::Name), QStringLiteral("Name"));
        // The lines run r0, r1, r2, r2.0, r2.1, r3, r4, so row 3 is the first child and row 5 is
        // r3.
        QCOMPARE(table->cellAt(3, 1)->text(QAccessible::Name), QStringLiteral("r2.0"));
        QCOMPARE(table->cellAt(4, 0)->text(QAccessible::Name), QStringLiteral("v1"));
        QCOMPARE(table->cellAt(5, 1)->text(QAccessible::Name), QStringLiteral("r3"));
        // The header cells count as children and come first, two to a row: (5 + 1) * 2 + 1 = 13.
        QCOMPARE(tree->indexOfChild(table->cellAt(5, 1)), (5 + 1) * 2 + 1);
        // A cell of r2 in the Third column: the open state is reported there too, not only under
        // Name.
        QAccessibleInterface *open = table->cellAt(2, 0);
        QCOMPARE(open->role(), QAccessible::TreeItem);
        QVERIFY(open->state().expandable);
        QVERIFY(open->state().expanded);
        QCOMPARE(open->tableCellInterface()->columnHeaderCells().front()->text(QAccessible::Name), QStringLiteral("Third"));

        // Selecting through the interface selects the row in the grid, and the other way round.
        QVERIFY(table->selectRow(4));
        QCOMPARE(grid.currentIndex().parent(), model.index(2, 0));
        QCOMPARE(table->selectedRows(), QList<int>{4});
        grid.selectRow(0);
        QVERIFY(table->isRowSelected(0));
        QVERIFY(table->cellAt(0, 1)->state().selected);
        // A cell at a point.
        const QRect r3 = grid.visualRect(model.index(3, 0));
        QAccessibleInterface *hit = tree->childAt(grid.viewport()->mapToGlobal(r3.center()).x(),
                                                  grid.viewport()->mapToGlobal(r3.center()).y());
        QVERIFY(hit);
        QCOMPARE(hit->text(QAccessible::Name), QStringLiteral("r3"));

        // Rows that change are read anew.
        grid.collapse(model.index(2, 0));
        // The table interface was fetched before the collapse, so it must follow the grid and not
        // keep the seven rows it first saw. Row 3 is now r3, where r2.0 was.
        QCOMPARE(table->rowCount(), 5);
        QCOMPARE(table->cellAt(3, 1)->text(QAccessible::Name), QStringLiteral("r3"));
        QVERIFY(!table->cellAt(7, 0));
    }
};

// The test class is declared in a .cpp file, so the moc output has to be included below for its
// slots to be found and run.
QTEST_MAIN(TraceGridTest)
#include "tracegrid_qtest.moc"
