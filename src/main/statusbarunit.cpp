// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/statusbarunit.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {
// Builds a status bar as one row of labels split by thin lines, and keeps the hint panel within
// what the window leaves over. Panels are addressed by index through setPanelText, panelText and
// panelWidth. The bus state panel appears while it has text; as that changes the room left,
// setPanelText runs fitToWindowWidth again with the width last given to it.
constexpr int StatusBusloadPanel = 5;
} // namespace

TStatusBar::TStatusBar(QWidget *parent)
    : QStatusBar(parent)
{
    setObjectName(QStringLiteral("statusBar"));
    setSizeGripEnabled(false);
    setStyleSheet(QStringLiteral("QStatusBar::item { border: none; }"));

    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Listed in panel order: the position in this array is the panel's index.
    static constexpr const char *accessibleNames[PanelCount] = {
        "Hint", "Transmitted frames", "Received frames", "Running indicator", "Running time", "Bus load", "Bus state"};
    for (int index = 0; index < PanelCount; ++index) {
        QFrame *divider = nullptr;
        if (index > 0) {
            // Flat panels divided by thin lines, as current desktop programs draw them.
            divider = new QFrame(row);
            divider->setFixedWidth(1);
            divider->setAutoFillBackground(true);
            QPalette pal = divider->palette();
            // An auto-filled widget paints its background with the Window colour, so the line's
            // colour goes into that role.
            pal.setColor(QPalette::Window, pal.color(QPalette::Mid));
            divider->setPalette(pal);
            layout->addWidget(divider);
        }
        auto *label = new QLabel(row);
        label->setObjectName(QStringLiteral("statusPanel%1").arg(index));
        label->setAccessibleName(QString::fromLatin1(accessibleNames[index]));
        label->setContentsMargins(5, 1, 5, 1);
        const bool centred = index == 3 || index == 4;
        label->setAlignment(Qt::AlignVCenter | (centred ? Qt::AlignHCenter : Qt::AlignLeft));
        if (index == 0) {
            // The hint panel yields first when the window gets narrow, and never
            // holds the window wider than the user wants it.
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            // A starting limit; fitToWindowWidth replaces it.
            label->setMaximumWidth(PanelWidths[0]);
            layout->addWidget(label, 1);
        } else if (index == BusStatePanel) {
            label->setFixedWidth(PanelWidths[size_t(index)]);
            layout->addWidget(label);
            // Hidden together with its divider, so that no stray line remains. setPanelText shows
            // both with the first non-empty text.
            label->setVisible(false);
            divider->setVisible(false);
            m_busStateDivider = divider;
        } else if (index == StatusBusloadPanel) {
            // The bus load panel takes what is left of the row, as a native status bar's last panel does.
            label->setMinimumWidth(40);
            layout->addWidget(label);
        } else {
            label->setFixedWidth(PanelWidths[size_t(index)]);
            layout->addWidget(label);
        }
        m_panels[size_t(index)] = label;
    }

    // The running indicator fills panel 3.
    pnlRunningIndicator = new QLabel(m_panels[3]);
    pnlRunningIndicator->setObjectName(QStringLiteral("pnlRunningIndicator"));
    pnlRunningIndicator->setAlignment(Qt::AlignCenter);
    // Takes back the margins set in the loop, leaving the indicator the panel's full width.
    m_panels[3]->setContentsMargins(0, 0, 0, 0);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setBold(true);
    pnlRunningIndicator->setFont(font);
    auto *indicatorLayout = new QHBoxLayout(m_panels[3]);
    indicatorLayout->setContentsMargins(0, 0, 0, 0);
    indicatorLayout->addWidget(pnlRunningIndicator);

    addWidget(row, 1);
}

QString TStatusBar::panelText(int panel) const
{
    return panel >= 0 && panel < PanelCount ? m_panels[size_t(panel)]->text() : QString();
}

void TStatusBar::setPanelText(int panel, const QString &text)
{
    // An index out of range is ignored here, while panelText answers it with an empty string and
    // panelWidth with 0.
    if (panel < 0 || panel >= PanelCount)
        return;
    m_panels[size_t(panel)]->setText(text);
    // Acts only when the state must change: hidden with text arriving, or shown with the text
    // gone. isHidden is asked, not isVisible, which is also false while the window itself is not
    // yet shown.
    if (panel == BusStatePanel && m_panels[size_t(panel)]->isHidden() != text.isEmpty()) {
        m_panels[size_t(panel)]->setVisible(!text.isEmpty());
        m_busStateDivider->setVisible(!text.isEmpty());
        // Zero means fitToWindowWidth has not run yet, so there is no width to fit to.
        if (m_windowWidth > 0)
            fitToWindowWidth(m_windowWidth);
    }
}

int TStatusBar::panelWidth(int panel) const
{
    return panel >= 0 && panel < PanelCount ? m_panels[size_t(panel)]->width() : 0;
}

void TStatusBar::fitToWindowWidth(int windowWidth)
{
    m_windowWidth = windowWidth;
    // The extra pixel is the panel's divider, which shows and hides with it.
    const int busState = m_panels[BusStatePanel]->isHidden() ? 0 : PanelWidths[BusStatePanel] + 1;
    // In a window narrower than the other panels the difference is negative; the limit then stops
    // at 0 and the hint gives up all its room.
    m_panels[0]->setMaximumWidth(qMax(0, windowWidth - OtherPanelsWidth - busState));
}
