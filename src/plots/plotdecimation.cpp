// SPDX-License-Identifier: GPL-3.0-or-later
#include "plots/plotdecimation.h"

#include <algorithm>
#include <cmath>

namespace {

bool isFinite(double v) { return v - v == 0.0; }

struct Sweep {
    std::span<TPlotColumn> out;
    double t0;
    double width;
    size_t column = 0;       // the column being filled
    double columnEnd = 0.0;  // its end time
    bool pendingBreak = false;

    void moveTo(double t)
    {
        if (t < columnEnd)
            return;
        const double index = std::floor((t - t0) / width);
        column = size_t(std::min<double>(index, double(out.size())));
        columnEnd = t0 + double(column + 1) * width;
    }
    void finite(double v)
    {
        TPlotColumn &c = out[column];
        if (!c.valid) {
            c.valid = true;
            c.min = c.max = c.first = v;
            c.breakBefore = pendingBreak;
        } else {
            c.min = std::min(c.min, v);
            c.max = std::max(c.max, v);
            if (pendingBreak)
                c.breakAfter = true;   // a gap inside one pixel: drawn as the column's bar
        }
        c.last = v;
        pendingBreak = false;
    }
    void gap()
    {
        pendingBreak = true;
        if (column < out.size() && out[column].valid)
            out[column].breakAfter = true;
    }
    void add(double t, double v)
    {
        moveTo(t);
        if (column >= out.size())
            return;
        if (isFinite(v))
            finite(v);
        else
            gap();
    }
    // A run of samples that lies within the current column, summarised by r.
    void addRange(const TPlotSeries::Range &r, double firstValue, double lastValue)
    {
        TPlotColumn &c = out[column];
        if (!c.valid) {
            c.valid = true;
            c.min = r.min;
            c.max = r.max;
            c.first = firstValue;
            c.breakBefore = pendingBreak;
        } else {
            c.min = std::min(c.min, r.min);
            c.max = std::max(c.max, r.max);
        }
        c.last = lastValue;
        pendingBreak = false;
    }
};

// Whether a run of samples from first to last (times) lies wholly in the current column.
bool within(const Sweep &s, double firstTime, double lastTime)
{
    return s.column < s.out.size() && firstTime >= s.columnEnd - s.width && lastTime < s.columnEnd;
}

} // namespace

TPlotEdges decimate(const TPlotSeries &series, double t0Us, double t1Us, std::span<TPlotColumn> out)
{
    TPlotEdges edges;
    std::fill(out.begin(), out.end(), TPlotColumn{});
    if (out.empty() || !(t1Us > t0Us))
        return edges;
    const auto &chunks = series.Chunks();
    Sweep s{out, t0Us, (t1Us - t0Us) / double(out.size())};
    s.columnEnd = t0Us + s.width;

    // The first chunk that ends at or after t0.
    auto it = std::lower_bound(chunks.begin(), chunks.end(), t0Us,
                               [](const std::unique_ptr<TPlotSeries::Chunk> &c, double t) { return double(c->lastTime()) < t; });
    if (it != chunks.begin()) {
        const TPlotSeries::Chunk &prev = **(it - 1);
        edges.hasBefore = true;
        edges.before = {prev.lastTime(), prev.values[prev.count - 1]};
    }
    for (; it != chunks.end(); ++it) {
        const TPlotSeries::Chunk &chunk = **it;
        if (double(chunk.base) >= t1Us) {
            edges.hasAfter = true;
            edges.after = {chunk.base, chunk.values[0]};
            return edges;
        }
        size_t i = 0;
        if (double(chunk.base) < t0Us) {
            const double offset = t0Us - double(chunk.base);
            i = size_t(std::lower_bound(chunk.offsets, chunk.offsets + chunk.count, offset,
                                        [](uint32_t o, double t) { return double(o) < t; })
                       - chunk.offsets);
            if (i > 0) {
                edges.hasBefore = true;
                edges.before = {chunk.time(i - 1), chunk.values[i - 1]};
            }
        } else {
            s.moveTo(double(chunk.base));
            if (!chunk.range.gap && chunk.range.finite && within(s, double(chunk.base), double(chunk.lastTime()))) {
                s.addRange(chunk.range, chunk.values[0], chunk.values[chunk.count - 1]);
                continue;
            }
        }
        while (i < chunk.count) {
            const double t = double(chunk.time(i));
            if (t >= t1Us) {
                edges.hasAfter = true;
                edges.after = {chunk.time(i), chunk.values[i]};
                return edges;
            }
            s.moveTo(t);
            const size_t blockEnd = std::min<size_t>((i / TPlotSeries::BlockSize + 1) * TPlotSeries::BlockSize, chunk.count);
            if (i % TPlotSeries::BlockSize == 0) {
                const TPlotSeries::Range &block = chunk.blocks[i / TPlotSeries::BlockSize];
                if (!block.gap && block.finite && within(s, t, double(chunk.time(blockEnd - 1)))) {
                    s.addRange(block, chunk.values[i], chunk.values[blockEnd - 1]);
                    i = blockEnd;
                    continue;
                }
            }
            // The samples of this block in the current column (and before t1), in one tight loop.
            const double limit = std::min(s.columnEnd, t1Us) - double(chunk.base);
            size_t end = i + 1;
            while (end < blockEnd && double(chunk.offsets[end]) < limit)
                ++end;
            if (s.column >= s.out.size())
                return edges;
            TPlotSeries::Range run;
            for (size_t k = i; k < end; ++k)
                widen(run, chunk.values[k]);
            if (!run.gap) {
                s.addRange(run, chunk.values[i], chunk.values[end - 1]);
            } else {
                for (size_t k = i; k < end; ++k)
                    s.add(double(chunk.time(k)), chunk.values[k]);
            }
            i = end;
        }
    }
    return edges;
}
