// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a replay runs on: a clock in the measurement's microseconds that it
// waits on, and a way to have the thread that owns the driver run a call.
// The measurement uses TThreadReplayClock (a thread of the replay's own, the
// time manager's clock, the main thread); tests use a synthetic clock that
// jumps to each time it is asked to wait for.

#include "timing/delegate.h"

#include <cstdint>

class TReplayClock {
public:
    using Call = TDelegate<void()>;
    virtual ~TReplayClock() = default;
    // Microseconds since the measurement began.
    virtual int64_t nowUs() = 0;
    // Returns once nowUs() >= timeUs: true, or false at once when the replay is asked to stop.
    virtual bool waitUntil(int64_t timeUs) = 0;
    // Runs call where the driver lives and returns when it has run; false
    // (without running it) when the replay is asked to stop.
    virtual bool onDriverThread(Call call) = 0;
};
