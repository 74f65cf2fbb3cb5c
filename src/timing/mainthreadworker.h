// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A background thread that hands calls to the main thread (the thread that runs
// the QCoreApplication event loop) and waits until they have run. The time
// manager uses it for the timer pass, the PEAK driver for reading the adapter.
//
// The hand-over allocates nothing: the worker marks the call pending and wakes
// the main thread through an eventfd watched by a QSocketNotifier.
//
// Stopping: the owner (on the main thread) calls stopAndWait(). While it waits
// for the thread to end it keeps serving the call the thread may have pending,
// so the two threads never wait for each other. This also works when the main
// thread runs no event loop at all (tests): a pending call is then run by
// stopAndWait().

#include "timing/delegate.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

class QSocketNotifier;

class MainThreadWorker final {
public:
    using Call = TDelegate<void()>;
    using Body = TDelegate<void(MainThreadWorker &)>;

    // Construct on the main thread.
    MainThreadWorker();
    ~MainThreadWorker();  // stopAndWait()
    MainThreadWorker(const MainThreadWorker &) = delete;
    MainThreadWorker &operator=(const MainThreadWorker &) = delete;

    // Starts the thread; it runs body(*this) until body returns. Body should
    // return soon after stopRequested() becomes true.
    void start(Body body);

    // Worker side: runs call on the main thread and waits until it has run.
    // Returns false, without handing it over, once a stop has been requested.
    // The owner must not be destroyed from inside such a call.
    bool callOnMainThread(Call call);

    bool stopRequested() const { return m_stopRequested.load(std::memory_order_acquire); }

    // Main thread: asks the thread to stop, serves its pending calls and joins it.
    void stopAndWait();

    // Main thread: runs the pending call, if any. Normally called by the event loop.
    void servePending();

private:
    void threadMain(Body body);
    void onWake();

    std::thread m_thread;
    std::atomic<bool> m_stopRequested{false};
    int m_wakeFd = -1;                        // eventfd the worker writes to wake the main thread
    std::unique_ptr<QSocketNotifier> m_notifier;  // null without a QCoreApplication

    std::mutex m_mutex;
    std::condition_variable m_changed;        // pending call, call done, or thread finished
    Call m_pending;                           // the call waiting for the main thread
    uint64_t m_requested = 0;                 // calls handed over so far
    uint64_t m_done = 0;                      // calls run so far
    bool m_finished = false;                  // the thread's body has returned
};
