// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Bounds every call into script code: an event procedure or timer callback
// that has not returned after the bound is interrupted (the engine ends it
// with a runtime error) and the program goes on. One watchdog serves all the
// scripts of a measurement; its interrupt flag can also be set from a signal
// handler or another thread to stop whatever script runs now.
//
// The main thread only stores to atomics per call (no lock, no system call):
// enter() publishes a new call number, leave() withdraws it. A background
// thread polls and interrupts a call whose number has not changed for the
// bound, so a call is interrupted between one bound and one bound plus a
// polling interval after it began.

#include "engine/engine.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class TScriptWatchdog final {
public:
    static constexpr std::chrono::milliseconds DefaultBound{5000};

    explicit TScriptWatchdog(std::chrono::milliseconds bound = DefaultBound);
    ~TScriptWatchdog();
    TScriptWatchdog(const TScriptWatchdog &) = delete;
    TScriptWatchdog &operator=(const TScriptWatchdog &) = delete;

    std::chrono::milliseconds bound() const { return m_bound; }
    // Tests use a short bound; takes effect with the next call.
    void setBound(std::chrono::milliseconds bound);

    // The flag the scripts watch (Script::setInterruptFlag).
    const engine::InterruptFlag *flag() const { return &m_flag; }
    // Interrupts the script running now; safe from any thread and from a
    // signal handler. Without a running script nothing happens.
    void interrupt() noexcept { m_flag.set(); }

    // Around every call into script code, on the main thread. Calls nest
    // (a script's SendMessage runs OnMessage of every script on the
    // loopback); only the outermost one is timed, and it starts with the
    // flag clear.
    void enter();
    void leave();
    // The bound ran out in the current (or last) outermost call.
    bool boundExceeded() const;
    // An interrupt unwinds every script of the outermost call; only the
    // first (the one that was running) reports it. True once per call.
    bool claimInterruptReport();

private:
    void watch();

    std::chrono::milliseconds m_bound;
    engine::InterruptFlag m_flag;
    int m_depth = 0;          // main thread only
    uint64_t m_callCount = 0; // main thread only
    bool m_exceeded = false;  // main thread only
    bool m_reported = false;  // main thread only
    // The outermost call running now: its number shifted left by one with
    // bit 0 set, or 0 between calls. The watcher adds FiredBit when it
    // interrupts that call.
    std::atomic<uint64_t> m_current{0};
    static constexpr uint64_t FiredBit = uint64_t(1) << 63;

    std::atomic<int64_t> m_boundMs;
    std::mutex m_wakeLock; // only for the watcher's sleep and its end
    std::condition_variable m_wake;
    bool m_quit = false;
    std::thread m_thread;
};

// Times one call into script code for as long as it lives.
class TScriptCall final {
public:
    explicit TScriptCall(TScriptWatchdog *watchdog) : m_watchdog(watchdog)
    {
        if (m_watchdog)
            m_watchdog->enter();
    }
    ~TScriptCall()
    {
        if (m_watchdog)
            m_watchdog->leave();
    }
    TScriptCall(const TScriptCall &) = delete;
    TScriptCall &operator=(const TScriptCall &) = delete;

private:
    TScriptWatchdog *m_watchdog;
};
