// Figures of the core on the frame path and for log files:
//   frames_per_second  loopback Transmit with what a measurement does per frame
//   bytes_per_message  resident memory per stored message after 10 million Add
//   lines_per_second   writing and reading a log of 1 million messages
// Rates are per CPU second of the benchmark thread (kernel time included), so
// that a busy shared machine does not hide what one core can do; the wall-clock
// time is printed beside them.
// Run by hand: bench_core [--benchmark_filter=...]

#include "can/loopbackdriver.h"
#include "filters/messagefilter.h"
#include "main/busloadestimator.h"
#include "timing/timemanager.h"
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

// Resident set figures of this process from /proc, in bytes.
int64_t procStatusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0)
            return std::stoll(line.substr(n + 1)) * 1024;
    return -1;
}

// Resets the peak resident size (Linux 4.0+); false where that is not allowed.
bool resetPeakResident()
{
    std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f)
        return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

// The frame handlers of a measurement: counters, bus load, message list.
struct FramePath {
    TMessageFilterManager filters;
    TMessageList list;
    TBusloadEstimator busload;
    uint64_t txCount = 0;
    uint64_t rxCount = 0;

    void received(TCanDriver*, const TCanMsg& msg)
    {
        ++rxCount;
        busload.AddMessage(msg);
        list.Add(msg, dirReceived);
    }
    void transmitted(TCanDriver*, const TCanMsg& msg)
    {
        ++txCount;
        busload.AddMessage(msg);
        list.Add(msg, dirTransmitted);
    }
};

// 32 identifiers (16 standard, 16 extended) in both directions: 64 keys. The
// pass filter lists 16 identifiers (12 of them on the bus), the stop filter 16
// (4 of the passed ones and 12 that never appear), so received frames of 8
// identifiers reach the list.
void BM_LoopbackFrames(benchmark::State& state)
{
    FramePath path;
    TMessageFilter* pass = path.filters.Get(path.filters.Add("pass", ftPass));
    TMessageFilter* stop = path.filters.Get(path.filters.Add("stop", ftStop));
    for (uint32_t i = 0; i < 12; ++i)
        pass->AddId(0x100 + i, i % 2 == 1);
    for (uint32_t i = 0; i < 4; ++i) {
        pass->AddId(0x700 + i, false);
        stop->AddId(0x100 + i, i % 2 == 1);
    }
    for (uint32_t i = 0; i < 12; ++i)
        stop->AddId(0x600 + i, false);
    path.list.SetFilterManager(&path.filters);

    TCanMsg frames[32];
    for (uint32_t i = 0; i < 32; ++i) {
        frames[i].id = 0x100 + i / 2;
        frames[i].ext = i % 2 == 1;
        frames[i].dlc = uint8_t(i % 9);
        for (int b = 0; b < 8; ++b)
            frames[i].data[b] = uint8_t(i + b);
    }

    std::unique_ptr<TTimeManager> timeManager;
    if (state.range(0))
        timeManager = std::make_unique<TTimeManager>();
    TLoopBackDriver driver(hwLoopback, 1);
    driver.SetTimeManager(timeManager.get());
    driver.OnMsgTransmitted = TCanMsgEvent::bind<&FramePath::transmitted>(&path);
    driver.OnMsgReceived = TCanMsgEvent::bind<&FramePath::received>(&path);
    driver.Connect();
    path.busload.TimeManager = timeManager.get();
    path.busload.SetRunning(true);

    uint32_t next = 0;
    for (auto _ : state) {
        driver.Transmit(frames[next++ & 31]);
        if ((next & 0xFFFFF) == 0) { // keep the list at a few million entries
            state.PauseTiming();
            path.list.Clear();
            state.ResumeTiming();
        }
    }
    benchmark::DoNotOptimize(path.txCount + path.rxCount + path.busload.BitCount);
    state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(state.range(0) ? "time stamps from a time manager" : "no time manager");
    driver.Disconnect();
}
BENCHMARK(BM_LoopbackFrames)->Arg(1)->Arg(0);

// Resident growth per stored message: 10 million Add over 64 keys.
void BM_MessageListMemory(benchmark::State& state)
{
    constexpr int32_t Count = 10000000;
    double bytesPerMessage = 0;
    for (auto _ : state) {
        const bool peakReset = resetPeakResident();
        const int64_t before = peakReset ? procStatusKb("VmHWM:") : procStatusKb("VmRSS:");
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
            const int64_t peak = procStatusKb("VmHWM:");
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
    for (auto _ : state) {
        if (!WriteLogFile(path, list, list.Count() - 1))
            state.SkipWithError("could not write the log file");
    }
    state.counters["lines_per_second"] =
        benchmark::Counter(double(state.iterations()) * LogMessages, benchmark::Counter::kIsRate);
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
    for (auto _ : state) {
        if (!ReadLogFile(path, list) || list.Count() != LogMessages)
            state.SkipWithError("could not read the log file");
    }
    state.counters["lines_per_second"] =
        benchmark::Counter(double(state.iterations()) * (LogMessages + 8), benchmark::Counter::kIsRate);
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
