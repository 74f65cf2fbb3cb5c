// SPDX-License-Identifier: GPL-3.0-or-later
#include "generator/transmitstamps.h"

#include <algorithm>

namespace {
// One second of a 1 ms period (ticks come at least a millisecond apart), and
// room for a few key presses and double clicks besides.
constexpr uint32_t MaxStamps = 1000 + 24;
constexpr uint32_t SpareStamps = 8;
} // namespace

void TTransmitStamps::Reserve(uint32_t periodMs)
{
    const uint32_t perSecond = 1000 / std::max<uint32_t>(periodMs, 1);
    m_stamps.assign(std::min(perSecond + SpareStamps, MaxStamps), 0);
    m_next = 0;
    m_count = 0;
}

void TTransmitStamps::Clear()
{
    m_next = 0;
    m_count = 0;
}

TTransmitStamps::Summary TTransmitStamps::Summarize(int64_t nowUs, int64_t windowUs) const
{
    Summary summary;
    summary.spanMs = double(windowUs) / 1000.0;
    if (m_count == 0)
        return summary;

    const size_t size = m_stamps.size();
    const int64_t windowStart = nowUs - windowUs;
    size_t at = m_next == 0 ? size - 1 : m_next - 1; // newest
    const int64_t newest = m_stamps[at];
    int64_t later = newest;
    int64_t oldest = newest;
    double largestUs = double(std::max<int64_t>(nowUs - newest, 0));
    size_t seen = 0;
    while (seen < m_count && m_stamps[at] >= windowStart) {
        const int64_t stamp = m_stamps[at];
        largestUs = std::max(largestUs, double(later - stamp));
        later = stamp;
        oldest = stamp;
        ++seen;
        at = at == 0 ? size - 1 : at - 1;
    }
    summary.transmissions = int(seen);
    if (seen == 0) {
        summary.largestGapMs = largestUs / 1000.0;
        return summary;
    }
    // A full ring whose oldest stamp is still inside the window covers less than the window.
    if (seen == m_count && m_count == size)
        summary.spanMs = double(nowUs - oldest) / 1000.0;
    if (seen >= 2)
        summary.meanPeriodMs = double(newest - oldest) / double(seen - 1) / 1000.0;
    summary.largestGapMs = largestUs / 1000.0;
    return summary;
}
