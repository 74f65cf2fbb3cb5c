// SPDX-License-Identifier: GPL-3.0-or-later
// trelvano-log as a user runs it, as a separate process: decode and convert of
// generated candump logs of 100,000 and 1,000,000 frames with a database like
// real ones (64 messages of 8 signals, a third Motorola, some multiplexed).
// Reported per item: frames per second of the wall clock and of the
// program's CPU time, and the program's largest resident memory (max_rss_MiB),
// which stays the same whatever the log's length.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

constexpr int Messages = 64;

const std::filesystem::path &workFolder()
{
    static const std::filesystem::path folder = [] {
        std::filesystem::path p = std::filesystem::temp_directory_path() / "trelvano-log-bench";
        std::filesystem::create_directories(p);
        return p;
    }();
    return folder;
}

// Eight signals per message: Intel and Motorola (every third), signed and
// unsigned, scaled; every fourth message multiplexed (a selector and two
// signals per selector value), half of them with value descriptions.
std::string generatedDatabase()
{
    std::string text = "VERSION \"\"\n\nNS_ :\n\nBS_:\n\nBU_: ECU\n\n";
    std::string values;
    for (int m = 0; m < Messages; ++m) {
        const uint32_t id = 0x100 + uint32_t(m);
        text += "BO_ " + std::to_string(id) + " Message" + std::to_string(m) + ": 8 ECU\n";
        const bool multiplexed = m % 4 == 0;
        for (int s = 0; s < 8; ++s) {
            const bool motorola = (m * 8 + s) % 3 == 0;
            const int start = motorola ? s * 8 + 7 : s * 8;  // byte s, whole byte
            std::string mux;
            if (multiplexed && s == 0)
                mux = " M";
            else if (multiplexed && s >= 6)
                mux = " m" + std::to_string(s - 6);
            text += " SG_ Signal" + std::to_string(s) + mux + " : " + std::to_string(start) + "|8@" +
                    (motorola ? "0" : "1") + (s % 2 ? "-" : "+") + " (0.5,-10) [0|0] \"unit\" ECU\n";
            if (s == 1 && m % 2 == 0)
                values += "VAL_ " + std::to_string(id) + " Signal1 0 \"Off\" 1 \"On\" 2 \"Error\" ;\n";
        }
        text += "\n";
    }
    return text + values;
}

void writeFile(const std::filesystem::path &path, const std::string &text)
{
    std::FILE *file = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

// A candump log of frames of the database's messages, 8 bytes each, 100 us apart.
const std::filesystem::path &generatedLog(int64_t frames)
{
    static std::filesystem::path paths[2];
    std::filesystem::path &path = paths[frames > 100000 ? 1 : 0];
    if (!path.empty())
        return path;
    path = workFolder() / ("frames" + std::to_string(frames) + ".log");
    std::FILE *file = std::fopen(path.c_str(), "wb");
    std::mt19937 random(1);
    char line[96];
    for (int64_t i = 0; i < frames; ++i) {
        const int64_t t = 1700000000000000 + i * 100;
        int n = std::snprintf(line, sizeof line, "(%lld.%06lld) can0 %03X#", static_cast<long long>(t / 1000000),
                              static_cast<long long>(t % 1000000), 0x100u + unsigned(random() % Messages));
        for (int b = 0; b < 8; ++b)
            n += std::snprintf(line + n, sizeof line - size_t(n), "%02X", unsigned(b == 0 ? random() % 2 : random() % 256));
        line[n++] = '\n';
        std::fwrite(line, 1, size_t(n), file);
    }
    std::fclose(file);
    return path;
}

struct RunFigures {
    double wallSeconds = 0;
    double cpuSeconds = 0;
    double maxRssMiB = 0;
    int status = -1;
};

RunFigures runTool(const std::vector<std::string> &args)
{
    std::vector<char *> argv;
    std::string program = TRELVANO_LOG_PATH;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string &a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    RunFigures figures;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return figures;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    figures.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    figures.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    figures.maxRssMiB = double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
    figures.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return figures;
}

void report(benchmark::State &state, const std::vector<RunFigures> &runs, int64_t frames)
{
    double wall = 0, cpu = 0, rss = 0;
    for (const RunFigures &r : runs) {
        wall += r.wallSeconds;
        cpu += r.cpuSeconds;
        rss = std::max(rss, r.maxRssMiB);
    }
    const double items = double(frames) * double(runs.size());
    state.counters["frames_per_wall_second"] = items / wall;
    state.counters["frames_per_cpu_second"] = items / cpu;
    state.counters["max_rss_MiB"] = rss;
}

void BM_DecodeCandumpLog(benchmark::State &state)
{
    const int64_t frames = state.range(0);
    const std::filesystem::path db = workFolder() / "bench.dbc";
    writeFile(db, generatedDatabase());
    const std::filesystem::path &log = generatedLog(frames);
    std::vector<RunFigures> runs;
    for (auto _ : state) {
        const RunFigures r = runTool({"decode", "--db", db.string(), log.string(), "-o", "/dev/null"});
        if (r.status != 0)
            state.SkipWithError("trelvano-log decode failed");
        state.SetIterationTime(r.wallSeconds);
        runs.push_back(r);
    }
    report(state, runs, frames);
    state.counters["rows_per_frame"] = 7.75;  // 8 signals; a multiplexed message 7 of them
}
BENCHMARK(BM_DecodeCandumpLog)->Arg(100000)->Arg(1000000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ConvertCandumpToAsc(benchmark::State &state)
{
    const int64_t frames = state.range(0);
    const std::filesystem::path &log = generatedLog(frames);
    const std::filesystem::path out = workFolder() / "out.asc";
    std::vector<RunFigures> runs;
    for (auto _ : state) {
        const RunFigures r = runTool({"convert", log.string(), out.string()});
        if (r.status != 0)
            state.SkipWithError("trelvano-log convert failed");
        state.SetIterationTime(r.wallSeconds);
        runs.push_back(r);
    }
    report(state, runs, frames);
}
BENCHMARK(BM_ConvertCandumpToAsc)->Arg(100000)->Arg(1000000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
