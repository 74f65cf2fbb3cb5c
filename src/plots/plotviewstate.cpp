// SPDX-License-Identifier: GPL-3.0-or-later
#include "plots/plotviewstate.h"

#include <algorithm>

namespace {
// Moves one time range, in microseconds, by following, zooming and panning. Methods that change
// the view by hand call remember() first, which pauses a live view and saves the range for
// UndoZoom.
constexpr double MinimumWidthUs = 10.0;   // no zoom beyond ten microseconds across the window
constexpr size_t UndoDepth = 100;
}

void TPlotViewState::SetLive(bool live, const TPlotTimeRange &all)
{
    m_live = live;
    m_paused = false;
    if (!live) {
        m_undo.clear();
        m_range = all;
    }
}

// Early on the window starts at zero: with a 10 s span, newest 3 s shows 0 to 10 s, and newest 25
// s shows 15 to 25 s.
void TPlotViewState::Follow(double newestUs, double spanSeconds)
{
    if (!Following())
        return;
    const double span = std::max(spanSeconds * 1e6, MinimumWidthUs);
    m_range = {std::max(newestUs, span) - span, std::max(newestUs, span)};
}

void TPlotViewState::remember()
{
    if (m_live)
        m_paused = true;
    // Equal neighbours are stored once, so each undo visibly changes something; beyond the limit
    // the oldest goes.
    if (m_undo.empty() || !(m_undo.back() == m_range))
        m_undo.push_back(m_range);
    if (m_undo.size() > UndoDepth)
        m_undo.erase(m_undo.begin());
}

void TPlotViewState::ZoomAround(double centerUs, double factor)
{
    // Written this way to reject NaN too.
    if (!(factor > 0.0))
        return;
    remember();
    const double width = std::max(m_range.width() * factor, MinimumWidthUs);
    // Keeps centerUs at the same fraction: 0 to 1000 around 250 with factor 0.8 becomes 50 to 850.
    const double f = m_range.width() > 0.0 ? (centerUs - m_range.from) / m_range.width() : 0.5;
    m_range = {centerUs - f * width, centerUs - f * width + width};
}

void TPlotViewState::PanBy(double deltaUs, bool newStep)
{
    if (newStep)
        remember();
    m_range = {m_range.from + deltaUs, m_range.to + deltaUs};
}

void TPlotViewState::ZoomTo(const TPlotTimeRange &range)
{
    if (!(range.width() > 0.0))
        return;
    remember();
    m_range = range.width() < MinimumWidthUs ? TPlotTimeRange{range.from, range.from + MinimumWidthUs} : range;
}

void TPlotViewState::FitAll(const TPlotTimeRange &all)
{
    remember();
    m_range = all;
}

void TPlotViewState::UndoZoom()
{
    if (m_undo.empty())
        return;
    m_range = m_undo.back();
    m_undo.pop_back();
}
