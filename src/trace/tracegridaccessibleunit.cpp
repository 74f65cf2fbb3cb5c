// SPDX-License-Identifier: GPL-3.0-or-later
#include "trace/tracegridaccessibleunit.h"

#include "trace/tracegridunit.h"

#include <QHeaderView>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>
#include <utility>

namespace {

// One cell of the grid, or a header cell (line -1).
class TTraceGridCell final : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    // Only the line and the shown column are stored; model index, text, state and rectangle are
    // looked up on each query. Reordered columns and changed texts therefore need no update here,
    // but a shifted line would make the cell speak for another row, which is why the grid's
    // interface drops its cells when rows change.
    TTraceGridCell(TTraceGrid *grid, int line, int column) : m_grid(grid), m_line(line), m_column(column) {}

    // A header cell has no model index and a line cell must have one, so a single comparison
    // covers both: a cell whose line is past the end turns invalid, a header cell stays valid as
    // long as the grid and its interface exist.
    bool isValid() const override { return m_grid && table() && index().isValid() == (m_line >= 0); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_grid ? m_grid->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_grid.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString &) override {}

    QString text(QAccessible::Text type) const override
    {
        if (type != QAccessible::Name && type != QAccessible::Description)
            return {};
        if (!isValid())
            return {};
        if (m_line < 0)
            return m_grid->model()->headerData(logical(), Qt::Horizontal).toString();
        // The display text is what gets read out as the name; the tooltip serves as the longer
        // description.
        return index().data(type == QAccessible::Name ? Qt::DisplayRole : Qt::ToolTipRole).toString();
    }

    QAccessible::Role role() const override
    {
        if (m_line < 0)
            return QAccessible::ColumnHeader;
        // Only the first shown column is a tree item, matching state(), which reports the open or
        // closed state there alone.
        return m_column == 0 ? QAccessible::TreeItem : QAccessible::Cell;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        const QRect shown = m_grid->viewport()->rect();
        const QRect rect = cellRect();
        // Each rectangle is tested against the widget whose coordinates it uses: the header for a
        // header cell, the viewport for the others.
        if (!rect.intersects(m_line < 0 ? m_grid->header()->rect() : shown))
            state.invisible = true;
        if (m_line < 0)
            return state;
        const QModelIndex at = index();
        state.selectable = true;
        state.focusable = true;
        state.selected = m_grid->selectionModel()->isSelected(at);
        // The focus belongs to the whole row, so both sides are reduced to column 0; otherwise
        // only the cell in the current column would report it.
        state.focused = m_grid->hasFocus() && m_grid->currentIndex().siblingAtColumn(0) == at.siblingAtColumn(0);
        // Only a frame row can open: a signal row has a parent and is left out. hasChildren is
        // asked at column 0 because the signals hang below that column.
        if (m_column == 0 && !at.parent().isValid() && m_grid->model()->hasChildren(at.siblingAtColumn(0))) {
            state.expandable = true;
            state.expanded = m_grid->isExpanded(at);
            state.collapsed = !state.expanded;
        }
        return state;
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect local = cellRect();
        // Header and viewport are separate widgets with their own origins, so the local rectangle
        // has to be mapped by the one it was computed for.
        QWidget *area = m_line < 0 ? static_cast<QWidget *>(m_grid->header()) : m_grid->viewport();
        return QRect(area->mapToGlobal(local.topLeft()), local.size());
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface *>(this) : nullptr;
    }

    // QAccessibleTableCellInterface
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QList<QAccessibleInterface *> columnHeaderCells() const override
    {
        TTraceGridAccessible *grid = tableOf();
        // The header cell comes from the same cache as the others and keeps the shown column; a
        // header cell has no header of its own and returns an empty list.
        return grid && m_line >= 0 ? QList<QAccessibleInterface *>{grid->cellAt(-1, m_column)} : QList<QAccessibleInterface *>{};
    }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_column; }
    int rowIndex() const override { return m_line; }
    bool isSelected() const override { return state().selected; }
    QAccessibleInterface *table() const override { return tableOf(); }

    int line() const { return m_line; }
    int column() const { return m_column; }

private:
    TTraceGridAccessible *tableOf() const
    {
        // The grid's interface is asked for anew on each call instead of being kept; when there is
        // none of this type the result is null and isValid() turns false.
        return m_grid ? dynamic_cast<TTraceGridAccessible *>(QAccessible::queryAccessibleInterface(m_grid.data()))
                      : nullptr;
    }
    int logical() const
    {
        // m_column counts shown columns, while model and header sections want logical ones.
        // Translating on each call keeps the cell right after columns are moved or hidden.
        TTraceGridAccessible *grid = tableOf();
        return grid ? grid->logicalColumn(m_column) : -1;
    }
    QModelIndex index() const { return m_line < 0 ? QModelIndex() : m_grid->IndexOfLine(m_line, logical()); }
    QRect cellRect() const
    {
        const int column = logical();
        if (column < 0)
            return {};
        QHeaderView *header = m_grid->header();
        if (m_line < 0)
            return {header->sectionViewportPosition(column), 0, header->sectionSize(column), header->height()};
        return {header->sectionViewportPosition(column), m_line * m_grid->RowHeight() - m_grid->verticalScrollBar()->value(),
                header->sectionSize(column), m_grid->RowHeight()};
    }

    // An assistive client may still hold a cell after the widget is gone; the guarded pointer then
    // reads null and the queries above return empty results.
    QPointer<TTraceGrid> m_grid;
    int m_line;
    int m_column;
};

// Qt calls this with an object's class name and then with those of its base classes, so a subclass
// of the grid is served too. Null leaves the object to the other factories.
QAccessibleInterface *traceGridFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("TTraceGrid") && object && object->isWidgetType())
        return new TTraceGridAccessible(static_cast<TTraceGrid *>(object));
    return nullptr;
}

} // namespace

TTraceGridAccessible::TTraceGridAccessible(TTraceGrid *grid) : QAccessibleWidget(grid, QAccessible::Tree) {}

TTraceGridAccessible::~TTraceGridAccessible()
{
    // The cells are owned by Qt's registry and not by this object, so they have to be removed by
    // id or they would outlive the grid.
    forgetCells();
}

void TTraceGridAccessible::Install()
{
    // The static initializer runs once however many grids are created, so the factory is
    // registered a single time.
    static const bool installed = [] {
        QAccessible::installFactory(traceGridFactory);
        return true;
    }();
    (void)installed;
}

TTraceGrid *TTraceGridAccessible::grid() const
{
    return static_cast<TTraceGrid *>(widget());
}

// Walks the header from left to right and counts only visible sections. With the visual order 2,
// 0, 1 and section 0 hidden, shown column 0 is logical 2 and shown column 1 is logical 1.
int TTraceGridAccessible::logicalColumn(int column) const
{
    const QHeaderView *header = grid()->header();
    int shown = 0;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            continue;
        if (shown++ == column)
            return logical;
    }
    return -1;
}

void *TTraceGridAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The base class does not offer the table interface, so without this case a client would see a
    // plain widget without rows and cells.
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

int TTraceGridAccessible::columnCount() const
{
    const QHeaderView *header = grid()->header();
    return header->count() - header->hiddenSectionCount();
}

int TTraceGridAccessible::rowCount() const
{
    return grid()->model() ? grid()->LineCount() : 0;
}

QString TTraceGridAccessible::columnDescription(int column) const
{
    const int logical = logicalColumn(column);
    return logical < 0 || !grid()->model() ? QString() : grid()->model()->headerData(logical, Qt::Horizontal).toString();
}

int TTraceGridAccessible::childCount() const
{
    // The header counts as one more row in front of the lines; child() and indexOfChild() rely on
    // the same numbering.
    return columnCount() * (rowCount() + 1);
}

QAccessibleInterface *TTraceGridAccessible::cellAt(int row, int column) const
{
    if (row < -1 || row >= rowCount() || column < 0 || column >= columnCount())
        return nullptr;
    // The row is raised by one so that the header's -1 becomes 0, and the column takes the low 16
    // bits: row 4, column 3 gives 5 * 65536 + 3 = 327683. Columns must stay below 65536 or keys
    // would collide.
    const qint64 key = (qint64(row) + 1) << 16 | column;
    const auto known = m_cells.constFind(key);
    if (known != m_cells.constEnd())
        return QAccessible::accessibleInterface(*known);
    auto *cell = new TTraceGridCell(grid(), row, column);
    // Registration hands the cell to Qt, which keeps it until forgetCells deletes it by id.
    // Returning the same object for the same place keeps a cell's identity stable between queries.
    m_cells.insert(key, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

QAccessibleInterface *TTraceGridAccessible::child(int index) const
{
    const int columns = columnCount();
    if (columns == 0 || index < 0)
        return nullptr;
    // Children are numbered row by row, header first. With 3 columns, index 7 is row 7 / 3 - 1 =
    // 1, column 1, and indexOfChild turns that back into (1 + 1) * 3 + 1 = 7.
    return cellAt(index / columns - 1, index % columns);
}

int TTraceGridAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    const auto *cell = dynamic_cast<const TTraceGridCell *>(child);
    if (!cell)
        return -1;
    return (cell->line() + 1) * columnCount() + cell->column();
}

QAccessibleInterface *TTraceGridAccessible::childAt(int x, int y) const
{
    const QPoint inView = grid()->viewport()->mapFromGlobal(QPoint(x, y));
    // A point over the column header lies above the viewport, has a negative y there and finds no
    // index, so only line cells are hit.
    const QModelIndex index = grid()->indexAt(inView);
    if (!index.isValid())
        return nullptr;
    for (int column = 0; column < columnCount(); ++column) {
        // indexAt answers with a logical column while cellAt wants the shown position, so the
        // mapping is searched backwards.
        if (logicalColumn(column) == index.column())
            return cellAt(grid()->LineOf(index), column);
    }
    return nullptr;
}

int TTraceGridAccessible::selectedCellCount() const
{
    return selectedRowCount() * columnCount();
}

QList<QAccessibleInterface *> TTraceGridAccessible::selectedCells() const
{
    QList<QAccessibleInterface *> cells;
    for (int row : selectedRows()) {
        for (int column = 0; column < columnCount(); ++column)
            cells.append(cellAt(row, column));
    }
    return cells;
}

int TTraceGridAccessible::selectedRowCount() const
{
    return int(selectedRows().size());
}

QList<int> TTraceGridAccessible::selectedRows() const
{
    QList<int> rows;
    if (!grid()->selectionModel())
        return rows;
    // The selection model reports a row only when it is selected across its columns, in no
    // promised order, hence the sort below. Rows that have no line at the moment, such as signals
    // of a closed frame, are dropped.
    for (const QModelIndex &index : grid()->selectionModel()->selectedRows()) {
        const int line = grid()->LineOf(index);
        if (line >= 0)
            rows.append(line);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool TTraceGridAccessible::isRowSelected(int row) const
{
    const QModelIndex index = grid()->IndexOfLine(row, 0);
    return index.isValid() && grid()->selectionModel()->isSelected(index);
}

bool TTraceGridAccessible::selectRow(int row)
{
    const QModelIndex index = grid()->IndexOfLine(row, 0);
    if (!index.isValid())
        return false;
    // Replaces the whole selection and moves the cursor as well, as a plain click on the row
    // would.
    grid()->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return true;
}

bool TTraceGridAccessible::unselectRow(int row)
{
    const QModelIndex index = grid()->IndexOfLine(row, 0);
    if (!index.isValid())
        return false;
    // Takes only this row out of the selection; the current index stays where it is.
    grid()->selectionModel()->select(index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    return true;
}

void TTraceGridAccessible::modelChange(QAccessibleTableModelChangeEvent *)
{
    // The kind of change does not matter: an insertion or an opened row shifts the lines below it,
    // so all cells are dropped and made again on demand.
    forgetCells();
}

void TTraceGridAccessible::forgetCells()
{
    // The table is emptied before the first deletion, so a lookup made meanwhile cannot find an id
    // that is about to go.
    const QHash<qint64, QAccessible::Id> cells = std::exchange(m_cells, {});
    for (QAccessible::Id id : cells)
        QAccessible::deleteAccessibleInterface(id);
}
