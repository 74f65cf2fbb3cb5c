// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The frames a replay has read and not yet sent, between the thread that
// reads the log and the thread that sends: a ring of fixed size (one writer,
// one reader, no allocation per frame), the output lines the reading side
// has for the window, and whether reading has ended.
//
// The writer blocks while the ring is full, so the log is read only a little
// ahead of the bus. Whenever the sending side may have to look again (a frame
// into an empty ring, a line, the end) the writer calls the wake-up that the
// sending side gave (an eventfd of the main thread, a test's condition).

#include "can/canmsg.h"
#include "timing/delegate.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

struct TReplayFrame {
    TCanFdMsg frame;      // classic frames use frame.msg alone
    int64_t scheduledUs;  // when it is due, on the measurement's clock
    int64_t logTimeUs;    // its time in the log, from the log's first frame
    uint64_t pass;        // 1 for the first pass through the file, 2 for the first loop, ...
};

class TReplayQueue final {
public:
    static constexpr size_t Capacity = 1024;
    using Wake = TDelegate<void()>;

    explicit TReplayQueue(Wake wake);

    // Writer. False, without taking the frame, once stop() was called.
    bool push(const TReplayFrame &frame);
    void addLine(const QString &line);
    // Reading has ended (the log's end, an error or a stop).
    void finish();
    bool stopRequested() const { return m_stop.load(std::memory_order_acquire); }

    // Reader (the sending side). The oldest frame, nullptr when none is there.
    const TReplayFrame *front() const;
    void pop();
    // The lines added since the last call, in order.
    std::vector<QString> takeLines();
    // Reading has ended and every frame was taken.
    bool drained() const;
    // Ends the writer's waiting for room; push() refuses from now on.
    void stop();

private:
    Wake m_wake;
    std::vector<TReplayFrame> m_ring;          // Capacity entries, sized once
    std::atomic<size_t> m_head{0};             // next to take; written by the reader
    std::atomic<size_t> m_tail{0};             // next to fill; written by the writer
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_writerWaits{false};
    std::mutex m_mutex;                        // the writer's wait for room, the lines
    std::condition_variable m_room;
    std::vector<QString> m_lines;
};
