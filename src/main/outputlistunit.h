// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The output window's list of lines: every line is one row of the same height,
// as wide as the widest line so far, so where a row stands and which row lies
// under a point are simple sums. Nothing is laid out per row: appending a line
// costs the same at ten lines and at ten million, which a list view that lays
// out all its rows again after every insertion cannot offer.

#include "main/uniformrowsunit.h"

class TOutputLineView final : public TUniformRowView {
    Q_OBJECT
public:
    explicit TOutputLineView(QWidget *parent = nullptr);

    // Rows are at least this wide (pixels): the widest line so far.
    void SetRowWidth(int width);
    int RowWidth() const { return m_rowWidth; }
    int RowHeight() const;

    void setModel(QAbstractItemModel *model) override;
    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;

Q_SIGNALS:
    // Ctrl+C (the platform's Copy keys) with the focus in the list.
    void copyRequested();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void updateGeometries() override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;

    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    bool isIndexHidden(const QModelIndex &index) const override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;

private:
    int rowCount() const;
    int visibleRows() const;

    int m_rowWidth = 0; // pixels
};
