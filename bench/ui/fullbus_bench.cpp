// SPDX-License-Identifier: GPL-3.0-or-later
// The main window at a full loopback bus: range(0) generator messages with
// period 0 go out at every tick (each frame is received back at once and both
// directions are stored), beside one message with a period of 10 ms, for
// five seconds on the event loop with every window shown.
//   tx_per_s        transmitted frames per second
//   period_p99_ms   99th percentile of the 10 ms message's periods
//   late_periods    periods of that message longer than 11 ms
// Meaningful on an otherwise idle machine only.
//
//   QT_QPA_PLATFORM=offscreen build/bin/bench_ui --benchmark_filter=FullBus

#include "generator/generator.h"
#include "main/mainunit.h"
#include "main/measurement.h"
#include "trace/messagelist.h"

#include <QApplication>
#include <QAction>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

void BM_GuiFullBus(benchmark::State &state)
{
    constexpr int RunMs = 5000;
    constexpr uint32_t WatchedId = 0x7;
    QTemporaryDir dir;
    TMainForm form(UserSettingsFile(dir.filePath(QStringLiteral("settings"))));
    form.show();
    QApplication::processEvents();
    for (int i = 0; i < state.range(0); ++i) {
        TTreeData load;
        load.msg.id = uint32_t(0x100 + i % 0x600);
        load.msg.dlc = 8;
        load.period = 0;
        load.running = true;
        form.Generator().List().Append(load);
    }
    TTreeData watched;
    watched.msg.id = WatchedId;
    watched.msg.dlc = 2;
    watched.period = 10;
    watched.running = true;
    form.Generator().List().Append(watched);

    double txPerSecond = 0, p99Ms = 0;
    int late = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        form.actMeasureStart->trigger();
        QEventLoop loop;
        QTimer::singleShot(RunMs, &loop, &QEventLoop::quit);
        loop.exec();
        const uint32_t tx = form.Measurement().TxCount();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        form.actMeasureStop->trigger();
        txPerSecond = double(tx) / seconds;

        std::vector<double> periods;
        int64_t previous = -1;
        const TMessageList &list = form.MessageList();
        for (int32_t i = 0; i < list.Count(); ++i) {
            const TMsgListEntry *entry = list.Get(i);
            if (entry->direction != dirTransmitted || entry->msg.id != WatchedId)
                continue;
            if (previous >= 0)
                periods.push_back(double(entry->msg.timestamp - previous) / 1000.0);
            previous = entry->msg.timestamp;
        }
        if (periods.empty()) {
            state.SkipWithError("the 10 ms message was not sent");
            return;
        }
        late = int(std::count_if(periods.begin(), periods.end(), [](double p) { return p > 11.0; }));
        std::sort(periods.begin(), periods.end());
        p99Ms = periods[std::min(periods.size() - 1, size_t(double(periods.size()) * 0.99))];
    }
    state.counters["tx_per_s"] = txPerSecond;
    state.counters["period_p99_ms"] = p99Ms;
    state.counters["late_periods"] = late;
}

} // namespace

BENCHMARK(BM_GuiFullBus)->Arg(1500)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
