// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/statusbarunit.h"

#include <QHBoxLayout>
#include <QLabel>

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
    for (int index = 0; index < PanelCount; ++index) {
        if (index > 0) {
            // Flat panels divided by thin lines, as current desktop programs draw them.
            auto *divider = new QFrame(row);
            divider->setFixedWidth(1);
            divider->setAutoFillBackground(true);
            QPalette pal = divider->palette();
            pal.setColor(QPalette::Window, pal.color(QPalette::Mid));
            divider->setPalette(pal);
            layout->addWidget(divider);
        }
        auto *label = new QLabel(row);
        label->setObjectName(QStringLiteral("statusPanel%1").arg(index));
        label->setContentsMargins(5, 1, 5, 1);
        const bool centred = index == 3 || index == 4;
        label->setAlignment(Qt::AlignVCenter | (centred ? Qt::AlignHCenter : Qt::AlignLeft));
        if (index == 0) {
            // The hint panel yields first when the window gets narrow, and never
            // holds the window wider than the user wants it.
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            label->setMaximumWidth(PanelWidths[0]);
            layout->addWidget(label, 1);
        } else if (index == PanelCount - 1) {
            // The last panel takes what is left of the row, as a native status bar does.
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
    if (panel >= 0 && panel < PanelCount)
        m_panels[size_t(panel)]->setText(text);
}

int TStatusBar::panelWidth(int panel) const
{
    return panel >= 0 && panel < PanelCount ? m_panels[size_t(panel)]->width() : 0;
}

void TStatusBar::fitToWindowWidth(int windowWidth)
{
    m_panels[0]->setMaximumWidth(qMax(0, windowWidth - OtherPanelsWidth));
}
