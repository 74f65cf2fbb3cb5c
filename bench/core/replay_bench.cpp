// SPDX-License-Identifier: GPL-3.0-or-later
// Log replay timing: a full loopback measurement replays a log of one frame
// every millisecond (BM_Replay1kHz), and a log of 10 kHz bursts (20 frames
// 100 us apart, one burst every 10 ms) at speed 2 (BM_Replay10kHzBurstsSpeed2).
//   late_mean_ms, late_p99_ms, late_max_ms
//                 how late the frames went out against their scheduled times,
//                 from the trace's time stamps (as the stop's summary line says)
//   early         frames that went out before their time (must be 0)
//   cpu_percent   CPU time of the whole process (replay thread, time base,
//                 main thread storing every frame twice) per second, in
//                 percent of one core
// Each runs for 60 s of log; TRELVANO_REPLAY_BENCH_SECONDS=5 makes it short.
// Meaningful on an idle machine only.

#include "config/explorersettings.h"
#include "main/measurement.h"
#include "main/measurementpartsstore.h"
#include "main/measurementview.h"
#include "processcpu.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <functional>

namespace {


int benchSeconds()
{
    const char *text = std::getenv("TRELVANO_REPLAY_BENCH_SECONDS");
    const int seconds = text ? std::atoi(text) : 0;
    return seconds > 0 ? seconds : 60;
}

// A candump log with a frame at each of these times (microseconds).
template <typename TimeOf>
bool writeLog(const QString &path, int frames, TimeOf timeOfFrame)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray text;
    for (int i = 0; i < frames; ++i) {
        const int64_t us = timeOfFrame(i);
        text += "(" + QByteArray::number(us / 1000000) + "." + QByteArray::number(us % 1000000).rightJustified(6, '0') +
                ") can0 " + QByteArray::number(0x100 + i % 64, 16) + "#" +
                QByteArray::number(i & 0xFFFF, 16).rightJustified(4, '0') + "\n";
        if (text.size() > (1 << 20)) {
            file.write(text);
            text.clear();
        }
    }
    return file.write(text) == text.size();
}

void replay(benchmark::State &state, int frames, double speed, int64_t logSpanUs,
            const std::function<int64_t(int)> &timeOfFrame)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("replay.log"));
    if (!writeLog(path, frames, timeOfFrame)) {
        state.SkipWithError("the log could not be written");
        return;
    }
    TSilentMeasurementView view;
    TMeasurementPartsStore store;
    ExplorerSettings explorer; // loopback, channel 1, 500 kbit/s, no scripts
    TReplayEntry entry;
    entry.file = path;
    entry.speed = speed;
    explorer.Replays = {entry};
    TMeasurement measurement(view, store.parts(explorer));

    for (auto _ : state) {
        const double cpuBefore = processCpuSecondsUsed();
        const auto wallBefore = std::chrono::steady_clock::now();
        if (!measurement.Start() || measurement.Replays().Count() != 1) {
            state.SkipWithError("the replay did not start");
            return;
        }
        const TReplayPlayer &player = measurement.Replays().Player(0);
        // The event loop sleeps between the replay's frames; a slow tick looks for the end.
        const QDeadlineTimer deadline(int64_t(double(logSpanUs) / speed / 1000.0) + 10000);
        QEventLoop loop;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            if (player.finished() || deadline.hasExpired())
                loop.quit();
        });
        tick.start(100);
        loop.exec();
        const double cpu = processCpuSecondsUsed() - cpuBefore;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        const TLatenessStats &late = player.lateness();
        state.counters["frames"] = double(player.counts().sent);
        state.counters["late_mean_ms"] = late.meanUs() / 1000.0;
        state.counters["late_p99_ms"] = double(late.percentileUs(0.99)) / 1000.0;
        state.counters["late_max_ms"] = double(late.maxUs()) / 1000.0;
        state.counters["early"] = double(late.early());
        state.counters["cpu_percent"] = cpu / wall * 100.0;
        measurement.Stop();
    }
}

void BM_Replay1kHz(benchmark::State &state)
{
    const int frames = benchSeconds() * 1000;
    replay(state, frames, 1.0, int64_t(frames) * 1000, [](int i) { return int64_t(i) * 1000; });
}
BENCHMARK(BM_Replay1kHz)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Replay10kHzBurstsSpeed2(benchmark::State &state)
{
    constexpr int BurstFrames = 20;
    constexpr int64_t BurstPeriodUs = 10000;
    const int frames = benchSeconds() * 1000000 / int(BurstPeriodUs) * BurstFrames;
    replay(state, frames, 2.0, int64_t(frames / BurstFrames) * BurstPeriodUs,
           [](int i) { return int64_t(i / BurstFrames) * BurstPeriodUs + int64_t(i % BurstFrames) * 100; });
}
BENCHMARK(BM_Replay10kHzBurstsSpeed2)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
