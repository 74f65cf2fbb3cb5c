// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The samples of the plotted signals in a time range as CSV, one row per
// sample: "time,signal,value" (time in seconds with microseconds, signal as
// MESSAGE.SIGNAL). Rows run in time order across the signals; the gaps the
// store keeps where a signal was absent are no samples and give no row.

#include "plots/plotlayout.h"

#include <ostream>

// Writes the header and the rows; returns the number of rows.
size_t writePlotCsv(std::ostream &out, const TPlotLayout &layout, const TPlotSampleStore &store, const TPlotTimeRange &range);
