// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// SIGINT and SIGTERM end a command-line run in an orderly way: the handler
// interrupts the script running at that moment (an atomic store) and writes a
// byte to a pipe; the event loop, watching the pipe, emits stopRequested. The
// end of a run's time limit does the same from a timer thread, so an endless
// loop in a script cannot keep the run alive either.

#include <QObject>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class QSocketNotifier;
class TScriptWatchdog;

class TStopSignals final : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; the previous ones come back on destruction.
    // Signals interrupt the scripts timed by watchdog (not owned; may be nullptr).
    explicit TStopSignals(TScriptWatchdog *watchdog = nullptr, QObject *parent = nullptr);
    ~TStopSignals() override;

    // Requests the stop, as a signal would, once the time has passed.
    void stopAfter(std::chrono::milliseconds time);

Q_SIGNALS:
    void stopRequested();

private:
    void onReadable();

    QSocketNotifier *m_notifier = nullptr;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_quit = false;
    std::thread m_timer;
};
