// SPDX-License-Identifier: GPL-3.0-or-later
#include "plotlibrarydata.h"

#include "can/canmsg.h"
#include "database/dbcreader.h"

#include <cmath>
#include <string>

namespace plotlibrary {

namespace {

// Synthesises the signals and feeds them to a sample store as CAN frames, so the samples take the
// path of received messages: DBC text to database, database to store, frames to series. The first
// call of data() does this work and later calls share the result. everySample and decimatedPoints
// then turn a stored series into points, converting microseconds to seconds.
double valueAt(int m, int i)
{
    // Stays between 1000 and 5499, which fits the unsigned 16-bit signal. The product is 64-bit
    // because 599999 * 7919 exceeds an int. The one-sample spike comes every 50 seconds.
    return 3000 + 2000 * std::sin(i * 0.001 + m) + (int64_t(i) * 7919 % 1000) + (i % 50000 == 0 ? 500 : 0);
}

} // namespace

Data::Data()
{
    std::string text = "VERSION \"\"\nBU_: ECU\n";
    for (int m = 0; m < Signals; ++m)
        text += "BO_ " + std::to_string(0x100 + m) + " Msg" + std::to_string(m) + ": 8 ECU\n SG_ Value : 0|16@1+ (1,0) [0|65535] \"u\" ECU\n";
    set.add(readDbcText(text, "bench.dbc").database);
    store = std::make_unique<TPlotSampleStore>(set);
    layout.panes.resize(Panes);
    for (int m = 0; m < Signals; ++m) {
        TPlotTrace trace{{"Msg" + std::to_string(m), "Value"}, TPlotLayout::defaultColor(size_t(m))};
        trace.entry = store->Add(trace.key);
        // series() depends on this order: signal 7 is trace 1 of pane 2. The entry is set before
        // the trace is copied into the pane.
        layout.panes[size_t(m % Panes)].traces.push_back(trace);
    }
    for (int i = 0; i < Samples; ++i)
        for (int m = 0; m < Signals; ++m) {
            TCanMsg msg;
            msg.id = uint32_t(0x100 + m);
            msg.dlc = 8;
            // One millisecond per sample, in microseconds. Adding m keeps the timestamps ascending
            // across the messages of one step.
            msg.timestamp = int64_t(i) * 1000 + m;
            const int raw = int(valueAt(m, i));
            // Low byte first, as the @1 in the DBC text declares.
            msg.data[0] = uint8_t(raw);
            msg.data[1] = uint8_t(raw >> 8);
            store->Feed(msg);
        }
    all = fitAll(layout, *store);
}

const TPlotSeries &Data::series(int m) const
{
    return store->At(layout.panes[size_t(m % Panes)].traces[size_t(m / Panes)].entry).series;
}

Data &data()
{
    static Data d;
    return d;
}

std::vector<QPointF> everySample(int m)
{
    std::vector<QPointF> points;
    points.reserve(Samples);
    data().series(m).ForEach([&](int64_t t, double v) { points.emplace_back(double(t) / 1e6, v); });
    return points;
}

void decimatedPoints(int m, const TPlotTimeRange &view, std::vector<TPlotColumn> &columns, std::vector<QPointF> &out)
{
    columns.resize(Columns);
    decimate(data().series(m), view.from, view.to, columns);
    out.clear();
    const double w = view.width() / double(columns.size());
    for (size_t c = 0; c < columns.size(); ++c) {
        if (!columns[c].valid)
            continue;
        // All four points share the column's middle, so a column draws as a vertical stroke,
        // entered at its first value and left at its last.
        const double t = (view.from + (double(c) + 0.5) * w) / 1e6;
        for (double v : {columns[c].first, columns[c].min, columns[c].max, columns[c].last})
            out.emplace_back(t, v);
    }
}

} // namespace plotlibrary
