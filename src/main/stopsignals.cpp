// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/stopsignals.h"

#include "scripting/scriptwatchdog.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Brings a stop request from a signal handler or the timer thread into the Qt event loop. Both
// call requestStop, which interrupts the watchdog and writes to the pipe; the notifier then runs
// onReadable, which emits the signal. A handler has no object to work with, so pipe, watchdog and
// old handlers are globals, set up by one instance at a time.
int g_pipe[2] = {-1, -1};
std::atomic<TScriptWatchdog *> g_watchdog{nullptr};
struct sigaction g_oldInt;
struct sigaction g_oldTerm;

// Async-signal-safe: an atomic load and store, and write().
void requestStop()
{
    if (TScriptWatchdog *watchdog = g_watchdog.load())
        watchdog->interrupt();
    // The handler may run between a failed call and its check of errno, so write() must not change
    // it.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

void onSignal(int) { requestStop(); }

} // namespace

TStopSignals::TStopSignals(TScriptWatchdog *watchdog, QObject *parent) : QObject(parent)
{
    // Non-blocking, so a full pipe cannot stall the handler and the draining read ends. Without a
    // pipe m_notifier stays null, which turns the other methods off.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    g_watchdog.store(watchdog);
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TStopSignals::onReadable);

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &g_oldInt);
    ::sigaction(SIGTERM, &action, &g_oldTerm);
}

TStopSignals::~TStopSignals()
{
    // The timer thread uses the pipe and must end before it is closed.
    if (m_timer.joinable()) {
        {
            std::lock_guard lock(m_lock);
            m_quit = true;
        }
        m_wake.notify_all();
        m_timer.join();
    }
    if (!m_notifier)
        return;
    ::sigaction(SIGINT, &g_oldInt, nullptr);
    ::sigaction(SIGTERM, &g_oldTerm, nullptr);
    g_watchdog.store(nullptr);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void TStopSignals::stopAfter(std::chrono::milliseconds time)
{
    if (!m_notifier || m_timer.joinable())
        return;
    const auto due = std::chrono::steady_clock::now() + time;
    m_timer = std::thread([this, due] {
        std::unique_lock lock(m_lock);
        // False means the deadline passed with m_quit still unset.
        if (!m_wake.wait_until(lock, due, [this] { return m_quit; }))
            requestStop();
    });
}

void TStopSignals::onReadable()
{
    char buffer[16];
    // Empties the pipe, so requests that piled up give one signal.
    while (::read(g_pipe[0], buffer, sizeof buffer) > 0) {
    }
    Q_EMIT stopRequested();
}
