// SPDX-License-Identifier: GPL-3.0-or-later
#include "plots/plotdecimation.h"

#include <algorithm>
#include <cmath>

namespace {

using Chunk = TPlotSeries::Chunk;
using Summary = TPlotSeries::Summary;

bool isFinite(double v) { return v - v == 0.0; }

// Walks the samples in time order, column by column. A column's last value is
// read only when the sweep leaves the column: a run of summaries in between
// touches no sample.
struct Sweep {
    std::span<TPlotColumn> out;
    double t0;
    double t1;
    double width;
    size_t column = 0;       // the column being filled
    double columnEnd = 0.0;  // its end time
    bool pendingBreak = false;
    const double *last = nullptr;   // the last finite value of the column
    TPlotEdges edges;
    size_t aheadColumn = 0;         // the column ahead() last saw begin
    size_t aheadStart = 0;          // and the sample it began at

    bool done() const { return column >= out.size(); }
    void flushLast()
    {
        if (last && !done())
            out[column].last = *last;
        last = nullptr;
    }
    void moveTo(double t)
    {
        if (t < columnEnd)
            return;
        flushLast();
        const double index = std::floor((t - t0) / width);
        column = size_t(std::min<double>(index, double(out.size())));
        columnEnd = t0 + double(column + 1) * width;
    }
    void finite(const double *v)
    {
        TPlotColumn &c = out[column];
        if (!c.valid) {
            c.valid = true;
            c.min = c.max = c.first = *v;
            c.breakBefore = pendingBreak;
        } else {
            c.min = std::min(c.min, *v);
            c.max = std::max(c.max, *v);
            if (pendingBreak)
                c.breakAfter = true;   // a gap inside one pixel: drawn as the column's bar
        }
        last = v;
        pendingBreak = false;
    }
    void gap()
    {
        pendingBreak = true;
        if (!done() && out[column].valid)
            out[column].breakAfter = true;
    }
    // A run of finite samples within the current column, summarised by r.
    template <typename R>
    void addRange(const R &r, const double *firstValue, const double *lastValue)
    {
        TPlotColumn &c = out[column];
        if (!c.valid) {
            c.valid = true;
            c.min = r.min;
            c.max = r.max;
            c.first = *firstValue;
            c.breakBefore = pendingBreak;
        } else {
            c.min = std::min(c.min, r.min);
            c.max = std::max(c.max, r.max);
        }
        last = lastValue;
        pendingBreak = false;
    }
    // Whether the samples from first to last (times) lie wholly in the current column.
    bool within(double first, double last) const
    {
        return !done() && first >= columnEnd - width && last < columnEnd && last < t1;
    }
    // Takes the whole summarised run [i, end) of chunk when it has no gap and fits one column.
    bool takeSummary(const Chunk &chunk, const Summary &summary, size_t i, size_t end)
    {
        if (summary.gap || !summary.finite)
            return false;
        const double first = double(chunk.base + summary.firstOffset);
        moveTo(first);
        if (!within(first, double(chunk.base + summary.lastOffset)))
            return false;
        addRange(summary, &chunk.values[i], &chunk.values[end - 1]);
        return true;
    }
    // A column begins near sample i: asks for the block where the one after
    // next will likely begin (as many samples on as the last column held), so
    // that the samples its edge needs are in the cache when the sweep gets there.
    void ahead(const Chunk &chunk, size_t i)
    {
        const size_t perColumn = i > aheadStart && column == aheadColumn + 1 ? i - aheadStart : 0;
        aheadColumn = column;
        aheadStart = i;
        const size_t target = (i + 2 * perColumn) / TPlotSeries::BlockSize * TPlotSeries::BlockSize;
        if (perColumn == 0 || target >= chunk.count)
            return;
        constexpr size_t Line = 64;
        for (size_t b = 0; b < TPlotSeries::BlockSize * sizeof(uint32_t); b += Line)
            __builtin_prefetch(reinterpret_cast<const char *>(&chunk.offsets[target]) + b);
        for (size_t b = 0; b < TPlotSeries::BlockSize * sizeof(double); b += Line)
            __builtin_prefetch(reinterpret_cast<const char *>(&chunk.values[target]) + b);
    }
    // The samples of chunk from i on; false once past t1 or the last column.
    bool walk(const Chunk &chunk, size_t i)
    {
        while (i < chunk.count) {
            if (column != aheadColumn)
                ahead(chunk, i);
            if (i % TPlotSeries::SpanSize == 0) {
                const size_t end = std::min<size_t>(i + TPlotSeries::SpanSize, chunk.count);
                if (takeSummary(chunk, chunk.spans[i / TPlotSeries::SpanSize], i, end)) {
                    i = end;
                    continue;
                }
            }
            const size_t blockEnd = std::min<size_t>((i / TPlotSeries::BlockSize + 1) * TPlotSeries::BlockSize, chunk.count);
            if (i % TPlotSeries::BlockSize == 0 && takeSummary(chunk, chunk.blocks[i / TPlotSeries::BlockSize], i, blockEnd)) {
                i = blockEnd;
                continue;
            }
            const double t = double(chunk.time(i));
            if (t >= t1) {
                edges.hasAfter = true;
                edges.after = {chunk.time(i), chunk.values[i]};
                return false;
            }
            moveTo(t);
            if (done())
                return false;
            // The samples of this block in the current column (and before t1), in one tight loop.
            const double limit = std::min(columnEnd, t1) - double(chunk.base);
            size_t end = i + 1;
            while (end < blockEnd && double(chunk.offsets[end]) < limit)
                ++end;
            TPlotSeries::Range run;
            for (size_t k = i; k < end; ++k)
                widen(run, chunk.values[k]);
            if (!run.gap) {
                addRange(run, &chunk.values[i], &chunk.values[end - 1]);
            } else {
                for (size_t k = i; k < end; ++k) {
                    if (isFinite(chunk.values[k]))
                        finite(&chunk.values[k]);
                    else
                        gap();
                }
            }
            i = end;
        }
        return true;
    }
};

} // namespace

TPlotEdges decimate(const TPlotSeries &series, double t0Us, double t1Us, std::span<TPlotColumn> out)
{
    std::fill(out.begin(), out.end(), TPlotColumn{});
    if (out.empty() || !(t1Us > t0Us))
        return {};
    const auto &chunks = series.Chunks();
    Sweep s{out, t0Us, t1Us, (t1Us - t0Us) / double(out.size()), 0, 0.0, false, nullptr, {}, 0, 0};
    s.columnEnd = t0Us + s.width;

    // The first chunk that ends at or after t0.
    auto it = std::lower_bound(chunks.begin(), chunks.end(), t0Us,
                               [](const std::unique_ptr<Chunk> &c, double t) { return double(c->lastTime()) < t; });
    if (it != chunks.begin()) {
        const Chunk &prev = **(it - 1);
        s.edges.hasBefore = true;
        s.edges.before = {prev.lastTime(), prev.values[prev.count - 1]};
    }
    for (; it != chunks.end(); ++it) {
        const Chunk &chunk = **it;
        if (double(chunk.base) >= t1Us) {
            s.edges.hasAfter = true;
            s.edges.after = {chunk.base, chunk.values[0]};
            break;
        }
        size_t i = 0;
        if (double(chunk.base) < t0Us) {
            const double offset = t0Us - double(chunk.base);
            i = size_t(std::lower_bound(chunk.offsets, chunk.offsets + chunk.count, offset,
                                        [](uint32_t o, double t) { return double(o) < t; })
                       - chunk.offsets);
            if (i > 0) {
                s.edges.hasBefore = true;
                s.edges.before = {chunk.time(i - 1), chunk.values[i - 1]};
            }
        } else {
            s.moveTo(double(chunk.base));
            if (!chunk.range.gap && chunk.range.finite && s.within(double(chunk.base), double(chunk.lastTime()))) {
                s.addRange(chunk.range, &chunk.values[0], &chunk.values[chunk.count - 1]);
                continue;
            }
        }
        if (!s.walk(chunk, i))
            break;
    }
    s.flushLast();
    return s.edges;
}
