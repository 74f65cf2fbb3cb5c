// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/outputlistunit.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

// Shows a one-column list whose rows all have the same height, so row n starts at n * RowHeight()
// in the content and no per-row layout is stored. Painting, hit testing, selection and scrolling
// all work from that product and differ only in whether they add or subtract the scroll offsets.
// Changes of the rows, the row width or the widget's size go through updateGeometries(), which
// sets the scroll bars anew. The copy key only emits copyRequested(); the clipboard is left to the
// receiver.
TOutputLineView::TOutputLineView(QWidget *parent) : TUniformRowView(parent)
{
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerPixel);
    setSelectionBehavior(SelectRows);
    setTabKeyNavigation(false); // Tab leaves the list for the next control
}

void TOutputLineView::setModel(QAbstractItemModel *model)
{
    // The base connects its own slots first, so on a reset it has dropped its old state before
    // extentChanged runs.
    QAbstractItemView::setModel(model);
    if (!model)
        return;
    // Removed rows and a reset change the extent; the base view lays out nothing then.
    auto extentChanged = [this] {
        updateGeometries();
        viewport()->update();
    };
    connect(model, &QAbstractItemModel::rowsRemoved, this, extentChanged);
    connect(model, &QAbstractItemModel::modelReset, this, extentChanged);
    connect(model, &QAbstractItemModel::layoutChanged, this, extentChanged);
}

void TOutputLineView::SetRowWidth(int width)
{
    if (width == m_rowWidth)
        return;
    m_rowWidth = width;
    updateGeometries();
    viewport()->update();
}

// Read from the font at each call, so a new font counts at once. The 2 extra pixels also keep the
// divisions by it away from zero.
int TOutputLineView::RowHeight() const
{
    return fontMetrics().height() + 2;
}

// Zero without a model, so the row checks in painting, hit testing, cursor movement and selection
// also guard their use of model().
int TOutputLineView::rowCount() const
{
    return model() ? model()->rowCount(rootIndex()) : 0;
}

// Counts whole rows: 100 pixels at a row height of 17 give 5. The minimum of 1 keeps a page step
// from being zero in a very low viewport.
int TOutputLineView::visibleRows() const
{
    return std::max(1, viewport()->height() / RowHeight());
}

QRect TOutputLineView::visualRect(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int width = std::max(m_rowWidth, viewport()->width());
    // Viewport coordinates: row 10 at height 17, scrolled down by 100, has its top at 70.
    return {-horizontalOffset(), index.row() * RowHeight() - verticalOffset(), width, RowHeight()};
}

void TOutputLineView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid())
        return;
    // Takes the position in the content, so no scroll offset is subtracted here, unlike in
    // visualRect().
    scrollToRowTop(index.row() * RowHeight(), RowHeight(), hint);
}

QModelIndex TOutputLineView::indexAt(const QPoint &point) const
{
    // Division rounds towards zero, so without this check y = -5 in an unscrolled list would hit
    // row 0.
    if (point.y() < 0)
        return {};
    const int row = (point.y() + verticalOffset()) / RowHeight();
    if (row >= rowCount() || point.x() + horizontalOffset() >= std::max(m_rowWidth, viewport()->width()))
        return {};
    return model()->index(row, 0, rootIndex());
}

bool TOutputLineView::event(QEvent *event)
{
    // Copy belongs to the list while it has the focus, not to a window-wide
    // short-cut of the same keys.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
        // Accepting the override makes Qt deliver the keys as an ordinary key press, which then
        // reaches keyPressEvent().
        event->accept();
        return true;
    }
    return QAbstractItemView::event(event);
}

void TOutputLineView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        Q_EMIT copyRequested();
        event->accept();
        // The base must not see the key, as it would put the current item's text on the clipboard
        // itself.
        return;
    }
    QAbstractItemView::keyPressEvent(event);
}

void TOutputLineView::mousePressEvent(QMouseEvent *event)
{
    // A right click opens the context menu over the selection as it is, as in a
    // text field: Copy without a selection still means every line.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QAbstractItemView::mousePressEvent(event);
}

void TOutputLineView::paintEvent(QPaintEvent *event)
{
    const int rows = rowCount();
    if (rows == 0)
        return;
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QRect area = event->rect();
    const int rowHeight = RowHeight();
    const auto [first, last] = rowsIn(area, rowHeight, rows);
    const QModelIndex current = currentIndex();
    QItemSelectionModel *selection = selectionModel();
    const bool focused = hasFocus();
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = model()->index(row, 0, rootIndex());
        option.rect = visualRect(index);
        // Assigned, not added to: the option is reused, and flags of the previous row would
        // otherwise carry over.
        option.state = QStyle::State_Enabled;
        if (isEnabled())
            option.state |= QStyle::State_Active;
        if (selection && selection->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (focused && index == current)
            option.state |= QStyle::State_HasFocus;
        itemDelegate()->paint(&painter, option, index);
    }
}

void TOutputLineView::resizeEvent(QResizeEvent *event)
{
    QAbstractItemView::resizeEvent(event);
    updateGeometries();
}

void TOutputLineView::updateGeometries()
{
    setUniformScrollBars(rowCount(), RowHeight(), m_rowWidth);
    QAbstractItemView::updateGeometries();
}

void TOutputLineView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QAbstractItemView::rowsInserted(parent, start, end);
    updateGeometries();
    // Rows added below the visible part need no repaint. In an unscrolled viewport of 170 pixels
    // with rows of 17, row 12 starts at 204 and is skipped, row 5 at 85 repaints. The offset is
    // read after updateGeometries(), which may have changed it.
    const int top = start * RowHeight() - verticalOffset();
    if (top < viewport()->height())
        viewport()->update();
}

QModelIndex TOutputLineView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    const int rows = rowCount();
    if (rows == 0)
        return {};
    const QModelIndex current = currentIndex();
    // -1 stands for no current row; a negative result leaves the current index as it is.
    const int row = rowAfterCursorMove(cursorAction, current.isValid() ? current.row() : -1, rows, visibleRows());
    return row < 0 ? current : model()->index(row, 0, rootIndex());
}

bool TOutputLineView::isIndexHidden(const QModelIndex &) const
{
    return false;
}

void TOutputLineView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    const int rows = rowCount();
    if (rows == 0 || !selectionModel())
        return;
    const QRect normal = rect.normalized();
    const int rowHeight = RowHeight();
    // Only the vertical extent counts. With an offset of 100 and rows of 17, a rectangle from 20
    // to 60 selects rows 7 to 9; parts beyond either end are clamped to the first or last row.
    const int first = std::clamp((normal.top() + verticalOffset()) / rowHeight, 0, rows - 1);
    const int last = std::clamp((normal.bottom() + verticalOffset()) / rowHeight, 0, rows - 1);
    const QItemSelection selection(model()->index(first, 0, rootIndex()), model()->index(last, 0, rootIndex()));
    selectionModel()->select(selection, command);
}

QRegion TOutputLineView::visualRegionForSelection(const QItemSelection &selection) const
{
    QRegion region;
    const QRect area = viewport()->rect();
    for (const QItemSelectionRange &range : selection) {
        const QRect top = visualRect(model()->index(range.top(), 0, rootIndex()));
        const QRect bottom = visualRect(model()->index(range.bottom(), 0, rootIndex()));
        // A range has no gaps, so its first and last rows joined cover those between; the
        // intersection cuts off what is scrolled out of view.
        region += top.united(bottom).intersected(area);
    }
    return region;
}
