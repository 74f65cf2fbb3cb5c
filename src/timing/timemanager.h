#pragma once
// The time base of one measurement: microsecond time stamps since the
// measurement began, and one-shot millisecond timers whose callbacks run on the
// main thread. A background thread wakes about once per millisecond and has the
// main thread run the pass over the timers.
//
// Create, destroy and use timers only on the main thread; GetTimestamp may be
// called from any thread.

#include "timing/delegate.h"
#include "timing/mainthreadworker.h"
#include "timing/roundhalfaway.h"

#include <atomic>
#include <cstdint>
#include <memory>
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
    // Starts the thread at once; the clock starts when the thread begins to run.
    TTimeManager();
    // Stops the thread (serving a last pending pass meanwhile) and frees all timers.
    ~TTimeManager();
    TTimeManager(const TTimeManager &) = delete;
    TTimeManager &operator=(const TTimeManager &) = delete;

    // Microseconds since the clock started; 0 before that. Never decreases.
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

private:
    void threadBody(MainThreadWorker &worker);
    static int64_t monotonicNs();

    static constexpr int64_t NotStarted = INT64_MIN;
    std::atomic<int64_t> m_startNs{NotStarted};  // steady clock nanoseconds at the start of the clock
    std::vector<std::unique_ptr<TMsTimer>> m_timers;
    MainThreadWorker m_worker;  // last member: its thread stops before the others go
};
