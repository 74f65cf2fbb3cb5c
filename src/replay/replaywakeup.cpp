// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/replaywakeup.h"

#include <algorithm>
#include <chrono>

#if defined(__linux__)
#include <QSocketNotifier>

#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>
#else
#include <QMetaObject>
#include <QTimer>

#include <atomic>
#endif

// Runs one callback on the event loop's thread, either at a time on the steady clock or when
// another thread asks. On Linux the timer and the wake-up are file descriptors watched by socket
// notifiers; elsewhere they are a single-shot QTimer and a queued call. Both forms keep their
// state in Parts, whose address the handlers capture, so the object must outlive any call of
// wake(). After shutDown() neither source runs the callback.
int64_t TReplayWakeup::monotonicNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

#if defined(__linux__)

struct TReplayWakeup::Parts {
    std::function<void()> serve;
    // Both descriptors are -1 on failure, which is what valid() tests.
    const int timerFd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    const int wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    std::unique_ptr<QSocketNotifier> timer;
    std::unique_ptr<QSocketNotifier> woken;

    void served(int fd)
    {
        uint64_t count = 0;
        // Reading resets the descriptor; otherwise the notifier would fire again and again.
        // Several wake() calls before this read add up in the eventfd and cause one serve().
        [[maybe_unused]] const ssize_t got = ::read(fd, &count, sizeof count);
        serve();
    }
};

TReplayWakeup::TReplayWakeup(std::function<void()> serve) : m(std::make_unique<Parts>())
{
    m->serve = std::move(serve);
    // Without both descriptors no notifiers are made, so timer and woken stay null; shutDown()
    // checks valid() for that reason.
    if (!valid())
        return;
    m->timer = std::make_unique<QSocketNotifier>(m->timerFd, QSocketNotifier::Read);
    m->woken = std::make_unique<QSocketNotifier>(m->wakeFd, QSocketNotifier::Read);
    QObject::connect(m->timer.get(), &QSocketNotifier::activated, [parts = m.get()] { parts->served(parts->timerFd); });
    QObject::connect(m->woken.get(), &QSocketNotifier::activated, [parts = m.get()] { parts->served(parts->wakeFd); });
}

TReplayWakeup::~TReplayWakeup()
{
    // The notifiers go before their descriptors are closed, so the event loop does not watch a
    // closed or reused number.
    m->timer.reset();
    m->woken.reset();
    if (m->timerFd >= 0)
        ::close(m->timerFd);
    if (m->wakeFd >= 0)
        ::close(m->wakeFd);
}

bool TReplayWakeup::valid() const
{
    return m->timerFd >= 0 && m->wakeFd >= 0;
}

void TReplayWakeup::wake()
{
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m->wakeFd, &one, sizeof one);
}

void TReplayWakeup::armAt(int64_t monotonicNs)
{
    itimerspec when{};
    const int64_t ns = std::max<int64_t>(monotonicNs, 1); // zero would disarm
    // 1500000000 ns becomes 1 s and 500000000 ns, as tv_nsec must stay below one second.
    when.it_value.tv_sec = ns / 1000000000;
    when.it_value.tv_nsec = ns % 1000000000;
    ::timerfd_settime(m->timerFd, TFD_TIMER_ABSTIME, &when, nullptr);
}

void TReplayWakeup::disarm()
{
    const itimerspec none{};
    ::timerfd_settime(m->timerFd, TFD_TIMER_ABSTIME, &none, nullptr);
}

void TReplayWakeup::shutDown()
{
    if (!valid())
        return;
    disarm();
    m->timer->setEnabled(false);
    m->woken->setEnabled(false);
}

#else

struct TReplayWakeup::Parts {
    std::function<void()> serve;
    QObject context; // queued wake-ups die with it
    QTimer timer;
    std::atomic<bool> open{true};
};

TReplayWakeup::TReplayWakeup(std::function<void()> serve) : m(std::make_unique<Parts>())
{
    m->serve = std::move(serve);
    m->timer.setSingleShot(true);
    m->timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m->timer, &QTimer::timeout, [parts = m.get()] { parts->serve(); });
}

TReplayWakeup::~TReplayWakeup() = default;

bool TReplayWakeup::valid() const
{
    return true;
}

void TReplayWakeup::wake()
{
    QMetaObject::invokeMethod(
        &m->context,
        [parts = m.get()] {
            // A call queued before shutDown() can still arrive after it, and this check drops it.
            if (parts->open)
                parts->serve();
        },
        Qt::QueuedConnection);
}

void TReplayWakeup::armAt(int64_t monotonicNs)
{
    // Negative for a time already past, which the clamp turns into a wait of 0. The division
    // rounds up: 1200000 ns gives 2 ms.
    const int64_t waitNs = monotonicNs - monotonicNowNs();
    // A precise timer has whole milliseconds: never early, at most one late.
    m->timer.start(int(std::clamp<int64_t>((waitNs + 999999) / 1000000, 0, 24 * 3600 * 1000)));
}

void TReplayWakeup::disarm()
{
    m->timer.stop();
}

void TReplayWakeup::shutDown()
{
    m->open = false;
    m->timer.stop();
}

#endif
