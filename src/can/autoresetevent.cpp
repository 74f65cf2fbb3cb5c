// SPDX-License-Identifier: GPL-3.0-or-later
#include "can/autoresetevent.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

TAutoResetEvent::TAutoResetEvent()
{
    m_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

TAutoResetEvent::~TAutoResetEvent()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void TAutoResetEvent::Set()
{
    const uint64_t one = 1;
    while (::write(m_fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

bool TAutoResetEvent::Wait(int TimeoutMs)
{
    const int source = m_source.load(std::memory_order_acquire);
    pollfd fds[2] = {{m_fd, POLLIN, 0}, {source, POLLIN, 0}};
    const int count = ::poll(fds, source >= 0 ? 2 : 1, TimeoutMs);
    if (count <= 0)
        return false;  // time-out, or a signal interrupted the wait: the caller simply waits again
    bool signalled = false;
    if (fds[0].revents & POLLIN) {
        uint64_t value;
        signalled = ::read(m_fd, &value, sizeof value) == sizeof value;
    }
    if (source >= 0 && fds[1].revents) {
        if (fds[1].revents & POLLNVAL) {
            // Closed under us: stop watching it rather than wake at once forever.
            int expected = source;
            m_source.compare_exchange_strong(expected, -1);
        } else {
            signalled = true;  // readable, or an error the reader will find out about
        }
    }
    return signalled;
}
