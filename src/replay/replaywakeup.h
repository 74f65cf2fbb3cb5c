// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Wakes the main thread for a replay: at an absolute time on the monotonic
// clock (the next frame's), or at once when the reading thread asks. On Linux
// a kernel timer (timerfd) and an eventfd watched by the event loop, so a
// frame costs one wake-up of the main thread; elsewhere a precise Qt timer
// and a queued call.

#include <cstdint>
#include <functional>
#include <memory>

class TReplayWakeup final {
public:
    // serve runs on the thread that made the wake-up (the main thread).
    explicit TReplayWakeup(std::function<void()> serve);
    ~TReplayWakeup();
    TReplayWakeup(const TReplayWakeup &) = delete;
    TReplayWakeup &operator=(const TReplayWakeup &) = delete;

    // False when the system gave no timer.
    bool valid() const;
    // From any thread: serve as soon as the main thread can.
    void wake();
    // Serve at monotonicNs (steady_clock's nanoseconds); a time past serves at once.
    void armAt(int64_t monotonicNs);
    void disarm();
    // Stops serving for good (the replay ends).
    void shutDown();

    static int64_t monotonicNowNs();

private:
    struct Parts;
    std::unique_ptr<Parts> m;
};
