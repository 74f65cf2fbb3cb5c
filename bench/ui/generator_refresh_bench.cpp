// SPDX-License-Identifier: GPL-3.0-or-later
// The generator window during a busy loopback measurement: 5,000 messages in
// the list, 1,000 of them cyclic at 10 ms, the window shown (offscreen).
//   refresh_mean_ms / refresh_max_ms  main-thread time of one count refresh:
//                                     the model's notice and the list's repaint
//   period_mean_ms / period_p99_ms    time between two transmissions of one
//                                     cyclic message, from the frames' time stamps
//   tx_per_s                          frames the generator sent per second
// Meaningful on an idle machine only. The program's main (trace_bench.cpp) runs
// every benchmark of bench_ui on the offscreen platform.

#include "config/explorersettings.h"
#include "generator/generatorunit.h"
#include "main/measurement.h"
#include "main/measurementpartsstore.h"
#include "main/measurementview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int Messages = 5000;
constexpr int Cyclic = 1000;
constexpr uint32_t PeriodMs = 10;
constexpr uint32_t WatchedId = 0x100; // the first cyclic message

void BM_GeneratorRefreshDuringMeasurement(benchmark::State &state)
{
    const int runMs = int(state.range(0));
    TSilentMeasurementView view;
    TMeasurementPartsStore store;
    ExplorerSettings explorer; // loopback
    TMeasurement measurement(view, store.parts(explorer));
    for (int i = 0; i < Messages; ++i) {
        TTreeData e;
        e.msg.id = WatchedId + uint32_t(i);
        e.period = i < Cyclic ? PeriodMs : 100;
        e.running = i < Cyclic;
        e.comment = QStringLiteral("message %1").arg(i);
        store.generator.List().Append(e);
    }
    TgeneratorForm form(store.generator);
    form.resize(900, 400);
    form.show();

    std::vector<double> refreshMs;
    double meanMs = 0, p99Ms = 0, txPerSecond = 0;
    for (auto _ : state) {
        refreshMs.clear();
        if (!measurement.Start()) {
            state.SkipWithError("the measurement did not start");
            return;
        }
        // The window's own refresh, timed here: the same call on the same 100 ms beat.
        form.TmrRefresh->stop();
        QTimer beat;
        beat.setInterval(TgeneratorForm::RefreshIntervalMs);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            QElapsedTimer clock;
            clock.start();
            form.TmrRefreshTimer();
            form.vstGenerator->viewport()->repaint();
            refreshMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        });
        beat.start();
        QEventLoop loop;
        QTimer::singleShot(runMs, &loop, &QEventLoop::quit);
        loop.exec();
        beat.stop();
        const uint32_t sent = measurement.TxCount();
        measurement.Stop();
        txPerSecond = double(sent) / (runMs / 1000.0);

        std::vector<double> periods;
        int64_t previous = -1;
        for (int32_t i = 0; i < store.messageList.Count(); ++i) {
            const TMsgListEntry *entry = store.messageList.Get(i);
            if (entry->direction != dirTransmitted || entry->msg.id != WatchedId)
                continue;
            if (previous >= 0)
                periods.push_back(double(entry->msg.timestamp - previous) / 1000.0);
            previous = entry->msg.timestamp;
        }
        if (periods.empty() || refreshMs.empty()) {
            state.SkipWithError("nothing was transmitted or refreshed");
            return;
        }
        double sum = 0;
        for (double p : periods)
            sum += p;
        meanMs = sum / double(periods.size());
        std::sort(periods.begin(), periods.end());
        p99Ms = periods[std::min(periods.size() - 1, size_t(double(periods.size()) * 0.99))];
    }
    double refreshSum = 0;
    for (double r : refreshMs)
        refreshSum += r;
    state.counters["refresh_mean_ms"] = refreshSum / double(refreshMs.size());
    state.counters["refresh_max_ms"] = *std::max_element(refreshMs.begin(), refreshMs.end());
    state.counters["period_mean_ms"] = meanMs;
    state.counters["period_p99_ms"] = p99Ms;
    state.counters["tx_per_s"] = txPerSecond;
}
BENCHMARK(BM_GeneratorRefreshDuringMeasurement)->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
