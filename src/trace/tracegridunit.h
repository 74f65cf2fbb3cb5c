// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The trace grid: a table of frame rows whose rows of decoded messages open to
// their signal rows (the arrow, Right or +; Left or - closes them).
//
// Every row has one height, and the grid's lines are the model's rows with
// the signal rows of the open ones in between, so where a line stands follows
// from its row number and the few open rows above it. Nothing is laid out per
// row: a tick that adds a thousand rows to a hundred thousand costs what the
// thousand cost, which a tree view that lays out all its rows again after
// every insertion or move cannot offer.

#include "main/uniformrowsunit.h"

#include <QPersistentModelIndex>

#include <vector>

class QHeaderView;

class TTraceGrid final : public TUniformRowView {
    Q_OBJECT
public:
    explicit TTraceGrid(QWidget *parent = nullptr);

    QHeaderView *header() const { return m_header; }
    QHeaderView *horizontalHeader() const { return m_header; }
    // Makes row (a frame row) the current and only selected row.
    void selectRow(int row);

    // Frame rows open to their signal rows; only rows that have children open.
    void expand(const QModelIndex &index);
    void collapse(const QModelIndex &index);
    bool isExpanded(const QModelIndex &index) const;
    // Frame rows show an arrow where they can open.
    void setRootIsDecorated(bool show);
    bool rootIsDecorated() const { return m_rootDecorated; }
    void setIndentation(int pixels);
    int indentation() const { return m_indentation; }

    int RowHeight() const;
    // Lines of the grid: the model's rows and the signal rows of the open ones.
    int LineCount() const;
    // The line of an index (a frame or signal row), -1 when none; the index of a line and column.
    int LineOf(const QModelIndex &index) const;
    QModelIndex IndexOfLine(int line, int column) const;

    void setModel(QAbstractItemModel *model) override;
    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;
    void reset() override;
    void doItemsLayout() override;

Q_SIGNALS:
    void expanded(const QModelIndex &index);
    void collapsed(const QModelIndex &index);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    bool isIndexHidden(const QModelIndex &index) const override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;

private:
    struct OpenRow {
        int row;      // the frame row
        int children; // its signal rows
    };
    // The open rows by row number, worked out again after the rows changed.
    const std::vector<OpenRow> &openRows() const;
    void rowsChanged();
    int frameRowCount() const;
    int visibleLines() const;
    // The frame row of an index (its parent's row for a signal row).
    static QModelIndex frameIndex(const QModelIndex &index);
    // The arrow's area of a line, in viewport coordinates; empty when it has none.
    QRect arrowRect(int line) const;
    bool canOpen(const QModelIndex &frame) const;
    void setOpen(const QModelIndex &frame, bool open);
    void updateLine(int line);

    QHeaderView *m_header = nullptr;
    std::vector<QPersistentModelIndex> m_open; // frame rows the user opened (column 0)
    mutable std::vector<OpenRow> m_openRows;
    mutable bool m_openRowsValid = false;
    bool m_rootDecorated = true;
    int m_indentation = 14; // pixels
};
