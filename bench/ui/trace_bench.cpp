// SPDX-License-Identifier: GPL-3.0-or-later
// The trace window at a full bus: one update tick with thousands of new
// messages in each display mode, Rebuild after a long measurement, a header
// click over 250000 rows, loading a log file of a million lines, and the
// memory a row costs. Runs the real model and view on the offscreen platform:
//
//   QT_QPA_PLATFORM=offscreen build/bin/bench_ui

#include "trace/logfile.h"
#include "trace/messagelist.h"
#include "trace/tracemodel.h"
#include "trace/traceunit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTableView>
#include <QTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Frames of `keys` identifiers in turn, received, 8 bytes each, 200 us apart.
void addFrames(TMessageList &list, int64_t count, int keys)
{
    TCanMsg msg;
    msg.dlc = 8;
    for (int64_t i = 0; i < count; ++i) {
        const int64_t n = list.Count();
        msg.id = uint32_t(0x100 + n % keys);
        msg.timestamp = n * 200;
        msg.data[0] = uint8_t(n);
        list.Add(msg, dirReceived);
    }
}

struct Window {
    TMessageList list;
    TtraceForm form{list};
    Window()
    {
        form.resize(900, 600);
        form.show();
        QApplication::processEvents(); // exposed: repaints really paint
    }
    void paint() { form.vstMessages->viewport()->repaint(); }
};

// Bytes the heap has handed out (small blocks and mapped ones).
int64_t heapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return int64_t(info.uordblks) + int64_t(info.hblkhd);
}

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Wall-clock percentiles, and those of the thread's CPU time, which a machine
// shared with other work disturbs less.
void reportPercentiles(benchmark::State &state, std::vector<double> &ms, std::vector<double> &cpuMs)
{
    if (ms.empty())
        return;
    auto percentile = [](std::vector<double> &v, size_t p) {
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, v.size() * p / 100)];
    };
    state.counters["p50_ms"] = percentile(ms, 50);
    state.counters["p99_ms"] = percentile(ms, 99);
    state.counters["p99_cpu_ms"] = percentile(cpuMs, 99);
}

// Times update ticks with their repaint; before each, prepare() adds the
// tick's messages (not timed).
template <typename Prepare>
void timeTicks(benchmark::State &state, Window &w, Prepare prepare)
{
    std::vector<double> ms;
    std::vector<double> cpuMs;
    QElapsedTimer clock;
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        state.ResumeTiming();
        clock.start();
        const double cpuStart = threadCpuMs();
        w.form.UpdateView();
        w.paint();
        cpuMs.push_back(threadCpuMs() - cpuStart);
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    reportPercentiles(state, ms, cpuMs);
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

// One update tick of a running measurement: range(0) new messages of range(1) keys.
void updateTick(benchmark::State &state, bool scrolling)
{
    Window w;
    w.form.SetScrolling(scrolling);
    w.form.MeasurementStarted();
    w.form.tmrUpdate->stop(); // the benchmark drives the ticks
    addFrames(w.list, state.range(1) * 2, int(state.range(1)));
    w.form.UpdateView();
    timeTicks(state, w, [&] { addFrames(w.list, state.range(0), int(state.range(1))); });
}

void BM_UpdateTickPerIdentifier(benchmark::State &state) { updateTick(state, false); }

// A per-identifier tick that brings range(0) keys never seen before into a
// display of range(1) keys (random 29-bit identifiers), sorted by ID. The
// display starts again from range(1) keys when it has grown by a tenth.
void BM_NewKeysTick(benchmark::State &state)
{
    Window w;
    w.form.MeasurementStarted();
    w.form.tmrUpdate->stop();
    uint64_t seed = 12345;
    auto addRandom = [&](int64_t count) {
        TCanMsg msg;
        msg.dlc = 8;
        msg.ext = true;
        for (int64_t i = 0; i < count; ++i) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            msg.id = uint32_t(seed >> 35); // 29 bits
            msg.timestamp = int64_t(w.list.Count()) * 50;
            w.list.Add(msg, dirReceived);
        }
    };
    auto restart = [&] {
        w.list.Clear();
        w.form.MeasurementStarted();
        w.form.tmrUpdate->stop();
        addRandom(state.range(1));
        w.form.UpdateView();
        w.form.vstMessages->selectRow(10); // a selection to carry along
    };
    restart();
    timeTicks(state, w, [&] {
        if (w.form.RowCount() >= state.range(1) + state.range(1) / 10)
            restart();
        addRandom(state.range(0));
    });
    state.counters["rows"] = w.form.RowCount();
}
void BM_UpdateTickScrolling(benchmark::State &state) { updateTick(state, true); }

// The stopped measurement of range(0) messages and 2000 keys, shared by the stopped benchmarks.
TMessageList &longMeasurement(int64_t count)
{
    static std::unique_ptr<TMessageList> list;
    static int64_t filled = 0;
    if (!list || filled != count) {
        list = std::make_unique<TMessageList>();
        addFrames(*list, count, 2000);
        filled = count;
    }
    return *list;
}

void rebuild(benchmark::State &state, bool scrolling)
{
    TMessageList &list = longMeasurement(state.range(0));
    TtraceForm form(list);
    form.resize(900, 600);
    form.show();
    QApplication::processEvents();
    form.SetScrolling(scrolling);
    for (auto _ : state) {
        form.Rebuild();
        form.vstMessages->viewport()->repaint();
    }
    state.counters["rows"] = form.RowCount();
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_RebuildPerIdentifier(benchmark::State &state) { rebuild(state, false); }
void BM_RebuildScrolling(benchmark::State &state) { rebuild(state, true); }

// A header click in a stopped scrolling display of 250000 rows.
void BM_HeaderClickSort(benchmark::State &state)
{
    TMessageList &list = longMeasurement(state.range(0));
    TtraceForm form(list);
    form.resize(900, 600);
    form.show();
    QApplication::processEvents();
    form.SetScrolling(true);
    form.Rebuild();
    form.vstMessages->selectRow(1000); // a selection to carry along
    QHeaderView *header = form.vstMessages->horizontalHeader();
    int column = 0;
    for (auto _ : state) {
        column = (column + 1) % TTraceModel::ColumnCount;
        Q_EMIT header->sectionClicked(column);
        form.vstMessages->viewport()->repaint();
    }
    state.counters["rows"] = form.RowCount();
}

// Heap bytes one row of a 250000-row display costs beyond the list, in the
// model and the view together.
void BM_RowMemory(benchmark::State &state)
{
    TMessageList &list = longMeasurement(1000000);
    {
        // The font's glyph cache fills with the first painted rows; it is no cost of a row.
        TtraceForm warmUp(list);
        warmUp.show();
        warmUp.SetScrolling(true);
        warmUp.vstMessages->viewport()->repaint();
    }
    for (auto _ : state) {
        TtraceForm form(list);
        form.resize(900, 600);
        form.show();
        QApplication::processEvents();
        form.vstMessages->viewport()->repaint();
        const int64_t before = heapBytes();
        form.SetScrolling(true); // rebuilds the display with 250000 rows
        form.vstMessages->viewport()->repaint();
        const int64_t after = heapBytes();
        state.counters["bytes_per_row"] = double(after - before) / form.RowCount();
    }
}

// Loading a log file of range(0) lines into the trace, as Load Log File does.
void BM_LoadLogFile(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("big.log"));
    {
        TMessageList source;
        addFrames(source, state.range(0), 50);
        if (!WriteLogFile(file, source, source.Count() - 1)) {
            state.SkipWithError("cannot write the log file");
            return;
        }
    }
    TMessageList list;
    TtraceForm form(list);
    form.resize(900, 600);
    form.show();
    QApplication::processEvents();
    for (auto _ : state) {
        if (form.LoadLog(file) != TtraceForm::LogResult::Done) {
            state.SkipWithError("load failed");
            return;
        }
        form.Rebuild();
        form.vstMessages->viewport()->repaint();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

} // namespace

BENCHMARK(BM_UpdateTickPerIdentifier)->Args({2000, 20})->Args({5000, 20})->Args({5000, 2000})
    ->Iterations(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NewKeysTick)->Args({1000, 10000})->Args({1000, 100000})->Iterations(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateTickScrolling)->Args({2000, 20})->Args({5000, 20})->Args({5000, 2000})
    ->Iterations(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildPerIdentifier)->Arg(10000000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildScrolling)->Arg(10000000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeaderClickSort)->Arg(10000000)->Iterations(14)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLogFile)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
