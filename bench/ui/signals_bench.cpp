// SPDX-License-Identifier: GPL-3.0-or-later
// The windows over a signal database at a full bus: a trace tick with decoded
// messages (the Message column, 500 signal rows open), a Signals window tick
// with 2000 signals changing (also sorted by value), and the Signals feed's
// cost per frame of an identifier no database knows against one it knows.
//
//   QT_QPA_PLATFORM=offscreen build/bin/bench_ui --benchmark_filter='Decoded|Signals'

#include "signals/databasetracedecoder.h"
#include "signals/signaldatabases.h"
#include "signals/signalsunit.h"
#include "signals/signalwatch.h"
#include "signals/signalwatchmodel.h"
#include "trace/messagelist.h"
#include "trace/tracemodel.h"
#include "trace/traceunit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t FirstId = 0x100;

// messages messages of 8 signals, as real databases have them: a third
// Motorola, every fourth message multiplexed (a multiplexor and two sets).
QString writeDatabase(QTemporaryDir &dir, int messages)
{
    QByteArray text = "VERSION \"\"\n\nBU_: ECU\n\n";
    for (int m = 0; m < messages; ++m) {
        text += "BO_ " + QByteArray::number(FirstId + uint32_t(m)) + " Msg" + QByteArray::number(m) + ": 8 ECU\n";
        const bool mux = m % 4 == 3;
        for (int s = 0; s < 8; ++s) {
            const bool motorola = s % 3 == 2;
            const int start = motorola ? s * 8 + 7 : s * 8;
            QByteArray role;
            if (mux && s == 0)
                role = " M";
            else if (mux && s >= 4)
                role = " m" + QByteArray::number(s % 2);
            text += " SG_ S" + QByteArray::number(m) + "_" + QByteArray::number(s) + role + " : " +
                    QByteArray::number(start) + "|8@" + (motorola ? "0" : "1") + "+ (0.5,-10) [-10|117.5] \"u\" ECU\n";
        }
        text += "\n";
    }
    const QString path = dir.filePath(QStringLiteral("bench.dbc"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    return path;
}

// Frames of `keys` identifiers from FirstId in turn, received, 8 bytes that change with every frame.
void addFrames(TMessageList &list, int64_t count, int keys, uint32_t firstId = FirstId)
{
    TCanMsg msg;
    msg.dlc = 8;
    for (int64_t i = 0; i < count; ++i) {
        const int64_t n = list.Count();
        msg.id = uint32_t(firstId + n % keys);
        msg.timestamp = n * 125;
        for (int b = 0; b < 8; ++b)
            msg.data[b] = uint8_t(n * (b + 1));
        msg.data[0] = uint8_t(n / keys % 2); // the multiplexor switches
        list.Add(msg, dirReceived);
    }
}

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void reportPercentiles(benchmark::State &state, std::vector<double> &ms, std::vector<double> &cpuMs)
{
    auto percentile = [](std::vector<double> &v, size_t p) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[std::min(v.size() - 1, v.size() * p / 100)];
    };
    state.counters["p50_ms"] = percentile(ms, 50);
    state.counters["p99_ms"] = percentile(ms, 99);
    state.counters["p99_cpu_ms"] = percentile(cpuMs, 99);
}

struct Databases {
    QTemporaryDir dir;
    TSignalDatabases databases;
    explicit Databases(int messages) { databases.Load({writeDatabase(dir, messages)}, {}); }
};

// One trace tick of range(0) new frames of range(1) decoded keys; per
// identifier with the first rows open until 500 signal rows show.
void decodedTraceTick(benchmark::State &state, bool scrolling)
{
    const int keys = int(state.range(1));
    Databases db(keys);
    TDatabaseTraceDecoder decoder(db.databases);
    TMessageList list;
    TtraceForm form(list);
    form.resize(1000, 800);
    form.show();
    QApplication::processEvents();
    form.SetDecoder(&decoder);
    form.SetScrolling(scrolling);
    form.MeasurementStarted();
    form.tmrUpdate->stop();
    addFrames(list, keys * 2, keys);
    form.UpdateView();
    int open = 0;
    TTraceModel &model = *form.Model();
    for (int row = 0; !scrolling && row < model.RowCount() && open < 500; ++row) {
        form.vstMessages->expand(model.index(row, 0));
        open += model.rowCount(model.index(row, 0));
    }
    std::vector<double> ms, cpuMs;
    QElapsedTimer clock;
    for (auto _ : state) {
        state.PauseTiming();
        addFrames(list, state.range(0), keys);
        state.ResumeTiming();
        clock.start();
        const double cpuStart = threadCpuMs();
        form.UpdateView();
        form.vstMessages->viewport()->repaint();
        cpuMs.push_back(threadCpuMs() - cpuStart);
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    reportPercentiles(state, ms, cpuMs);
    state.counters["signal_rows_open"] = open;
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_DecodedTraceTickPerIdentifier(benchmark::State &state) { decodedTraceTick(state, false); }
void BM_DecodedTraceTickScrolling(benchmark::State &state) { decodedTraceTick(state, true); }

// One Signals window tick: range(0) new frames of 250 messages (2000 signals,
// every one changing), decoded into the grid and painted; range(1) 1: sorted by value.
void BM_SignalsWindowTick(benchmark::State &state)
{
    constexpr int Keys = 250;
    Databases db(Keys);
    TMessageList list;
    TSignalWatchModel model;
    TSignalWatch watch(list, db.databases, model);
    TSignalsForm form(model);
    form.resize(700, 800);
    form.show();
    QApplication::processEvents();
    addFrames(list, Keys * 2, Keys);
    watch.Update();
    if (state.range(1))
        model.sort(TSignalWatchModel::ColValue, Qt::DescendingOrder);
    std::vector<double> ms, cpuMs;
    QElapsedTimer clock;
    for (auto _ : state) {
        state.PauseTiming();
        addFrames(list, state.range(0), Keys);
        state.ResumeTiming();
        clock.start();
        const double cpuStart = threadCpuMs();
        watch.Update();
        form.vstSignals->viewport()->repaint();
        cpuMs.push_back(threadCpuMs() - cpuStart);
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    reportPercentiles(state, ms, cpuMs);
    state.counters["signals"] = model.EntryCount();
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

// The feed alone, per frame: range(0) 1 frames a database knows, 0 frames of unknown identifiers.
void BM_SignalsFeedPerFrame(benchmark::State &state)
{
    constexpr int Keys = 250;
    Databases db(Keys);
    TMessageList list;
    TSignalWatchModel model;
    TSignalWatch watch(list, db.databases, model);
    const uint32_t first = state.range(0) ? FirstId : 0x700;
    addFrames(list, 1000000, Keys, first);
    watch.Update();
    int64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        watch.ClearFromHere();
        list.Clear();
        addFrames(list, 100000, Keys, first);
        watch.Restart();
        state.ResumeTiming();
        watch.Update();
        frames += 100000;
    }
    state.SetItemsProcessed(frames);
}

} // namespace

BENCHMARK(BM_DecodedTraceTickPerIdentifier)->Args({5000, 250})->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodedTraceTickScrolling)->Args({5000, 250})->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SignalsWindowTick)->Args({2500, 0})->Args({2500, 1})->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SignalsFeedPerFrame)->Arg(1)->Arg(0)->Iterations(20)->Unit(benchmark::kMillisecond);
