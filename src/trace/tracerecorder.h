// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Something that follows the trace as it grows: the measurement hands it every
// entry it has just stored in the message list, on the main thread.

struct TMsgListEntry;

class TTraceRecorder {
public:
    virtual ~TTraceRecorder() = default;
    // Hot path: called once per stored frame; must not allocate per call.
    virtual void traced(const TMsgListEntry &entry) = 0;
};
