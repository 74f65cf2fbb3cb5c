// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The samples of one plotted signal: time and value, in chunks that never
// move. A sample costs 12 bytes (a 32-bit time offset from its chunk's base
// and a double) plus two levels of summaries, the minimum, maximum, first and
// last time of every block of 32 and every span of 1024 samples, which let a
// drawing skip whole blocks without touching their samples. A value that is
// not finite (NaN, infinity) is a gap; so is the marker the store appends
// where a frame of the message came without the signal.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct TPlotSample {
    int64_t timeUs = 0;   // microseconds since the start of the measurement
    double value = 0.0;
};

class TPlotSeries {
public:
    static constexpr size_t ChunkSize = 4096;
    static constexpr size_t BlockSize = 32;
    static constexpr size_t BlocksPerChunk = ChunkSize / BlockSize;
    static constexpr size_t SpanSize = 1024;
    static constexpr size_t SpansPerChunk = ChunkSize / SpanSize;

    struct Range {
        double min = 0.0;
        double max = 0.0;
        bool finite = false;   // at least one finite value
        bool gap = false;      // at least one value that is not finite
    };
    // A block or span: its range and the time offsets of its first and last sample.
    struct Summary {
        double min = 0.0;
        double max = 0.0;
        uint32_t firstOffset = 0;
        uint32_t lastOffset = 0;
        bool finite = false;
        bool gap = false;
    };
    struct Chunk {
        int64_t base = 0;       // time of the first sample
        uint32_t count = 0;
        Range range;            // over the whole chunk
        uint32_t offsets[ChunkSize];   // microseconds after base
        double values[ChunkSize];
        Summary blocks[BlocksPerChunk];
        Summary spans[SpansPerChunk];
        int64_t time(size_t i) const { return base + offsets[i]; }
        int64_t lastTime() const { return time(count - 1); }
    };

    TPlotSeries();
    ~TPlotSeries();
    TPlotSeries(TPlotSeries &&) noexcept;
    TPlotSeries &operator=(TPlotSeries &&) noexcept;

    // Together name the samples as they are: the identity is this series' own
    // (never another's, even after a move), the revision changes with every
    // change. A cache of a drawing compares both.
    uint64_t Identity() const { return m_identity; }
    uint64_t Revision() const { return m_revision; }

    // Appends; allocates only when a chunk is full. A time earlier than the
    // last one is kept and counted: Sort() puts the samples in order.
    void Append(int64_t timeUs, double value);
    void Clear();

    size_t Count() const { return m_count; }
    bool Empty() const { return m_count == 0; }
    // Samples that came earlier than the one before them since the last sort.
    size_t OutOfOrder() const { return m_outOfOrder; }
    bool Sorted() const { return m_outOfOrder == 0; }
    // Orders the samples by time (equal times keep their order); returns how
    // many were out of order.
    size_t Sort();

    const std::vector<std::unique_ptr<Chunk>> &Chunks() const { return m_chunks; }
    int64_t FirstTime() const { return m_chunks.empty() ? 0 : m_chunks.front()->base; }
    int64_t LastTime() const { return m_lastTime; }
    double LastValue() const { return m_lastValue; }
    // The minimum and maximum of all finite values.
    Range ValueRange() const;

    // The sample at or before timeUs (the last one of equal times); false before the first.
    bool At(int64_t timeUs, TPlotSample &out) const;
    // Every sample, in stored order.
    template <typename Visit>
    void ForEach(Visit &&visit) const
    {
        for (const auto &chunk : m_chunks)
            for (uint32_t i = 0; i < chunk->count; ++i)
                visit(chunk->time(i), chunk->values[i]);
    }

    size_t MemoryBytes() const;

private:
    std::vector<std::unique_ptr<Chunk>> m_chunks;
    size_t m_count = 0;
    size_t m_outOfOrder = 0;
    uint64_t m_identity;
    uint64_t m_revision = 0;
    int64_t m_lastTime = 0;
    double m_lastValue = 0.0;
};

// Widens a range or summary by one value.
template <typename R>
inline void widen(R &r, double v)
{
    if (!(v - v == 0.0)) {   // NaN or infinite
        r.gap = true;
        return;
    }
    if (!r.finite) {
        r.min = r.max = v;
        r.finite = true;
        return;
    }
    if (v < r.min)
        r.min = v;
    if (v > r.max)
        r.max = v;
}

template <typename R, typename Other>
inline void widen(R &r, const Other &other)
{
    r.gap = r.gap || other.gap;
    if (!other.finite)
        return;
    if (!r.finite) {
        r.min = other.min;
        r.max = other.max;
        r.finite = true;
        return;
    }
    if (other.min < r.min)
        r.min = other.min;
    if (other.max > r.max)
        r.max = other.max;
}
