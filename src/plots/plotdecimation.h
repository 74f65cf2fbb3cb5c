// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a pixel column can show of a series: the minimum and maximum of its
// samples, and the first and last value for the lines to its neighbours. The
// cost follows the number of columns and of blocks in view, not the number of
// samples, and no spike is lost: every sample counts for its column.

#include "plots/plotseries.h"

#include <span>

struct TPlotColumn {
    double min = 0.0;
    double max = 0.0;
    double first = 0.0;   // first finite value of the column
    double last = 0.0;    // last finite value
    bool valid = false;   // the column holds a finite value
    // A gap (a value that is not finite) lies between the previous finite
    // value and this column's first one: no line joins them.
    bool breakBefore = false;
    // A gap follows the column's last finite value within the column.
    bool breakAfter = false;
};

struct TPlotEdges {
    bool hasBefore = false;   // the last sample before the first column
    TPlotSample before;
    bool hasAfter = false;    // the first sample after the last column
    TPlotSample after;
};

// Fills out[i] with the samples in [t0 + i*w, t0 + (i+1)*w), w = (t1 - t0) / out.size().
// The series must be sorted. Allocates nothing.
TPlotEdges decimate(const TPlotSeries &series, double t0Us, double t1Us, std::span<TPlotColumn> out);
