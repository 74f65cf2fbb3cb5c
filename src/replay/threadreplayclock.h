// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The clock a replay runs on during a measurement: the time manager's
// microseconds, waited for on a thread of the replay's own (absolute
// deadlines on the monotonic clock, with the thread's timer slack at its
// least), and the main thread to send on (the same hand-over the time manager
// uses). Construct and stop on the main thread.

#include "replay/replayclock.h"
#include "timing/mainthreadworker.h"

#include <condition_variable>
#include <mutex>

class TTimeManager;

class TThreadReplayClock final : public TReplayClock {
public:
    explicit TThreadReplayClock(const TTimeManager &timeManager) : m_timeManager(timeManager) {}
    ~TThreadReplayClock() override { stop(); }

    // Starts the thread, which runs body(*this) until it returns.
    using Body = TDelegate<void(TThreadReplayClock &)>;
    void start(Body body);
    // Main thread: wakes the thread from its wait, serves its pending call and joins it.
    void stop();

    int64_t nowUs() override;
    bool waitUntil(int64_t timeUs) override;
    bool onDriverThread(Call call) override;

private:
    void threadBody(MainThreadWorker &worker);

    const TTimeManager &m_timeManager;
    Body m_body;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    MainThreadWorker m_worker; // last: its thread ends before the others go
};
