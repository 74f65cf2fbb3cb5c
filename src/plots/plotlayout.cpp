// SPDX-License-Identifier: GPL-3.0-or-later
#include "plots/plotlayout.h"

#include <algorithm>
#include <limits>

// Picks fallback trace colours, counts a layout's traces and works out the time range that covers
// their samples. A trace reaches its samples through its entry index in the store, so one that is
// not attached or has no samples leaves the range alone.
uint32_t TPlotLayout::defaultColor(size_t n)
{
    // Distinct on white and for the common colour blindnesses first.
    static constexpr uint32_t palette[] = {0x1f77b4, 0xd62728, 0x2ca02c, 0xff7f0e, 0x9467bd, 0x8c564b,
                                           0xe377c2, 0x17becf, 0x7f7f7f, 0xbcbd22};
    return palette[n % std::size(palette)];
}

size_t TPlotLayout::traceCount() const
{
    size_t n = 0;
    for (const TPlotPane &pane : panes)
        n += pane.traces.size();
    return n;
}

TPlotTimeRange fitAll(const TPlotLayout &layout, const TPlotSampleStore &store)
{
    double from = std::numeric_limits<double>::infinity();
    double to = -from;
    for (const TPlotPane &pane : layout.panes)
        for (const TPlotTrace &trace : pane.traces) {
            if (trace.entry < 0 || store.At(trace.entry).series.Empty())
                continue;
            // The entry index may be used from here on: the test above has ruled out -1.
            const TPlotSeries &series = store.At(trace.entry).series;
            from = std::min(from, double(series.FirstTime()));
            to = std::max(to, double(series.LastTime()));
        }
    // Without a sample, from is still infinity and to minus infinity, so the default second is
    // returned.
    if (!(from <= to))
        return {0.0, 1e6};
    if (to - from < 1000.0)   // one sample: a millisecond around it
        return {from - 500.0, from + 500.0};
    // One percent on each side: 0 to 10 s becomes -0.1 to 10.1 s.
    const double margin = (to - from) * 0.01;
    return {from - margin, to + margin};
}
