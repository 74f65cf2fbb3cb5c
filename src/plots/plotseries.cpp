// SPDX-License-Identifier: GPL-3.0-or-later
#include "plots/plotseries.h"

#include <algorithm>
#include <atomic>
#include <limits>

namespace {

// Hands out a number no other series in the process has. Relaxed order is enough, as only
// uniqueness matters, and counting from 1 leaves 0 for a cache that holds nothing yet.
uint64_t freshIdentity()
{
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

TPlotSeries::TPlotSeries() : m_identity(freshIdentity()) {}
TPlotSeries::~TPlotSeries() = default;

TPlotSeries::TPlotSeries(TPlotSeries &&other) noexcept
    : m_chunks(std::move(other.m_chunks)), m_count(other.m_count), m_outOfOrder(other.m_outOfOrder),
      m_identity(other.m_identity), m_revision(other.m_revision), m_lastTime(other.m_lastTime),
      m_lastValue(other.m_lastValue)
{
    // The identity travels with the samples, so a cache stays valid when a series moves. The
    // source gets a new one and is emptied, ready for use again.
    other.m_identity = freshIdentity();
    other.Clear();
}

TPlotSeries &TPlotSeries::operator=(TPlotSeries &&other) noexcept
{
    if (this != &other) {
        m_chunks = std::move(other.m_chunks);
        m_count = other.m_count;
        m_outOfOrder = other.m_outOfOrder;
        m_identity = other.m_identity;
        m_revision = other.m_revision;
        m_lastTime = other.m_lastTime;
        m_lastValue = other.m_lastValue;
        other.m_identity = freshIdentity();
        other.Clear();
    }
    return *this;
}

void TPlotSeries::Append(int64_t timeUs, double value)
{
    // Compares with the previous sample only: times 1, 5, 3, 4 count as one out of order.
    if (m_count != 0 && timeUs < m_lastTime)
        ++m_outOfOrder;
    Chunk *chunk = m_chunks.empty() ? nullptr : m_chunks.back().get();
    // A new chunk when this one is full or the time does not fit its offsets.
    if (!chunk || chunk->count == ChunkSize || timeUs < chunk->base
        || uint64_t(timeUs - chunk->base) > std::numeric_limits<uint32_t>::max()) {
        // Leaves the offset and value arrays unset to spare the writes, so only the first count
        // elements may be read. A 32-bit offset spans about 71 minutes, after which a new chunk
        // starts even if this one has room.
        auto fresh = std::make_unique_for_overwrite<Chunk>();
        fresh->base = timeUs;
        fresh->count = 0;
        fresh->range = Range{};
        chunk = fresh.get();
        m_chunks.push_back(std::move(fresh));
    }
    const uint32_t i = chunk->count++;
    const uint32_t offset = uint32_t(timeUs - chunk->base);
    chunk->offsets[i] = offset;
    chunk->values[i] = value;
    // Updates a block or span in place; its first sample resets it. Sample 1055 is the last of
    // block 32 and lies in span 1.
    auto summarise = [&](Summary &summary, bool starts) {
        if (starts) {
            summary = Summary{};
            summary.firstOffset = offset;
        }
        widen(summary, value);
        summary.lastOffset = offset;
    };
    summarise(chunk->blocks[i / BlockSize], i % BlockSize == 0);
    summarise(chunk->spans[i / SpanSize], i % SpanSize == 0);
    widen(chunk->range, value);
    ++m_count;
    ++m_revision;
    m_lastTime = timeUs;
    m_lastValue = value;
}

void TPlotSeries::Clear()
{
    m_chunks.clear();
    m_count = 0;
    // Raised rather than reset, so a cache made before the clear cannot match the series later.
    ++m_revision;
    m_outOfOrder = 0;
    m_lastTime = 0;
    m_lastValue = 0.0;
}

size_t TPlotSeries::Sort()
{
    const size_t outOfOrder = m_outOfOrder;
    if (outOfOrder == 0)
        return 0;
    std::vector<TPlotSample> all;
    all.reserve(m_count);
    ForEach([&](int64_t t, double v) { all.push_back({t, v}); });
    std::stable_sort(all.begin(), all.end(),
                     [](const TPlotSample &a, const TPlotSample &b) { return a.timeUs < b.timeUs; });
    // Appending again rebuilds chunks, summaries and ranges, which follow stored order. Clear also
    // zeroes the counter, which is why it was saved above.
    Clear();
    for (const TPlotSample &s : all)
        Append(s.timeUs, s.value);
    return outOfOrder;
}

TPlotSeries::Range TPlotSeries::ValueRange() const
{
    // Reads one range per chunk instead of the samples; finite stays false if there is no finite
    // value.
    Range r;
    for (const auto &chunk : m_chunks)
        widen(r, chunk->range);
    return r;
}

// Both searches are binary and need the series sorted. The sample found may be a gap.
bool TPlotSeries::At(int64_t timeUs, TPlotSample &out) const
{
    // The last chunk that starts at or before timeUs.
    auto next = std::upper_bound(m_chunks.begin(), m_chunks.end(), timeUs,
                                 [](int64_t t, const std::unique_ptr<Chunk> &c) { return t < c->base; });
    if (next == m_chunks.begin())
        return false;
    const Chunk &chunk = **(next - 1);
    // Clamped so that a time far beyond the chunk does not wrap to a small offset.
    const uint32_t offset = uint32_t(std::min<int64_t>(timeUs - chunk.base, std::numeric_limits<uint32_t>::max()));
    const uint32_t *end = std::upper_bound(chunk.offsets, chunk.offsets + chunk.count, offset);
    // A chunk's first offset is 0, so end is at least one past the start. With offsets 0, 10, 10,
    // 20 and a wanted 15, end is index 3 and i is 2, the later of the equal times.
    const size_t i = size_t(end - chunk.offsets) - 1;
    out = {chunk.time(i), chunk.values[i]};
    return true;
}

size_t TPlotSeries::MemoryBytes() const
{
    // Chunks count at full size, however few samples they hold.
    return sizeof(*this) + m_chunks.capacity() * sizeof(m_chunks[0]) + m_chunks.size() * sizeof(Chunk);
}
