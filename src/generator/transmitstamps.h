// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// When an entry of the generator list really went out: a ring of its latest
// transmit time stamps, sized once so that about a second of its cyclic
// transmissions fits. Recording a stamp never allocates; the ring is sized at
// the measurement start and when an entry is added or edited.

#include <cstddef>
#include <cstdint>
#include <vector>

class TTransmitStamps {
public:
    TTransmitStamps() = default;
    // The stamps belong to one entry's own transmissions: a copied entry (the
    // message clipboard, a pasted message) starts without any.
    TTransmitStamps(const TTransmitStamps &) {}
    TTransmitStamps &operator=(const TTransmitStamps &) { return *this; }

    // Empties the ring and sizes it for an entry with this period in
    // milliseconds (0: every timer tick, at most one per millisecond).
    void Reserve(uint32_t periodMs);
    void Clear();

    // A transmission at this time (microseconds since the measurement start).
    void Record(int64_t timestampUs) noexcept
    {
        if (m_stamps.empty())
            return;
        m_stamps[m_next] = timestampUs;
        m_next = m_next + 1 == m_stamps.size() ? 0 : m_next + 1;
        if (m_count < m_stamps.size())
            ++m_count;
    }

    int Capacity() const { return int(m_stamps.size()); }

    struct Summary {
        int transmissions = 0;   // within the window
        double meanPeriodMs = 0; // mean gap between those transmissions; 0 with fewer than two
        double largestGapMs = 0; // largest gap, the open one up to now included
        double spanMs = 0;       // the time the summary covers: the window, or less when the ring held fewer stamps
    };
    // The transmissions of the last windowUs microseconds before nowUs.
    Summary Summarize(int64_t nowUs, int64_t windowUs = 1'000'000) const;

private:
    std::vector<int64_t> m_stamps; // ring, oldest at m_next once full
    size_t m_next = 0;
    size_t m_count = 0;
};
