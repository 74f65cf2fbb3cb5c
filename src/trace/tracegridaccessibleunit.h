// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a screen reader finds in the trace grid: a tree table whose rows are
// the grid's lines (frame rows and the signal rows of the open ones), whose
// columns are the shown columns in their order, with a header cell on top of
// each. Cells are made when asked for and forgotten when the rows change.

#include <QAccessibleWidget>
#include <QHash>

class TTraceGrid;

class TTraceGridAccessible final : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit TTraceGridAccessible(TTraceGrid *grid);
    ~TTraceGridAccessible() override;

    // Makes the grid's interface the one Qt's accessibility asks for (once).
    static void Install();

    TTraceGrid *grid() const;
    // The logical column of a shown column (in header order); -1 when none.
    int logicalColumn(int column) const;

    void *interface_cast(QAccessible::InterfaceType type) override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;

    // QAccessibleTableInterface: rows are lines; line -1 is the header.
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override;
    int columnCount() const override;
    int rowCount() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int) const override { return {}; }
    int selectedCellCount() const override;
    QList<QAccessibleInterface *> selectedCells() const override;
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int) override { return false; }
    bool unselectRow(int row) override;
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent *event) override;

private:
    // Cells by (line + 1, column), registered with Qt's accessibility.
    mutable QHash<qint64, QAccessible::Id> m_cells;
    void forgetCells();
};
