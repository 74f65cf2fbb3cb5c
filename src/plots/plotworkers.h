// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A few threads that share out the decimation of a drawing's signals: work
// bound by memory latency, which gains from more loads in flight. The calling
// thread takes part; the threads start with the first run and wait between
// runs. A run allocates nothing.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

class TPlotWorkers {
public:
    // threads beside the caller; 0 runs everything on the caller's thread.
    explicit TPlotWorkers(unsigned threads);
    ~TPlotWorkers();
    TPlotWorkers(const TPlotWorkers &) = delete;
    TPlotWorkers &operator=(const TPlotWorkers &) = delete;

    // The process's pool: up to four threads, fewer on a small machine.
    static TPlotWorkers &Shared();

    // Calls work(i) once for every i < count and returns when all calls are done.
    template <typename Work>
    void Run(size_t count, Work &&work)
    {
        run(count, [](void *context, size_t i) { (*static_cast<std::remove_reference_t<Work> *>(context))(i); }, &work);
    }
    unsigned Threads() const { return m_wanted; }

private:
    using Call = void (*)(void *, size_t);
    void run(size_t count, Call call, void *context);
    void take();   // calls work until every index is taken
    void loop();

    unsigned m_wanted;
    std::vector<std::thread> m_threads;
    std::mutex m_runMutex;   // one run at a time
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    uint64_t m_generation = 0;
    bool m_stop = false;
    unsigned m_busy = 0;
    Call m_call = nullptr;
    void *m_context = nullptr;
    size_t m_count = 0;
    std::atomic<size_t> m_next{0};
};
