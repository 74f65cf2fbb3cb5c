// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a plot window looks, without the window: live (the newest data over
// the span) or a fixed time range that zooming and panning move, with the
// ranges before each zoom kept for Undo Zoom, and the two cursors.

#include "plots/plotlayout.h"

#include <optional>
#include <vector>

class TPlotViewState final {
public:
    const TPlotTimeRange &Range() const { return m_range; }
    // Following the newest data (a measurement runs and the view is not paused).
    bool Following() const { return m_live && !m_paused; }
    bool Live() const { return m_live; }
    bool Paused() const { return m_paused; }

    // A measurement started (live) or stopped; a stop shows the whole log.
    void SetLive(bool live, const TPlotTimeRange &all);
    void SetPaused(bool paused) { m_paused = paused; }
    // Live: the view ends at the newest sample and spans spanSeconds.
    void Follow(double newestUs, double spanSeconds);

    // Each of these pauses a live view and keeps the range before it for UndoZoom.
    void ZoomAround(double centerUs, double factor);   // factor < 1 zooms in
    void PanBy(double deltaUs, bool newStep = true);   // false: the same step as the last pan
    void ZoomTo(const TPlotTimeRange &range);
    void FitAll(const TPlotTimeRange &all);
    bool CanUndoZoom() const { return !m_undo.empty(); }
    void UndoZoom();

    std::optional<double> cursorA;   // microseconds
    std::optional<double> cursorB;

private:
    void remember();

    TPlotTimeRange m_range;
    bool m_live = false;
    bool m_paused = false;
    std::vector<TPlotTimeRange> m_undo;
};
