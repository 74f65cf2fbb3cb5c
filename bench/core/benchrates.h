// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Rates of a benchmark both ways, whatever time Google Benchmark itself uses:
//   NAME_per_cpu_second   items per CPU second of the benchmark thread (user
//                         and kernel time): what one core can do, even on a
//                         busy shared machine
//   NAME_per_wall_second  items per second of the wall clock: what a user
//                         waits for, including time the thread did not run
// Start the clock right before the timed loop and pause it with the state.

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <string>

class RateClock {
public:
    RateClock() : m_wallStart(wallNow()), m_cpuStart(cpuNow()) {}

    void pause(benchmark::State &state)
    {
        state.PauseTiming();
        m_wallPausedAt = wallNow();
        m_cpuPausedAt = cpuNow();
    }
    void resume(benchmark::State &state)
    {
        m_wallPaused += wallNow() - m_wallPausedAt;
        m_cpuPaused += cpuNow() - m_cpuPausedAt;
        state.ResumeTiming();
    }

    // Call right after the timed loop.
    void report(benchmark::State &state, const std::string &name, double items)
    {
        const double wall = wallNow() - m_wallStart - m_wallPaused;
        const double cpu = cpuNow() - m_cpuStart - m_cpuPaused;
        state.counters[name + "_per_cpu_second"] = cpu > 0 ? items / cpu : 0;
        state.counters[name + "_per_wall_second"] = wall > 0 ? items / wall : 0;
    }

private:
    static double wallNow()
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    static double cpuNow()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
    }

    double m_wallStart;
    double m_cpuStart;
    double m_wallPausedAt = 0;
    double m_cpuPausedAt = 0;
    double m_wallPaused = 0;
    double m_cpuPaused = 0;
};
