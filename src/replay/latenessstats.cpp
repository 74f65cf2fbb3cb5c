// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/latenessstats.h"

#include <algorithm>
#include <cmath>

void TLatenessStats::add(int64_t scheduledUs, int64_t sentUs) noexcept
{
    int64_t late = sentUs - scheduledUs;
    if (late < 0) {
        ++m_early;
        late = 0;
    }
    size_t bucket;
    if (late < FineLimitUs)
        bucket = size_t(late);
    else if (late < CoarseLimitUs)
        bucket = size_t(FineBuckets + (late - FineLimitUs) / 1000);
    else
        bucket = m_buckets.size() - 1;
    ++m_buckets[bucket];
    ++m_count;
    m_sumUs += late;
    m_maxUs = std::max(m_maxUs, late);
}

void TLatenessStats::clear() noexcept
{
    m_buckets.fill(0);
    m_count = 0;
    m_early = 0;
    m_sumUs = 0;
    m_maxUs = 0;
}

int64_t TLatenessStats::percentileUs(double fraction) const
{
    if (m_count == 0)
        return 0;
    const uint64_t wanted = std::max<uint64_t>(1, uint64_t(std::ceil(fraction * double(m_count))));
    uint64_t seen = 0;
    for (size_t bucket = 0; bucket < m_buckets.size(); ++bucket) {
        seen += m_buckets[bucket];
        if (seen < wanted)
            continue;
        int64_t upper;
        if (bucket < size_t(FineBuckets))
            upper = int64_t(bucket);
        else if (bucket < size_t(FineBuckets + CoarseBuckets))
            upper = FineLimitUs + int64_t(bucket - FineBuckets + 1) * 1000 - 1;
        else
            upper = m_maxUs;
        return std::min(upper, m_maxUs);
    }
    return m_maxUs;
}
