// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An auto-reset event: Set() signals it, a Wait() that sees the signal resets
// it. The PCAN-Basic library on Linux offers its receive event as a file
// descriptor that is readable while frames wait; attaching it makes a readable
// descriptor count as "signalled" too.
//
// Set() and Wait() may be called from any thread; one thread waits.

#include <atomic>

class TAutoResetEvent final {
public:
    TAutoResetEvent();
    ~TAutoResetEvent();
    TAutoResetEvent(const TAutoResetEvent &) = delete;
    TAutoResetEvent &operator=(const TAutoResetEvent &) = delete;

    void Set();
    // True when signalled within TimeoutMs (the signal is consumed), false on time-out.
    bool Wait(int TimeoutMs);

    // A descriptor that signals while it is readable; -1 detaches. The waiter
    // picks up a change at its next Wait().
    void AttachSource(int Fd) { m_source.store(Fd, std::memory_order_release); }
    int source() const { return m_source.load(std::memory_order_acquire); }

private:
    int m_fd = -1;                 // eventfd of Set()
    std::atomic<int> m_source{-1}; // the library's descriptor, -1 without
};
