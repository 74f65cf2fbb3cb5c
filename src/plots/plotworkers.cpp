// SPDX-License-Identifier: GPL-3.0-or-later
#include "plots/plotworkers.h"

#include <algorithm>

TPlotWorkers::TPlotWorkers(unsigned threads) : m_wanted(threads) {}

TPlotWorkers::~TPlotWorkers()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread &thread : m_threads)
        thread.join();
}

TPlotWorkers &TPlotWorkers::Shared()
{
    static TPlotWorkers workers(std::min(4u, std::max(std::thread::hardware_concurrency(), 1u) - 1));
    return workers;
}

void TPlotWorkers::take()
{
    for (size_t i = m_next.fetch_add(1); i < m_count; i = m_next.fetch_add(1))
        m_call(m_context, i);
}

void TPlotWorkers::run(size_t count, Call call, void *context)
{
    std::lock_guard runLock(m_runMutex);
    if (m_wanted == 0 || count < 2) {
        for (size_t i = 0; i < count; ++i)
            call(context, i);
        return;
    }
    if (m_threads.empty())
        for (unsigned i = 0; i < m_wanted; ++i)
            m_threads.emplace_back([this] { loop(); });
    {
        std::lock_guard lock(m_mutex);
        m_call = call;
        m_context = context;
        m_count = count;
        m_next = 0;
        m_busy = unsigned(m_threads.size());
        ++m_generation;
    }
    m_wake.notify_all();
    take();
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [this] { return m_busy == 0; });
}

void TPlotWorkers::loop()
{
    uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stop || m_generation != seen; });
            if (m_stop)
                return;
            seen = m_generation;
        }
        take();
        std::lock_guard lock(m_mutex);
        if (--m_busy == 0)
            m_done.notify_one();
    }
}
