// SPDX-License-Identifier: GPL-3.0-or-later
// Timer accuracy of the generator: a full loopback measurement (measurement
// control, time manager, generator, message list) transmits one message with a
// period of 10 ms for 10 seconds on the event loop.
//   period_mean_ms  mean time between two transmissions, from the frames' time stamps
//   period_p99_ms   99th percentile of those periods
//   cpu_percent     CPU time of the whole process (both threads, user and
//                   kernel) per second of the measurement, in percent of one core
// BM_IdleMeasurement runs the same measurement for 5 seconds with the message
// switched off: nothing is sent or received, and cpu_percent is what an idle
// running measurement costs.
// Meaningful on an idle machine only.

#include "config/explorersettings.h"
#include "main/measurement.h"
#include "main/measurementpartsstore.h"
#include "main/measurementview.h"
#include "processcpu.h"

#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {



void BM_GeneratorPeriod10ms(benchmark::State &state)
{
    constexpr int RunMs = 10000;
    constexpr uint32_t PeriodMs = 10;

    TSilentMeasurementView view;
    TMeasurementPartsStore store;
    ExplorerSettings explorer; // loopback, channel 1, 500 kbit/s, no scripts
    TMeasurement measurement(view, store.parts(explorer));

    TTreeData cyclic;
    cyclic.msg.id = 0x100;
    cyclic.period = PeriodMs;
    cyclic.running = true;
    store.generator.List().Append(cyclic);

    double meanMs = 0, p99Ms = 0, cpuPercent = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QTimer::singleShot(RunMs, &loop, &QEventLoop::quit);
        const double cpuBefore = processCpuSecondsUsed();
        const auto wallBefore = std::chrono::steady_clock::now();
        if (!measurement.Start()) {
            state.SkipWithError("the measurement did not start");
            return;
        }
        loop.exec();
        const double cpu = processCpuSecondsUsed() - cpuBefore;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        measurement.Stop();

        std::vector<double> periods;
        int64_t previous = -1;
        for (int32_t i = 0; i < store.messageList.Count(); ++i) {
            const TMsgListEntry *entry = store.messageList.Get(i);
            if (entry->direction != dirTransmitted)
                continue;
            if (previous >= 0)
                periods.push_back(double(entry->msg.timestamp - previous) / 1000.0);
            previous = entry->msg.timestamp;
        }
        if (periods.empty()) {
            state.SkipWithError("nothing was transmitted");
            return;
        }
        double sum = 0;
        for (double p : periods)
            sum += p;
        meanMs = sum / double(periods.size());
        std::sort(periods.begin(), periods.end());
        p99Ms = periods[std::min(periods.size() - 1, size_t(double(periods.size()) * 0.99))];
        cpuPercent = cpu / wall * 100.0;
    }
    state.counters["period_mean_ms"] = meanMs;
    state.counters["period_p99_ms"] = p99Ms;
    state.counters["cpu_percent"] = cpuPercent;
}
BENCHMARK(BM_GeneratorPeriod10ms)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

void BM_IdleMeasurement(benchmark::State &state)
{
    constexpr int RunMs = 5000;
    TSilentMeasurementView view;
    TMeasurementPartsStore store;
    ExplorerSettings explorer;
    TMeasurement measurement(view, store.parts(explorer));
    TTreeData switchedOff;
    switchedOff.msg.id = 0x100;
    switchedOff.period = 10;
    switchedOff.running = false;
    store.generator.List().Append(switchedOff);

    double cpuPercent = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QTimer::singleShot(RunMs, &loop, &QEventLoop::quit);
        if (!measurement.Start()) {
            state.SkipWithError("the measurement did not start");
            return;
        }
        const double cpuBefore = processCpuSecondsUsed();
        const auto wallBefore = std::chrono::steady_clock::now();
        loop.exec();
        const double cpu = processCpuSecondsUsed() - cpuBefore;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        measurement.Stop();
        cpuPercent = cpu / wall * 100.0;
    }
    state.counters["cpu_percent"] = cpuPercent;
}
BENCHMARK(BM_IdleMeasurement)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
