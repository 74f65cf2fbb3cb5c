// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/uniformrowsunit.h"

#include <QScrollBar>

#include <algorithm>
#include <climits>

// Does the scrolling arithmetic for views with rows of equal height. The scroll bars' values are
// the only scroll state: they are read as pixel offsets, so content position equals viewport
// position plus offset. setUniformScrollBars has to follow a change of row count, row height or
// viewport size, because scrollToRowTop can only reach values within the range it set.
int TUniformRowView::horizontalOffset() const
{
    return horizontalScrollBar()->value();
}

int TUniformRowView::verticalOffset() const
{
    return verticalScrollBar()->value();
}

TUniformRowView::RowSpan TUniformRowView::rowsIn(const QRect &area, int rowHeight, int rows) const
{
    // With rows of 20 and an offset of 50, an area from 0 to 99 gives rows 2 to 7. Without rows
    // last becomes -1, below first. rowHeight must not be 0.
    return {std::max(0, (area.top() + verticalOffset()) / rowHeight),
            std::min(rows - 1, (area.bottom() + verticalOffset()) / rowHeight)};
}

void TUniformRowView::scrollToRowTop(int top, int rowHeight, ScrollHint hint)
{
    QScrollBar *bar = verticalScrollBar();
    const int height = viewport()->height();
    const int bottom = top + rowHeight;
    int value = bar->value();
    switch (hint) {
    case PositionAtTop:
        value = top;
        break;
    case PositionAtBottom:
        value = bottom - height;
        break;
    case PositionAtCenter:
        value = top - (height - rowHeight) / 2;
        break;
    // Moves by the least amount, and not at all when the row is in full view.
    case EnsureVisible:
        if (top < value)
            value = top;
        else if (bottom > value + height)
            value = bottom - height;
        break;
    }
    // The bar limits the value to its range, so the cases above need no bounds.
    bar->setValue(value);
}

void TUniformRowView::setUniformScrollBars(int64_t rows, int rowHeight, int contentWidth)
{
    const QSize area = viewport()->size();
    QScrollBar *vertical = verticalScrollBar();
    vertical->setSingleStep(rowHeight);
    // One row less than a full page, so a row of the old page stays in sight.
    vertical->setPageStep(std::max(rowHeight, area.height() - rowHeight));
    // The product is computed in 64 bits and then limited to what a scroll bar can hold; content
    // shorter than the viewport gives 0.
    vertical->setRange(0, int(std::clamp<int64_t>(rows * rowHeight - area.height(), 0, INT_MAX)));
    QScrollBar *horizontal = horizontalScrollBar();
    horizontal->setSingleStep(fontMetrics().averageCharWidth() * 2);
    horizontal->setPageStep(std::max(1, area.width()));
    horizontal->setRange(0, std::max(0, contentWidth - area.width()));
}

int TUniformRowView::rowAfterCursorMove(CursorAction action, int row, int rows, int pageRows)
{
    const bool hasRow = row >= 0;
    row = std::max(row, 0);
    switch (action) {
    case MoveUp:
    case MovePrevious:
        row -= 1;
        break;
    case MoveDown:
    case MoveNext:
        // Without a current row, down leads to row 0 rather than row 1.
        row += hasRow ? 1 : 0;
        break;
    case MovePageUp:
        row -= pageRows;
        break;
    case MovePageDown:
        row += pageRows;
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = rows - 1;
        break;
    case MoveLeft:
    case MoveRight:
        return -1;
    }
    return std::clamp(row, 0, rows - 1);
}
