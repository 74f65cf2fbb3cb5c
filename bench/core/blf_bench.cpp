// SPDX-License-Identifier: GPL-3.0-or-later
// Binary log files: classic 8-byte frames per second written through the
// writer at two zlib levels, and read back through the frame reader, with
// the file's bytes per frame. 2 million frames per file. The writer
// compresses on threads of its own: frames_per_process_cpu_second counts the
// CPU time of all of them, the other rates the benchmark thread's and the wall's.

#include "benchrates.h"

#include "trace/blfwriter.h"
#include "trace/logreader.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>

namespace {

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

constexpr int64_t Frames = 2000000;

// Traffic of 64 identifiers with a counter, a slowly changing value and a noisy byte.
TCanMsg frame(int64_t i, uint32_t &noise)
{
    TCanMsg msg;
    msg.id = 0x100 + uint32_t(i & 63);
    msg.dlc = 8;
    noise = noise * 1664525u + 1013904223u;
    msg.data[0] = uint8_t(i >> 6);
    msg.data[1] = uint8_t(i >> 14);
    msg.data[2] = uint8_t(noise >> 24);
    msg.data[3] = uint8_t(i & 63);
    msg.data[6] = 0xFF;
    return msg;
}

bool writeFile(const QString &path, int level)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return false;
    TBlfWriter writer(level);
    bool ok = writer.open(file, 1700000000000000);
    uint32_t noise = 1;
    for (int64_t i = 0; i < Frames && ok; ++i) {
        const TCanMsg msg = frame(i, noise);
        ok = writer.write(msg, int32_t(i & 1), msg.data, 1, uint64_t(i) * 250000);
    }
    return ok && writer.finish();
}

void BM_BlfWrite(benchmark::State &state)
{
    const int level = int(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.blf"));
    RateClock clock;
    const double cpuStart = processCpuSeconds();
    for (auto _ : state)
        benchmark::DoNotOptimize(writeFile(path, level));
    clock.report(state, "frames", double(Frames) * double(state.iterations()));
    state.counters["frames_per_process_cpu_second"] =
        double(Frames) * double(state.iterations()) / (processCpuSeconds() - cpuStart);
    state.counters["file_bytes_per_frame"] = double(QFile(path).size()) / double(Frames);
    state.SetLabel("zlib level " + std::to_string(level));
}
BENCHMARK(BM_BlfWrite)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BlfRead(benchmark::State &state)
{
    const int level = int(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.blf"));
    writeFile(path, level);
    int64_t frames = 0;
    RateClock clock;
    for (auto _ : state) {
        TLogFileReader reader;
        reader.open(path);
        uint64_t sum = 0;
        reader.forEachFrame([&](const TLogFrame &f) {
            sum += f.msg.id + f.msg.data[2];
            return true;
        });
        frames += reader.frames();
        benchmark::DoNotOptimize(sum);
    }
    clock.report(state, "frames", double(frames));
    state.SetLabel("zlib level " + std::to_string(level));
}
BENCHMARK(BM_BlfRead)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
