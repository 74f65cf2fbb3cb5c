// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A lean painter for the cells of big lists (the trace, the generator list):
// the selection, the cell's text on one line and, in front of it, the check box
// of one column or the picture of another. Those lists repaint whole screens of
// rows several times a second, and the general delegate lays out every cell's
// text as a paragraph and asks the model for a dozen roles per cell.

#include <QPixmap>
#include <QStyledItemDelegate>

#include <vector>

class TTextCellDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The column whose cells carry a check box (Qt::CheckStateRole); -1: none.
    void SetCheckColumn(int column) { m_checkColumn = column; }
    // The column whose cells show a picture (Qt::DecorationRole); every cell of
    // it shows the same one, taken from the first cell painted. -1: none.
    void SetPictureColumn(int column) { m_pictureColumn = column; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    // Draws the check box where the general delegate puts it (so that a click
    // on it toggles it) and returns the area left for the text.
    QRect paintCheckBox(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;

    // The check box drawn once per look (checked or not, size, palette, state)
    // and copied from then on: the style draws it with gradients and frames.
    const QPixmap &checkBoxPicture(const QStyleOptionViewItem &box, const QStyle *style, const QWidget *widget) const;

    struct CheckBoxPicture {
        QStyle::State state;
        QSize size;
        qint64 palette = 0;
        QPixmap picture;
    };

    static constexpr int Margin = 3;       // pixels on either side of a cell's content
    static constexpr int PictureSize = 16; // pixels
    int m_checkColumn = -1;
    int m_pictureColumn = -1;
    mutable QPixmap m_picture;
    mutable std::vector<CheckBoxPicture> m_checkBoxes;
};
