// SPDX-License-Identifier: GPL-3.0-or-later
#include "plots/plotcsv.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <queue>

namespace {

// Walks one series from the first sample of a range.
struct Cursor {
    // Neither pointer is owned; the store and the list of names must outlive the cursor.
    const TPlotSeries *series;
    const std::string *name;
    size_t chunk = 0;
    uint32_t index = 0;
    // The other methods index the current chunk and may be called only while this is false.
    bool done() const { return chunk >= series->Chunks().size(); }
    int64_t time() const { return series->Chunks()[chunk]->time(index); }
    double value() const { return series->Chunks()[chunk]->values[index]; }
    void next()
    {
        // Stepping past a chunk's last sample leads to the first of the next, or to the done
        // state.
        if (++index >= series->Chunks()[chunk]->count) {
            index = 0;
            ++chunk;
        }
    }
};

// Appends seconds with six decimals using integers for the split: 1234567 becomes 1.234567 and
// -1500000 becomes -1.500000.
void putTime(std::string &line, int64_t us)
{
    if (us < 0) {
        line += '-';
        us = -us;
    }
    line += std::to_string(us / 1000000);
    char fraction[8];
    const int64_t rest = us % 1000000;
    for (int i = 5; i >= 0; --i)
        fraction[i] = char('0' + (rest / int64_t(std::pow(10, 5 - i))) % 10);
    line += '.';
    line.append(fraction, 6);
}

void putValue(std::string &line, double v)
{
    char buffer[32];
    // Gives the shortest digits that read back as the same double, with a point whatever the
    // locale; 32 characters hold any of them.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    line.append(buffer, result.ptr);
}

std::string csvQuoted(const std::string &text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        // A quote inside a quoted field is doubled: a"b becomes "a""b".
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

} // namespace

size_t writePlotCsv(std::ostream &out, const TPlotLayout &layout, const TPlotSampleStore &store, const TPlotTimeRange &range)
{
    out << "time,signal,value\n";
    std::vector<std::string> names;
    std::vector<Cursor> cursors;
    // Cursors point into this vector, so it must not reallocate while names are added.
    names.reserve(layout.traceCount());
    for (const TPlotPane &pane : layout.panes)
        for (const TPlotTrace &trace : pane.traces) {
            if (trace.entry < 0)
                continue;
            names.push_back(csvQuoted(trace.key.text()));
            Cursor c{&store.At(trace.entry).series, &names.back()};
            // Goes sample by sample, so the cost grows with the samples before the range.
            while (!c.done() && double(c.time()) < range.from)
                c.next();
            cursors.push_back(c);
        }
    // The cursor with the earliest time first; equal times in the layout's order.
    auto later = [&](size_t a, size_t b) {
        const int64_t ta = cursors[a].time(), tb = cursors[b].time();
        return ta != tb ? ta > tb : a > b;
    };
    // The queue puts its greatest element on top; ordering by later makes that the earliest
    // sample.
    std::priority_queue<size_t, std::vector<size_t>, decltype(later)> queue(later);
    for (size_t i = 0; i < cursors.size(); ++i)
        if (!cursors[i].done())
            queue.push(i);
    size_t rows = 0;
    std::string line;
    while (!queue.empty()) {
        const size_t i = queue.top();
        // Taken out before the cursor moves, since the queue's order depends on the cursors'
        // times.
        queue.pop();
        Cursor &c = cursors[i];
        // Not queued again, which ends this series: its later samples lie beyond the range too,
        // given ascending times.
        if (double(c.time()) > range.to)
            continue;
        // NaN and infinite samples give no row and are not counted.
        if (std::isfinite(c.value())) {
            line.clear();
            putTime(line, c.time());
            line += ',';
            line += *c.name;
            line += ',';
            putValue(line, c.value());
            line += '\n';
            out << line;
            ++rows;
        }
        c.next();
        if (!c.done())
            queue.push(i);
    }
    return rows;
}
