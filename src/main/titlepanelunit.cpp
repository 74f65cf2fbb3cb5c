// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/titlepanelunit.h"

#include "main/imagelistunit.h"

#include <QPainter>
#include <QToolButton>

namespace {
// Draws a title bar along either axis and reports clicks on its optional close button. The
// constructor fixes the thickness, mixes the background colour and creates the button; resizeEvent
// places the button, and paintEvent centres picture and title in the room that is left. Both
// handlers test m_btnClose, which stays null without a hint, and use the same offsets, so a change
// to these moves button and text together.
constexpr int ButtonSize = 14;   // pixels, square
constexpr int PictureSize = 14;  // pixels, square
constexpr int ButtonOffset = 17; // the close button's left edge lies this far from the bar's end
} // namespace

TTitlePanel::TTitlePanel(Qt::Orientation orientation, const QString &title, const QIcon &picture,
                         const QString &closeHint, QWidget *parent)
    : QFrame(parent)
    , m_orientation(orientation)
    , m_title(title)
    , m_picture(picture)
{
    setObjectName(QStringLiteral("pnlTitle"));
    if (orientation == Qt::Horizontal)
        setFixedHeight(Thickness);
    else
        setFixedWidth(Thickness);
    setAutoFillBackground(true);
    QPalette pal = palette();
    // The inactive-caption colour: the selection colour washed out towards the window colour.
    const QColor base = pal.color(QPalette::Window);
    const QColor tint = pal.color(QPalette::Inactive, QPalette::Highlight);
    // A weighted mean per channel: a window value of 240 and a highlight value of 40 give 172.8 +
    // 11.2 = 184.
    const QColor caption = QColor::fromRgbF(base.redF() * 0.72 + tint.redF() * 0.28,
                                            base.greenF() * 0.72 + tint.greenF() * 0.28,
                                            base.blueF() * 0.72 + tint.blueF() * 0.28);
    // The auto-filled background is painted with the Window role, so replacing that colour is
    // enough.
    pal.setColor(QPalette::Window, caption);
    setPalette(pal);

    if (!closeHint.isEmpty()) {
        m_btnClose = new QToolButton(this);
        m_btnClose->setObjectName(QStringLiteral("btnClose"));
        m_btnClose->setAutoRaise(true);
        // A click on the button leaves the keyboard focus where it was.
        m_btnClose->setFocusPolicy(Qt::NoFocus);
        m_btnClose->setFixedSize(ButtonSize, ButtonSize);
        m_btnClose->setIconSize(QSize(10, 10));
        m_btnClose->setIcon(imageListIcon(ImageIndex::ClosePanel));
        m_btnClose->setToolTip(closeHint);
        m_btnClose->setAccessibleName(closeHint);
        m_btnClose->setStatusTip(closeHint);
        connect(m_btnClose, &QToolButton::clicked, this, &TTitlePanel::closeClicked);
    }
}

void TTitlePanel::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    if (!m_btnClose)
        return;
    // Centres the button across the bar: (18 - 14) / 2 = 2 pixels on each side.
    const int across = (Thickness - ButtonSize) / 2;
    // The button is 14 wide and starts 17 before the end, which leaves 3 pixels behind it; a
    // vertical bar has it at the top instead.
    if (m_orientation == Qt::Horizontal)
        m_btnClose->move(width() - ButtonOffset, across);
    else
        m_btnClose->move(across, 2);
}

void TTitlePanel::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::WindowText));

    const int textWidth = painter.fontMetrics().horizontalAdvance(m_title);
    // Picture, a gap of 4 pixels and the text, measured along the bar in both orientations.
    const int content = PictureSize + 4 + textWidth;
    const QPixmap picture = m_picture.pixmap(PictureSize, PictureSize);

    if (m_orientation == Qt::Horizontal) {
        // Picture and name centred in the room left of the close button.
        const int room = width() - (m_btnClose ? ButtonOffset + 3 : 0);
        // With a width of 300, a button and a text of 80, the room is 280, the content 98 and left
        // 91. A title too long for the room starts at 3 and runs on to the right.
        const int left = qMax(3, (room - content) / 2);
        painter.drawPixmap(left, (height() - PictureSize) / 2, picture);
        painter.drawText(QRect(left + PictureSize + 4, 0, textWidth + 2, height()),
                         Qt::AlignVCenter | Qt::AlignLeft, m_title);
    } else {
        // Read from bottom to top, centred in the room below the close button.
        const int top = m_btnClose ? ButtonSize + 6 : 3;
        const int room = height() - top;
        const int start = top + qMax(0, (room - content) / 2);
        painter.save();
        // The origin goes to the lower end of the content; after the turn x runs upwards and y to
        // the right, so the picture lies at the bottom and the text above it. A height of 200 with
        // a button and a text of 80 gives start 61 and an origin at 159.
        painter.translate(0, start + content);
        painter.rotate(-90);
        painter.drawPixmap(0, (width() - PictureSize) / 2, picture);
        painter.drawText(QRect(PictureSize + 4, 0, textWidth + 2, width()),
                         Qt::AlignVCenter | Qt::AlignLeft, m_title);
        painter.restore();
    }
}
