// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window's status bar: six panels side by side (hint, "Tx: n", "Rx: n",
// the running indicator, running time, bus load) and a seventh with the
// controller's state, shown only while it has a text. Panel 0 takes the
// window's width minus the 400 pixels of the others (and those of the state
// panel when shown); the running indicator panel pnlRunningIndicator sits
// exactly over panel 3.

#include <QStatusBar>

#include <array>

class QLabel;

class TStatusBar final : public QStatusBar {
    Q_OBJECT
public:
    static constexpr int PanelCount = 7;
    static constexpr std::array<int, PanelCount> PanelWidths{500, 100, 100, 25, 75, 100, 210}; // pixels
    static constexpr int OtherPanelsWidth = 400; // pixels right of panel 0 without the state panel
    static constexpr int BusStatePanel = 6;

    explicit TStatusBar(QWidget *parent);

    QString panelText(int panel) const;
    // An empty text hides the state panel, any other shows it.
    void setPanelText(int panel, const QString &text);
    int panelWidth(int panel) const;
    // Panel 0 becomes as wide as the window minus the other panels.
    void fitToWindowWidth(int windowWidth);

    QLabel *panel(int index) const { return m_panels[size_t(index)]; }
    QLabel *pnlRunningIndicator = nullptr;

private:
    std::array<QLabel *, PanelCount> m_panels{};
    QWidget *m_busStateDivider = nullptr;
    int m_windowWidth = 0; // of the last fitToWindowWidth
};
