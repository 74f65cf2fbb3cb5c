// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The base of our item views whose rows all have one height (the output list,
// the trace grid): a row's place is its number times the height, so showing a
// row, the scroll bars' ranges and a cursor move are sums, whatever the rows.

#include <QAbstractItemView>

#include <cstdint>

class TUniformRowView : public QAbstractItemView {
    Q_OBJECT
public:
    using QAbstractItemView::QAbstractItemView;

protected:
    int horizontalOffset() const override;
    int verticalOffset() const override;
    // The first and last of `rows` rows that an area of the viewport shows; first > last when none.
    struct RowSpan {
        int first;
        int last;
    };
    RowSpan rowsIn(const QRect &area, int rowHeight, int rows) const;
    // Scrolls so that the row whose top is at `top` (content pixels) shows.
    void scrollToRowTop(int top, int rowHeight, ScrollHint hint);
    // Ranges and steps of both scroll bars for `rows` rows over `contentWidth` pixels.
    void setUniformScrollBars(int64_t rows, int rowHeight, int contentWidth);
    // The row an up/down/page/home/end move leads to from `row` (rows > 0; -1
    // for no current row); -1 for the moves this leaves to the view (left, right).
    static int rowAfterCursorMove(CursorAction action, int row, int rows, int pageRows);
};
