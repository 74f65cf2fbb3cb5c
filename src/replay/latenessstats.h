// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How late the frames of a replay went out against their scheduled times: the
// mean, the maximum and a percentile from a histogram of fixed size, so a
// replay of any length keeps its figures in constant memory. Adding a sample
// allocates nothing.

#include <array>
#include <cstdint>

class TLatenessStats {
public:
    // A frame scheduled at scheduledUs went out at sentUs (microseconds, one clock).
    void add(int64_t scheduledUs, int64_t sentUs) noexcept;
    void clear() noexcept;

    uint64_t count() const { return m_count; }
    uint64_t early() const { return m_early; }  // frames that went out before their time
    double meanUs() const { return m_count ? double(m_sumUs) / double(m_count) : 0.0; }
    int64_t maxUs() const { return m_maxUs; }
    // The lateness that this fraction (0.99) of the frames does not exceed; exact
    // to the microsecond up to FineLimitUs, to the millisecond above that.
    int64_t percentileUs(double fraction) const;

    static constexpr int64_t FineLimitUs = 10'000;       // 1 us buckets below
    static constexpr int64_t CoarseLimitUs = 10'000'000; // 1 ms buckets below, one bucket above

private:
    static constexpr int FineBuckets = int(FineLimitUs);
    static constexpr int CoarseBuckets = int((CoarseLimitUs - FineLimitUs) / 1000);

    std::array<uint64_t, FineBuckets + CoarseBuckets + 1> m_buckets{};
    uint64_t m_count = 0;
    uint64_t m_early = 0;
    int64_t m_sumUs = 0;
    int64_t m_maxUs = 0;
};
