// SPDX-License-Identifier: GPL-3.0-or-later
#include "timing/timemanager.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int64_t NsPerMs = 1000000;

// The thread runs just above idle priority: it only wakes the main thread.
void lowerThreadPriority()
{
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
}

} // namespace

void TMsTimer::Start(uint32_t PeriodMs)
{
    Expiry = m_timeManager->GetTimestamp() + int64_t(PeriodMs) * 1000 - 1000;
    Running = true;
    m_timeManager->timerArmed(Expiry);
}

TTimeManager::TTimeManager(int64_t originUs) : m_originUs(originUs)
{
    m_worker.start(MainThreadWorker::Body::bind<&TTimeManager::threadBody>(this));
}

TTimeManager::~TTimeManager()
{
    {
        std::lock_guard lock(m_wakeMutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_worker.stopAndWait();
    FreeTimers();
}

int64_t TTimeManager::monotonicNs()
{
    static_assert(std::chrono::steady_clock::is_steady);
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t TTimeManager::GetTimestamp() const
{
    const int64_t start = m_startNs.load(std::memory_order_acquire);
    if (start == NotStarted)
        return m_originUs;
    const int64_t elapsedNs = monotonicNs() - start;
    return m_originUs + (elapsedNs + 500) / 1000;  // microseconds, halves up (elapsed is never negative)
}

int TTimeManager::CreateTimer(TMsTimerCallback Callback)
{
    try {
        m_timers.push_back(std::make_unique<TMsTimer>(this));
    } catch (const std::bad_alloc &) {
        return -1;
    }
    m_timers.back()->Callback = Callback;
    return static_cast<int>(m_timers.size()) - 1;
}

TMsTimer *TTimeManager::GetTimer(int Index) const
{
    if (Index < 0 || Index >= static_cast<int>(m_timers.size()))
        return nullptr;
    return m_timers[static_cast<size_t>(Index)].get();
}

void TTimeManager::FreeTimers()
{
    m_timers.clear();
}

void TTimeManager::timerArmed(int64_t expiryUs)
{
    if (expiryUs >= m_nextDueUs.load(std::memory_order_relaxed))
        return; // the thread wakes in time already
    std::lock_guard lock(m_wakeMutex);
    if (expiryUs >= m_nextDueUs.load(std::memory_order_relaxed))
        return;
    m_nextDueUs.store(expiryUs, std::memory_order_relaxed);
    if (m_inPass)
        return; // the thread looks again when the pass is over
    ++m_wakeSeq;
    m_wake.notify_one();
}

void TTimeManager::TimerPass()
{
    m_inPass = true;
    const int64_t now = GetTimestamp();
    // Timers created during the pass wait for the next one.
    const size_t count = m_timers.size();
    // A callback may free all timers; the size is looked at again each round.
    for (size_t i = 0; i < count && i < m_timers.size(); ++i) {
        TMsTimer &timer = *m_timers[i];
        if (!timer.Running || now < timer.Expiry)
            continue;
        timer.Running = false;
        const TMsTimerCallback callback = timer.Callback;
        if (!callback)
            continue;
        try {
            callback();
        } catch (...) {
            // A failing callback must not keep the other due timers from firing.
        }
    }
    int64_t nextDue = NoneDue;
    for (const auto &timer : m_timers) {
        if (timer->Running && timer->Expiry < nextDue)
            nextDue = timer->Expiry;
    }
    {
        std::lock_guard lock(m_wakeMutex);
        m_nextDueUs.store(nextDue, std::memory_order_relaxed);
    }
    m_inPass = false;
}

void TTimeManager::threadBody(MainThreadWorker &worker)
{
    lowerThreadPriority();
    const int64_t start = monotonicNs();
    m_startNs.store(start, std::memory_order_release);
    // Passes follow the clock's millisecond grid: a pass comes at the first
    // boundary at which a timer is due, at least one boundary after the
    // previous pass. A timer therefore fires at the same pass as if the thread
    // woke at every boundary; it sleeps through the boundaries with nothing due,
    // and without an armed timer until one is armed. Late passes are not made
    // up, and a late wake-up does not shift the grid, so periods do not drift.
    auto firstBoundaryAtOrAfter = [start](int64_t ns) {
        return ns <= start ? start : start + ((ns - start + NsPerMs - 1) / NsPerMs) * NsPerMs;
    };
    int64_t lastPass = start;
    std::unique_lock lock(m_wakeMutex);
    while (!m_stopping && !worker.stopRequested()) {
        const uint64_t seq = m_wakeSeq;
        const int64_t nextDueUs = m_nextDueUs.load(std::memory_order_relaxed);
        auto woken = [&] { return m_stopping || m_wakeSeq != seq; };
        if (nextDueUs == NoneDue) {
            m_wake.wait(lock, woken);
            continue;
        }
        const int64_t dueUs = nextDueUs - m_originUs; // on the thread's clock, which starts at 0
        // A time stamp rounds to the nearest microsecond: due half a microsecond early.
        const int64_t dueNs = start + (dueUs > (INT64_MAX - start) / 1000 ? INT64_MAX / 2 : dueUs * 1000 - 500);
        const int64_t now = monotonicNs();
        int64_t deadline = std::max(lastPass + NsPerMs, firstBoundaryAtOrAfter(dueNs));
        if (deadline <= now)
            deadline = std::max(deadline, start + ((now - start) / NsPerMs + 1) * NsPerMs);
        const auto until = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(deadline));
        if (m_wake.wait_until(lock, until, woken))
            continue; // stopping, or a timer armed earlier
        lastPass = deadline;
        lock.unlock();
        m_passCount.fetch_add(1, std::memory_order_relaxed);
        worker.callOnMainThread(MainThreadWorker::Call::bind<&TTimeManager::TimerPass>(this));
        lock.lock();
    }
}
