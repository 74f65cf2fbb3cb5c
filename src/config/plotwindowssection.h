// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The plot windows as the configuration file keeps them, without the windows:
// for each its title, live span and panes, for each pane its value axis and
// signals (as MESSAGE.SIGNAL, kept whether or not a database has them) with
// their colours. Written only while a plot window is open, so a file without
// plot windows reads and writes as it did before they existed:
//   <PlotWindows Total="1"><Plot1 Title="Plot 1" Span="10" Total="1">
//     <Pane1 LogScale="False" AutoRange="True" Minimum="0" Maximum="1" Total="1"
//            Signal1="Engine.EngineSpeed" Color1="#1f77b4"/></Plot1></PlotWindows>

#include <QString>
#include <QStringList>

#include <vector>

class ConfigStore;

struct PlotPaneSettings {
    bool LogScale = false;
    bool AutoRange = true;
    double Minimum = 0.0;
    double Maximum = 1.0;
    QStringList Signals;   // MESSAGE.SIGNAL
    QStringList Colors;    // "#rrggbb", one per signal
    bool operator==(const PlotPaneSettings &) const = default;
};

struct PlotWindowSettings {
    QString Title;
    double SpanSeconds = 10.0;
    std::vector<PlotPaneSettings> Panes;
    bool operator==(const PlotWindowSettings &) const = default;
};

void savePlotWindowsSection(ConfigStore &store, const std::vector<PlotWindowSettings> &windows);
// Missing or malformed values read as the defaults above; no section, no windows.
std::vector<PlotWindowSettings> loadPlotWindowsSection(ConfigStore &store);
