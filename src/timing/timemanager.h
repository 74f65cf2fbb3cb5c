// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The time base of one measurement: microsecond time stamps since the
// measurement began, and one-shot millisecond timers whose callbacks run on the
// main thread. A background thread has the main thread run the pass over the
// timers on the clock's millisecond grid, at the first boundary at which a
// timer is due; it sleeps while no timer is armed, so an idle measurement
// costs next to nothing.
//
// Create, destroy and use timers only on the main thread; GetTimestamp may be
// called from any thread.

#include "timing/delegate.h"
#include "timing/mainthreadworker.h"
#include "timing/roundhalfaway.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class TTimeManager;

using TMsTimerCallback = TDelegate<void()>;

class TMsTimer final {
public:
    explicit TMsTimer(TTimeManager *TimeManager) : m_timeManager(TimeManager) {}

    // Arms the timer: it fires at the first pass at or after
    // now + PeriodMs - 1 ms. Starting a running timer moves its expiry.
    void Start(uint32_t PeriodMs);
    void Stop() { Running = false; }

    TMsTimerCallback Callback;  // called when the timer fires; may be unassigned
    int64_t Expiry = 0;         // microseconds; the timer fires at or after this time stamp
    bool Running = false;       // armed

    TTimeManager *TimeManager() const { return m_timeManager; }

private:
    TTimeManager *m_timeManager;  // the owner
};

class TTimeManager final {
public:
    // Starts the thread at once; the clock starts when the thread begins to run,
    // at originUs (0 for a measurement; tests of long runs start it later).
    explicit TTimeManager(int64_t originUs = 0);
    // Stops the thread (serving a last pending pass meanwhile) and frees all timers.
    ~TTimeManager();
    TTimeManager(const TTimeManager &) = delete;
    TTimeManager &operator=(const TTimeManager &) = delete;

    // Microseconds since the clock started (plus its origin); the origin before that. Never decreases.
    int64_t GetTimestamp() const;

    // Adds a stopped timer with this callback; returns its handle (its index), -1 on failure.
    int CreateTimer(TMsTimerCallback Callback);
    // The timer of a handle, or nullptr for a handle out of range.
    TMsTimer *GetTimer(int Index) const;
    int TimerCount() const { return static_cast<int>(m_timers.size()); }
    // Frees every timer; handles count from 0 again.
    void FreeTimers();

    // The pass over all timers (main thread): fires every running timer that is
    // due, once. Exceptions of callbacks are swallowed.
    void TimerPass();

    // Passes the thread has handed to the main thread so far.
    uint64_t PassCount() const { return m_passCount.load(std::memory_order_relaxed); }

private:
    friend class TMsTimer;
    static constexpr int64_t NoneDue = INT64_MAX;

    // A timer was armed (main thread): wakes the thread when it fires earlier
    // than the thread means to wake.
    void timerArmed(int64_t expiryUs);
    void threadBody(MainThreadWorker &worker);
    static int64_t monotonicNs();

    static constexpr int64_t NotStarted = INT64_MIN;
    std::atomic<int64_t> m_startNs{NotStarted};  // steady clock nanoseconds at the start of the clock
    const int64_t m_originUs;                    // the clock's reading at its start
    std::vector<std::unique_ptr<TMsTimer>> m_timers;
    bool m_inPass = false;                      // main thread: the pass recomputes the next due time itself
    std::atomic<uint64_t> m_passCount{0};

    std::mutex m_wakeMutex;                     // guards the three below and the thread's sleep
    std::condition_variable m_wake;
    std::atomic<int64_t> m_nextDueUs{NoneDue};  // the earliest expiry of an armed timer (or earlier); written under the mutex
    uint64_t m_wakeSeq = 0;                     // moves when the thread must look at m_nextDueUs again
    bool m_stopping = false;
    MainThreadWorker m_worker;  // last member: its thread stops before the others go
};
