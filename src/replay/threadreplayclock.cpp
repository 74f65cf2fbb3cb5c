// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/threadreplayclock.h"

#include "timing/timemanager.h"

#include <chrono>
#include <sys/prctl.h>

// Runs a replay's body on a thread of its own and gives it a clock, an interruptible wait and
// calls on the main thread. The body is stored before the thread starts, since threadBody() reads
// it there. stop() sets a flag that ends a waitUntil() with false, and then joins the thread.
void TThreadReplayClock::start(Body body)
{
    m_body = body;
    m_worker.start(MainThreadWorker::Body::bind<&TThreadReplayClock::threadBody>(this));
}

void TThreadReplayClock::threadBody(MainThreadWorker &)
{
    // The default slack of 50 microseconds would make every frame that late.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    m_body(*this);
}

void TThreadReplayClock::stop()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex, so a waiter cannot miss it between its check and its sleep.
        m_stopping = true;
    }
    m_wake.notify_all();
    m_worker.stopAndWait();
}

int64_t TThreadReplayClock::nowUs()
{
    return m_timeManager.GetTimestamp();
}

bool TThreadReplayClock::waitUntil(int64_t timeUs)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_stopping)
            return false;
        const int64_t leftUs = timeUs - m_timeManager.GetTimestamp();
        if (leftUs <= 0)
            return true;
        // The time left on the time manager's clock becomes a steady-clock deadline. The loop then
        // measures again, so true is returned only when the manager's own clock has reached
        // timeUs.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(leftUs);
        m_wake.wait_until(lock, deadline, [this] { return m_stopping; });
    }
}

bool TThreadReplayClock::onDriverThread(Call call)
{
    return m_worker.callOnMainThread(call);
}
