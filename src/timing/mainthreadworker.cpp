// SPDX-License-Identifier: GPL-3.0-or-later
#include "timing/mainthreadworker.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <sys/eventfd.h>
#include <unistd.h>

MainThreadWorker::MainThreadWorker()
{
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // Without an application object there is no event loop to wake; pending
    // calls are then served by stopAndWait() only.
    if (m_wakeFd >= 0 && QCoreApplication::instance()) {
        m_notifier = std::make_unique<QSocketNotifier>(m_wakeFd, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { onWake(); });
    }
}

MainThreadWorker::~MainThreadWorker()
{
    stopAndWait();
    m_notifier.reset();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void MainThreadWorker::start(Body body)
{
    if (m_thread.joinable())
        return;
    m_stopRequested.store(false, std::memory_order_release);
    m_finished = false;
    m_thread = std::thread([this, body] { threadMain(body); });
}

void MainThreadWorker::threadMain(Body body)
{
    body(*this);
    std::lock_guard lock(m_mutex);
    m_finished = true;
    m_changed.notify_all();
}

bool MainThreadWorker::callOnMainThread(Call call)
{
    std::unique_lock lock(m_mutex);
    if (stopRequested())
        return false;
    m_pending = call;
    const uint64_t ticket = ++m_requested;
    m_changed.notify_all();  // an owner waiting in stopAndWait() serves it
    if (m_wakeFd >= 0) {
        const uint64_t one = 1;
        ssize_t written;
        do
            written = ::write(m_wakeFd, &one, sizeof one);
        while (written < 0 && errno == EINTR);
    }
    m_changed.wait(lock, [&] { return m_done >= ticket; });
    return true;
}

void MainThreadWorker::onWake()
{
    uint64_t count;
    ssize_t got;
    do
        got = ::read(m_wakeFd, &count, sizeof count);
    while (got < 0 && errno == EINTR);
    servePending();
}

void MainThreadWorker::servePending()
{
    Call call;
    {
        std::lock_guard lock(m_mutex);
        if (m_done == m_requested)
            return;
        call = m_pending;
    }
    // The worker is blocked until m_done moves, so m_pending stays as it is.
    // An exception must neither leave the worker waiting nor unwind through
    // the event loop; the callers handle their own errors, this is the last stop.
    try {
        call();
    } catch (...) {
    }
    std::lock_guard lock(m_mutex);
    m_done = m_requested;
    m_pending = nullptr;
    m_changed.notify_all();
}

void MainThreadWorker::stopAndWait()
{
    m_stopRequested.store(true, std::memory_order_release);
    if (!m_thread.joinable())
        return;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_finished || m_done != m_requested; });
            if (m_finished && m_done == m_requested)
                break;
        }
        servePending();
    }
    m_thread.join();
}
