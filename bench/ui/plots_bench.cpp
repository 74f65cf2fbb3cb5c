// SPDX-License-Identifier: GPL-3.0-or-later
// The plots at the sizes users log: 20 signals at 1 kHz for 10 minutes (12
// million samples) drawn whole, then zoomed and panned step by step; a live
// window with 20 signals at a full bus (feed and draw of one 40 ms frame); a
// signal added after the fact to a trace of 10 million frames.
//
//   QT_QPA_PLATFORM=offscreen build/bin/bench_ui --benchmark_filter=Plot
//
// Time (wall clock: the decimation runs on a few threads) is per drawing, per
// step or per fill; counters: bytes per stored sample, frames per second.

#include "database/dbcreader.h"
#include "plots/plotrenderer.h"
#include "plots/plotsamplestore.h"
#include "plots/plotworkers.h"
#include "trace/messagelist.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

constexpr int Signals = 20;
constexpr int Panes = 5;

// 20 messages 0x100.. of one 16-bit signal each.
std::shared_ptr<const TSignalDatabase> database()
{
    std::string text = "VERSION \"\"\nBU_: ECU\n";
    for (int m = 0; m < Signals; ++m)
        text += "BO_ " + std::to_string(0x100 + m) + " Msg" + std::to_string(m) + ": 8 ECU\n SG_ Value : 0|16@1+ (0.1,0) [0|6553.5] \"u\" ECU\n";
    return readDbcText(text, "bench.dbc").database;
}

TCanMsg frame(int m, int64_t timeUs, int sample)
{
    TCanMsg msg;
    msg.id = uint32_t(0x100 + m);
    msg.dlc = 8;
    msg.timestamp = timeUs;
    // A slow wave with noise and a spike now and then: every column has a range.
    const int raw = int(30000 + 20000 * std::sin(sample * 0.001 + m) + int(int64_t(sample) * 7919 % 1000)) + (sample % 50000 == 0 ? 5000 : 0);
    msg.data[0] = uint8_t(raw);
    msg.data[1] = uint8_t(raw >> 8);
    return msg;
}

struct Fixture {
    TDatabaseSet set;
    std::unique_ptr<TPlotSampleStore> store;
    TPlotLayout layout;
    explicit Fixture(int samplesPerSignal, int64_t stepUs)
    {
        set.add(database());
        store = std::make_unique<TPlotSampleStore>(set);
        layout.panes.resize(Panes);
        for (int m = 0; m < Signals; ++m) {
            TPlotTrace trace{{"Msg" + std::to_string(m), "Value"}, TPlotLayout::defaultColor(size_t(m))};
            trace.entry = store->Add(trace.key);
            layout.panes[size_t(m % Panes)].traces.push_back(trace);
        }
        for (int i = 0; i < samplesPerSignal; ++i)
            for (int m = 0; m < Signals; ++m)
                store->Feed(frame(m, int64_t(i) * stepUs + m, i));
    }
};

Fixture &tenMinutes()
{
    static Fixture fixture(600000, 1000);
    return fixture;
}

void draw(TPlotRenderer &renderer, QImage &image, const Fixture &f, const TPlotTimeRange &range)
{
    QPainter painter(&image);
    TPlotRenderOptions options;
    options.time = range;
    renderer.Render(painter, image.rect(), f.layout, *f.store, options);
}

// Everything in view. With same_view 0 every drawing reads the samples anew
// (the view moves by a microsecond each time); with 1 the same view is drawn
// again (a cursor moved, the legend changed) and the columns are kept.
void BM_PlotFullRedraw12M(benchmark::State &state)
{
    Fixture &f = tenMinutes();
    QImage image(1600, 900, QImage::Format_RGB32);
    TPlotRenderer renderer;
    const TPlotTimeRange all = fitAll(f.layout, *f.store);
    const bool sameView = state.range(0) != 0;
    int step = 0;
    for (auto _ : state)
        draw(renderer, image, f, {all.from, all.to + (sameView ? 0.0 : double(++step % 2))});
    state.counters["samples"] = double(f.store->SampleCount());
    state.counters["bytes_per_sample"] = double(f.store->MemoryBytes()) / double(f.store->SampleCount());
}
BENCHMARK(BM_PlotFullRedraw12M)->Arg(0)->Arg(1)->ArgNames({"same_view"})->Unit(benchmark::kMillisecond)->UseRealTime();

// The decimation alone of that drawing: every signal to the 1510 columns of a pane.
void BM_PlotDecimate12M(benchmark::State &state)
{
    Fixture &f = tenMinutes();
    const TPlotTimeRange all = fitAll(f.layout, *f.store);
    std::vector<TPlotColumn> columns(1510);
    for (auto _ : state)
        for (int m = 0; m < Signals; ++m) {
            decimate(f.store->At(m).series, all.from, all.to, columns);
            benchmark::DoNotOptimize(columns.data());
        }
}
BENCHMARK(BM_PlotDecimate12M)->Unit(benchmark::kMillisecond);

// The same on the workers, as a drawing does it.
void BM_PlotDecimateParallel12M(benchmark::State &state)
{
    Fixture &f = tenMinutes();
    const TPlotTimeRange all = fitAll(f.layout, *f.store);
    std::vector<std::vector<TPlotColumn>> columns(Signals, std::vector<TPlotColumn>(1510));
    for (auto _ : state)
        TPlotWorkers::Shared().Run(Signals, [&](size_t m) { decimate(f.store->At(int(m)).series, all.from, all.to, columns[m]); });
    state.counters["threads"] = double(TPlotWorkers::Shared().Threads() + 1);
}
BENCHMARK(BM_PlotDecimateParallel12M)->Unit(benchmark::kMillisecond)->UseRealTime();

// One wheel step in (or a pan of a tenth) and its drawing, over the whole zoom range.
void BM_PlotZoomPanStep12M(benchmark::State &state)
{
    Fixture &f = tenMinutes();
    QImage image(1600, 900, QImage::Format_RGB32);
    TPlotRenderer renderer;
    const TPlotTimeRange all = fitAll(f.layout, *f.store);
    TPlotTimeRange range = all;
    int step = 0;
    for (auto _ : state) {
        if (state.range(0) == 0) {
            const double center = all.from + all.width() * 0.37;
            const double width = range.width() * 0.8 < 1000.0 ? all.width() : range.width() * 0.8;
            range = {center - width * 0.37, center + width * 0.63};
        } else {
            const double shift = range.width() * 0.1 * ((step++ / 40) % 2 ? -1 : 1);
            range = {range.from + shift, range.to + shift};
        }
        draw(renderer, image, f, range);
    }
}
BENCHMARK(BM_PlotZoomPanStep12M)->Arg(0)->Arg(1)->ArgNames({"pan"})->Unit(benchmark::kMillisecond)->UseRealTime();

// A live frame: the frames of 40 ms at a full 1 Mbit/s bus (about 8000 frames a
// second, 320 a frame) fed through the list into the store, then 10 s drawn.
void BM_PlotLiveFrame(benchmark::State &state)
{
    Fixture f(0, 1000);
    TMessageList list;
    QImage image(1600, 900, QImage::Format_RGB32);
    TPlotRenderer renderer;
    int64_t now = 0;
    int sample = 0;
    // Ten seconds of history first.
    auto addFrames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            now += 125;
            list.Add(frame(sample % Signals, now, sample), 1);
            ++sample;
        }
    };
    addFrames(80000);
    f.store->Update(list);
    for (auto _ : state) {
        addFrames(320);
        f.store->Update(list);
        draw(renderer, image, f, {double(now) - 10e6, double(now)});
    }
    state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlotLiveFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// One signal added after a stop to a trace of 10 million frames of 20 identifiers.
void BM_PlotAddSignalAfterTheFact10M(benchmark::State &state)
{
    static TMessageList list;
    if (list.Count() == 0)
        for (int i = 0; i < 10000000; ++i)
            list.Add(frame(i % Signals, int64_t(i) * 50, i), 1);
    Fixture f(0, 1000);
    f.store->Update(list);
    const TPlotSignalKey key{"Msg3", "Value"};
    for (auto _ : state) {
        const int entry = f.store->Find(key);
        f.store->Fill(entry, list);
        benchmark::DoNotOptimize(f.store->At(entry).series.Count());
    }
    state.counters["frames"] = double(list.Count());
}
BENCHMARK(BM_PlotAddSignalAfterTheFact10M)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
