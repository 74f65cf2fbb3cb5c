// SPDX-License-Identifier: GPL-3.0-or-later
#include "scripting/scriptwatchdog.h"

#include <algorithm>

namespace {

std::chrono::milliseconds pollInterval(std::chrono::milliseconds bound)
{
    // A bound of 5000 ms gives 250, cut to 50; 100 ms gives 5; 10 ms gives 0, raised to 1 so that
    // the watcher still sleeps.
    return std::clamp(bound / 20, std::chrono::milliseconds(1), std::chrono::milliseconds(50));
}

} // namespace

TScriptWatchdog::TScriptWatchdog(std::chrono::milliseconds bound) : m_bound(bound), m_boundMs(bound.count())
{
    m_thread = std::thread([this] { watch(); });
}

TScriptWatchdog::~TScriptWatchdog()
{
    {
        // Set under the lock, or the watcher could test m_quit, miss the notification and sleep on
        // for another interval.
        std::lock_guard lock(m_wakeLock);
        m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void TScriptWatchdog::setBound(std::chrono::milliseconds bound)
{
    m_bound = bound;
    m_boundMs.store(bound.count(), std::memory_order_relaxed);
}

void TScriptWatchdog::enter()
{
    if (m_depth++ > 0)
        return;
    m_exceeded = false;
    m_reported = false;
    m_flag.clear();
    // The first call publishes 3, the second 5: never 0, and different each time, so the watcher
    // can tell two calls apart.
    m_current.store((++m_callCount << 1) | 1, std::memory_order_release);
}

void TScriptWatchdog::leave()
{
    if (--m_depth > 0)
        return;
    // Once 0 is stored, the watcher's compare-exchange for this call fails, so a claim is either
    // visible here or can no longer happen.
    const uint64_t call = m_current.exchange(0, std::memory_order_acq_rel);
    if (call & FiredBit) {
        m_exceeded = true;
        // The watcher claimed this call and sets the flag right after; wait
        // for it, or its store could land in the next call.
        while (!m_flag.isSet())
            std::this_thread::yield();
    }
    m_flag.clear();
}

bool TScriptWatchdog::boundExceeded() const
{
    return m_exceeded || (m_current.load(std::memory_order_acquire) & FiredBit) != 0;
}

bool TScriptWatchdog::claimInterruptReport()
{
    if (m_reported)
        return false;
    m_reported = true;
    return true;
}

void TScriptWatchdog::watch()
{
    using Clock = std::chrono::steady_clock;
    uint64_t seen = 0;
    Clock::time_point since;
    for (;;) {
        const std::chrono::milliseconds bound(m_boundMs.load(std::memory_order_relaxed));
        {
            std::unique_lock lock(m_wakeLock);
            if (m_wake.wait_for(lock, pollInterval(bound), [this] { return m_quit; }))
                return;
        }
        uint64_t call = m_current.load(std::memory_order_acquire);
        const Clock::time_point now = Clock::now();
        if (call == 0 || (call & FiredBit)) {
            seen = 0;
            continue;
        }
        if (call != seen) {
            // First seen now: the call began at most one interval ago.
            seen = call;
            since = now;
            continue;
        }
        // Only the call still running may be interrupted: claim it first.
        if (now - since >= bound && m_current.compare_exchange_strong(call, call | FiredBit))
            m_flag.set();
    }
}
