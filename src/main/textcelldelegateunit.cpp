// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/textcelldelegateunit.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>

// Paints a cell in layers: selection background, then check box or picture, then the text in the
// area these leave. Each cell takes one path: the check column goes through paintCheckBox, the
// picture column draws the shared pixmap, others get text only. Both kinds of picture are rendered
// once and kept in mutable members, since painting is const; later cells only copy pixels.
void TTextCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QPalette::ColorGroup group = option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
    const bool selected = option.state & QStyle::State_Selected;
    if (selected)
        painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
    QRect area = option.rect.adjusted(Margin, 0, -Margin, 0);
    painter->save();
    painter->setClipRect(option.rect);
    if (index.column() == m_checkColumn) {
        area = paintCheckBox(painter, option, index);
    } else if (index.column() == m_pictureColumn && !index.parent().isValid()) { // rows, not their children
        // A null result is not kept as final: the next cell of the column asks its model again.
        if (m_picture.isNull()) {
            const QIcon icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
            m_picture = icon.pixmap(QSize(PictureSize, PictureSize), painter->device()->devicePixelRatioF());
        }
        if (!m_picture.isNull()) {
            // Centred in height: a row of 20 pixels puts the picture 2 below its top.
            painter->drawPixmap(QPoint(area.left(), area.top() + (area.height() - PictureSize) / 2), m_picture);
            // The text now starts 3 + 16 + 3 = 22 pixels from the cell's left edge.
            area.setLeft(area.left() + PictureSize + Margin);
        }
    }
    painter->setFont(option.font);
    painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    const auto alignment = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
    painter->drawText(area, int(alignment | Qt::TextSingleLine), index.data(Qt::DisplayRole).toString());
    painter->restore();
}

QRect TTextCellDelegate::paintCheckBox(QPainter *painter, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    // The style computes the box's place from a fully initialised option, so this column pays for
    // initStyleOption while the others avoid it.
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    const QWidget *widget = option.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    if (cell.features & QStyleOptionViewItem::HasCheckIndicator) {
        QStyleOptionViewItem box(cell);
        box.rect = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &cell, widget);
        // Focus does not alter the box drawn here; dropping it keeps a focused cell from needing a
        // cache entry of its own.
        box.state &= ~QStyle::State_HasFocus;
        box.state |= cell.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
        painter->drawPixmap(box.rect.topLeft(), checkBoxPicture(box, style, widget));
    }
    // Also valid for a cell without a check indicator: the style then gives the text area without
    // a box.
    return style->subElementRect(QStyle::SE_ItemViewItemText, &cell, widget).adjusted(Margin, 0, -Margin, 0);
}

const QPixmap &TTextCellDelegate::checkBoxPicture(const QStyleOptionViewItem &box, const QStyle *style,
                                                  const QWidget *widget) const
{
    // The cache key stands for the palette's content, which spares comparing its brushes one by
    // one.
    const qint64 palette = box.palette.cacheKey();
    for (const CheckBoxPicture &known : m_checkBoxes)
        if (known.state == box.state && known.size == box.rect.size() && known.palette == palette)
            return known.picture;
    if (m_checkBoxes.size() >= 16) // the look changed (style, palette): start afresh
        m_checkBoxes.clear();

    // Rendered in device pixels to stay sharp: at a ratio of 2 a box of 13 by 13 gets a pixmap of
    // 26 by 26.
    const qreal ratio = widget ? widget->devicePixelRatioF() : qApp->devicePixelRatio();
    QPixmap picture(box.rect.size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    // The pixmap has its own origin, so the box's position in the view must not shift the drawing.
    QStyleOptionViewItem atOrigin(box);
    atOrigin.rect = QRect(QPoint(0, 0), box.rect.size());
    QPainter painter(&picture);
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &atOrigin, &painter, widget);
    painter.end();
    m_checkBoxes.push_back({box.state, box.rect.size(), palette, picture});
    // The reference holds until the next call, which may grow or clear the vector; the caller
    // draws from it at once.
    return m_checkBoxes.back().picture;
}
