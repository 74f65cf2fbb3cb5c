// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The data of the plot library comparison: 20 signals at 1 kHz for 10 minutes
// (12 million samples) in five panes of four, drawn at 1600x900 with the whole
// log in view; and the decimated columns as points a library can take.

#include "plots/plotdecimation.h"
#include "plots/plotlayout.h"
#include "plots/plotsamplestore.h"

#include <QPointF>

#include <memory>
#include <vector>

namespace plotlibrary {

constexpr int Signals = 20;
constexpr int Panes = 5;
constexpr int Samples = 600000;   // per signal: 1 kHz for 10 minutes
constexpr int Width = 1600;
constexpr int Height = 900;
constexpr int Columns = Width - 90;   // about the data area of a pane

struct Data {
    TDatabaseSet set;
    std::unique_ptr<TPlotSampleStore> store;
    TPlotLayout layout;
    TPlotTimeRange all;
    Data();
    // Signal m: its pane is m % Panes.
    const TPlotSeries &series(int m) const;
};
Data &data();

// The samples of signal m, time in seconds.
std::vector<QPointF> everySample(int m);
// Signal m decimated to Columns columns of the view: first, minimum, maximum
// and last value of each column at its middle (seconds); reuses the buffers.
void decimatedPoints(int m, const TPlotTimeRange &view, std::vector<TPlotColumn> &columns, std::vector<QPointF> &out);

} // namespace plotlibrary
