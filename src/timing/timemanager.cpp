#include "timing/timemanager.h"

#include <cerrno>
#include <chrono>
#include <new>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr int64_t NsPerMs = 1000000;

// Sleeps until the absolute deadline on the monotonic clock (the clock of
// std::chrono::steady_clock on Linux).
void sleepUntilNs(int64_t deadlineNs)
{
    timespec deadline;
    deadline.tv_sec = deadlineNs / 1000000000;
    deadline.tv_nsec = deadlineNs % 1000000000;
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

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
}

TTimeManager::TTimeManager()
{
    m_worker.start(MainThreadWorker::Body::bind<&TTimeManager::threadBody>(this));
}

TTimeManager::~TTimeManager()
{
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
        return 0;
    const int64_t elapsedNs = monotonicNs() - start;
    return (elapsedNs + 500) / 1000;  // microseconds, halves up (elapsed is never negative)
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

void TTimeManager::TimerPass()
{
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
}

void TTimeManager::threadBody(MainThreadWorker &worker)
{
    lowerThreadPriority();
    const int64_t start = monotonicNs();
    m_startNs.store(start, std::memory_order_release);
    // Passes follow the clock's millisecond grid: the next one is due at the
    // boundary after the previous pass's, or, when that has gone by (the main
    // thread was busy), at the next boundary still ahead. Late passes are not
    // made up, and a late wake-up does not shift the grid, so periods do not drift.
    int64_t lastDeadline = start;
    while (!worker.stopRequested()) {
        const int64_t now = monotonicNs();
        int64_t deadline = lastDeadline + NsPerMs;
        if (deadline <= now)
            deadline = start + ((now - start) / NsPerMs + 1) * NsPerMs;
        sleepUntilNs(deadline);
        if (worker.stopRequested())
            break;
        lastDeadline = deadline;
        worker.callOnMainThread(MainThreadWorker::Call::bind<&TTimeManager::TimerPass>(this));
    }
}
