// SPDX-License-Identifier: GPL-3.0-or-later
// Figures of the core on the frame path and for log files:
//   frames_per_*_second  loopback Transmit in a running measurement: the
//                        measurement's own frame handlers (counters, bus load,
//                        filters and message list, scripts) for both directions
//   bytes_per_message    resident memory per stored message after 10 million Add
//   lines_per_*_second   writing and reading a log of 1 million messages
// Every rate comes per CPU second and per wall-clock second (benchrates.h).
// Run by hand: bench_core [--benchmark_filter=...]

#include "benchrates.h"
#include "processmemory.h"

#include "can/candriver.h"
#include "config/explorersettings.h"
#include "filters/messagefilter.h"
#include "main/measurement.h"
#include "main/measurementpartsstore.h"
#include "main/measurementview.h"
#include "trace/logfile.h"
#include "trace/messagelist.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace {

// 32 identifiers (16 standard, 16 extended) in both directions: 64 keys. The
// pass filter lists 16 identifiers (12 of them on the bus), the stop filter 16
// (4 of the passed ones and 12 that never appear), so received frames of 8
// identifiers reach the list.
void BM_LoopbackFrames(benchmark::State& state)
{
    TMeasurementPartsStore store;
    TMessageFilter* pass = store.filters.Get(store.filters.Add("pass", ftPass));
    TMessageFilter* stop = store.filters.Get(store.filters.Add("stop", ftStop));
    for (uint32_t i = 0; i < 12; ++i)
        pass->AddId(0x100 + i, i % 2 == 1);
    for (uint32_t i = 0; i < 4; ++i) {
        pass->AddId(0x700 + i, false);
        stop->AddId(0x100 + i, i % 2 == 1);
    }
    for (uint32_t i = 0; i < 12; ++i)
        stop->AddId(0x600 + i, false);

    TCanMsg frames[32];
    for (uint32_t i = 0; i < 32; ++i) {
        frames[i].id = 0x100 + i / 2;
        frames[i].ext = i % 2 == 1;
        frames[i].dlc = uint8_t(i % 9);
        for (int b = 0; b < 8; ++b)
            frames[i].data[b] = uint8_t(i + b);
    }

    ExplorerSettings explorer;
    explorer.CanName = QStringLiteral("Loopback CAN");
    explorer.CanHardware = hwLoopback;
    explorer.CanChannel = 1;
    explorer.CanBaudrate = 2;
    TSilentMeasurementView view;
    TMeasurement measurement(view, store.parts(explorer));
    if (!measurement.Start()) {
        state.SkipWithError("the measurement does not start");
        return;
    }
    TCanDriver& driver = *measurement.Driver();
    if (!state.range(0))
        driver.SetTimeManager(nullptr);

    uint32_t next = 0;
    RateClock clock;
    for (auto _ : state) {
        driver.Transmit(frames[next++ & 31]);
        if ((next & 0xFFFFF) == 0) { // keep the list at a few million entries
            clock.pause(state);
            store.messageList.Clear();
            clock.resume(state);
        }
    }
    clock.report(state, "frames", double(state.iterations()));
    if (measurement.TxCount() != state.iterations() || measurement.RxCount() != state.iterations())
        state.SkipWithError("frames were lost on the way");
    state.SetLabel(state.range(0) ? "time stamps from a time manager" : "no time manager");
    measurement.Stop();
}
BENCHMARK(BM_LoopbackFrames)->Arg(1)->Arg(0);

// Resident growth per stored message: 10 million Add over 64 keys.
void BM_MessageListMemory(benchmark::State& state)
{
    constexpr int32_t Count = 10000000;
    double bytesPerMessage = 0;
    for (auto _ : state) {
        const bool peakReset = resetPeakResident();
        const int64_t before = peakReset ? procStatusBytes("VmHWM:") : procStatusBytes("VmRSS:");
        {
            TMessageList list;
            TCanMsg msg;
            msg.dlc = 8;
            for (int32_t i = 0; i < Count; ++i) {
                msg.id = uint32_t(i & 31);
                msg.ext = (i & 32) != 0;
                msg.timestamp = int64_t(i) * 10;
                list.Add(msg, i & 1);
            }
            benchmark::DoNotOptimize(list.Count());
            const int64_t peak = procStatusBytes("VmHWM:");
            bytesPerMessage = double(peak - before) / Count;
        }
    }
    state.counters["bytes_per_message"] = bytesPerMessage;
    state.counters["entry_size"] = double(sizeof(TMsgListEntry));
}
BENCHMARK(BM_MessageListMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

constexpr int32_t LogMessages = 1000000;

void fillForLog(TMessageList& list)
{
    TCanMsg msg;
    for (int32_t i = 0; i < LogMessages; ++i) {
        msg.id = i % 3 == 0 ? 0x18FEF100u + uint32_t(i % 17) : uint32_t(i % 0x7FF);
        msg.ext = i % 3 == 0;
        msg.dlc = uint8_t(i % 9);
        for (int b = 0; b < 8; ++b)
            msg.data[b] = uint8_t(i * 7 + b);
        msg.timestamp = int64_t(i) * 137 + 500;
        list.Add(msg, i & 1);
    }
}

void BM_WriteLogFile(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("bench.log");
    TMessageList list;
    fillForLog(list);
    RateClock clock;
    for (auto _ : state) {
        if (!WriteLogFile(path, list, list.Count() - 1))
            state.SkipWithError("could not write the log file");
    }
    clock.report(state, "lines", double(state.iterations()) * LogMessages);
}
BENCHMARK(BM_WriteLogFile)->Unit(benchmark::kMillisecond);

void BM_ReadLogFile(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("bench.log");
    {
        TMessageList list;
        fillForLog(list);
        WriteLogFile(path, list, list.Count() - 1);
    }
    TMessageList list;
    RateClock clock;
    for (auto _ : state) {
        if (!ReadLogFile(path, list) || list.Count() != LogMessages)
            state.SkipWithError("could not read the log file");
    }
    clock.report(state, "lines", double(state.iterations()) * (LogMessages + 8));
}
BENCHMARK(BM_ReadLogFile)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv); // the time manager's hand-over needs one
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
