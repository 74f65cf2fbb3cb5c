// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a plot window shows, without the window: stacked panes on one time
// axis, each with its signals (by name, so a signal no database has is kept
// and shown as missing), their colours, the value axis of the pane and the
// span the live view follows.

#include "plots/plotsamplestore.h"

#include <cstdint>
#include <string>
#include <vector>

struct TPlotTrace {
    TPlotSignalKey key;
    uint32_t color = 0;    // 0xRRGGBB
    int entry = -1;        // in the sample store; -1 until attached
};

struct TPlotPane {
    std::vector<TPlotTrace> traces;
    bool logScale = false;
    bool autoRange = true;   // the value axis fits what is in view
    double minimum = 0.0;    // the value axis when not fitted
    double maximum = 1.0;
};

// The time span in view, in microseconds since the start of the measurement.
struct TPlotTimeRange {
    double from = 0.0;
    double to = 10e6;
    double width() const { return to - from; }
    bool operator==(const TPlotTimeRange &) const = default;
};

struct TPlotLayout {
    std::vector<TPlotPane> panes;
    double spanSeconds = 10.0;   // the live view shows the newest this many seconds

    // The colour the n-th signal of a window gets when none is chosen.
    static uint32_t defaultColor(size_t n);
    size_t traceCount() const;
};

// The time range that shows every sample of the layout's signals; empty data gives 0..1 s.
TPlotTimeRange fitAll(const TPlotLayout &layout, const TPlotSampleStore &store);
