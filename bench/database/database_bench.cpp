// SPDX-License-Identifier: GPL-3.0-or-later
// Figures of the signal database:
//   bytes_per_*_second     reading a generated DBC text of about 20 MB: like real files (comments,
//                          value descriptions, attributes), or messages and signals only
//   memory_per_file_byte   heap bytes a loaded database holds per byte of its file
//   signals_per_*_second   decoding frames of a database like real ones (8 signals per message,
//                          a third Motorola, every fourth message multiplexed) through the set
// Run by hand: bench_database [--benchmark_filter=...]

#include "../core/benchrates.h"
#include "dbcgenerator.h"

#include "database/databaseset.h"
#include "database/dbcreader.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

// Live heap bytes of the process, for the memory figure.
static std::atomic<long long> g_liveBytes{0};

void* operator new(size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    g_liveBytes += (long long)malloc_usable_size(p);
    return p;
}

void operator delete(void* p) noexcept
{
    if (p) {
        g_liveBytes -= (long long)malloc_usable_size(p);
        std::free(p);
    }
}

void operator delete(void* p, size_t) noexcept
{
    operator delete(p);
}

namespace {

const std::string& bigDbc(bool withExtras)
{
    static const std::string full = generateDbc(20 * 1024 * 1024);
    static const std::string bare = generateDbc(20 * 1024 * 1024, 1, false);
    return withExtras ? full : bare;
}

void BM_ReadDbc(benchmark::State& state)
{
    const std::string& text = bigDbc(state.range(0) == 1);
    double memoryRatio = 0;
    size_t signals = 0;
    RateClock clock;
    for (auto _ : state) {
        const long long before = g_liveBytes;
        TDbReadResult r = readDbcText(text, "generated.dbc");
        memoryRatio = double(g_liveBytes - before) / double(text.size());
        signals = r.database ? r.database->signalCount() : 0;
        if (!r.problems.empty())
            state.SkipWithError(r.problems[0].toString().c_str());
        benchmark::DoNotOptimize(r);
    }
    clock.report(state, "bytes", double(text.size()) * double(state.iterations()));
    state.counters["memory_per_file_byte"] = memoryRatio;
    state.counters["file_bytes"] = double(text.size());
    state.counters["signals"] = double(signals);
}
BENCHMARK(BM_ReadDbc)->ArgName("realistic")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DecodeFrames(benchmark::State& state)
{
    TDbReadResult r = readDbcText(generateDbc(200 * 1024), "realistic.dbc");
    TDatabaseSet set;
    set.add(r.database);
    struct Frame {
        uint32_t id;
        bool extended;
        uint8_t data[8];
    };
    std::vector<Frame> frames(4096);
    std::mt19937 random(3);
    const auto& messages = r.database->messages;
    for (Frame& f : frames) {
        const TDbMessage& m = messages[random() % messages.size()];
        f.id = m.id;
        f.extended = m.extended;
        for (uint8_t& b : f.data)
            b = uint8_t(random());
        f.data[0] &= 1;   // multiplexors select a defined page
    }
    std::vector<TDecodedSignal> out(set.maxSignalCount());
    size_t decoded = 0;
    RateClock clock;
    for (auto _ : state) {
        for (const Frame& f : frames) {
            size_t present = 0;
            set.decode(f.id, f.extended, f.data, 8, out, &present);
            decoded += present;
        }
        benchmark::DoNotOptimize(out.data());
    }
    clock.report(state, "signals", double(decoded));
    state.counters["signals_per_frame"] = double(decoded) / double(frames.size() * state.iterations());
}
BENCHMARK(BM_DecodeFrames);

} // namespace

BENCHMARK_MAIN();
