// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One replay: reads its log file as it goes (constant memory, whatever the
// file's size) and sends each chosen frame through the measurement's driver
// at its time relative to the log's first frame, scaled by the speed factor.
//
// Two sides. run() is the reading side: it runs on a thread of its own (or a
// test's thread), waits for each frame's time on the clock and collects the
// frames that are due into a batch. The batch is sent by sendBatch() on the
// driver's thread, which run() has call through the clock; run() waits while
// it does, so the two sides never touch the same fields at the same time.
//
// A frame the interface refuses (its queue is full) stays first in the batch
// and is tried again RetryDelayUs later; every refusal is counted, and a frame
// refused for RetryLimitUs is given up and counted. A frame the interface can
// never send (an identifier too long for its format, a CAN FD frame on an
// interface without CAN FD) is handed to the driver once, which counts and
// reports it, and counted here too.

#include "can/canmsg.h"
#include "filters/messagefilter.h"
#include "replay/latenessstats.h"
#include "replay/replayclock.h"
#include "replay/replayentry.h"
#include "trace/logformats.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TCanDriver;
struct TLogFrame;

// What a replay has done, as the output window and the status bar show it.
struct TReplayCounts {
    uint64_t sent = 0;        // frames the driver took
    uint64_t refusals = 0;    // times the driver refused a frame that was then tried again
    uint64_t retried = 0;     // frames refused at least once
    uint64_t givenUp = 0;     // frames refused for RetryLimitUs and not sent
    uint64_t unsendable = 0;  // frames the interface cannot carry (counted by the driver as well)
    uint64_t filtered = 0;    // frames left out by the identifier filter or the direction choice
    uint64_t errorFrames = 0; // error frames of the log: a bus error is not replayed
    int64_t logTimeUs = 0;    // the log's time (from its first frame) of the last frame sent
    uint64_t passes = 0;      // passes through the file begun (loops + 1)
};

class TReplayPlayer final {
public:
    static constexpr int BatchCapacity = 256;
    static constexpr int64_t RetryDelayUs = 250;
    static constexpr int64_t RetryLimitUs = 1'000'000;

    // The time stamp the trace gave the frame the driver took last.
    using TransmitStamp = TDelegate<int64_t()>;
    using OutputLine = std::function<void(const QString &)>;

    TReplayPlayer(const TReplayEntry &entry, TCanDriver &driver, TransmitStamp stamp, OutputLine output);
    ~TReplayPlayer();
    TReplayPlayer(const TReplayPlayer &) = delete;
    TReplayPlayer &operator=(const TReplayPlayer &) = delete;

    // The reading side: plays the file from startUs on (the measurement's
    // microseconds) until its end, or for ever with loop, or until the clock
    // says stop. Writes its output lines (through the driver's thread) as they
    // arise: a file that cannot be opened or read, times that go back.
    void run(TReplayClock &clock, int64_t startUs);

    // Driver's thread, once run() has returned (the thread joined): takes
    // over the reading side's last counts and output lines.
    void collect();

    const TReplayEntry &entry() const { return m_entry; }
    // Driver's thread: what has been sent so far; after run() returned, all of it.
    const TReplayCounts &counts() const { return m_shown; }
    const TLatenessStats &lateness() const { return m_lateness; }
    // After run(): lines of the log that could not be read in its first pass, and the first of them.
    int64_t badLines() const { return m_badLines; }
    int64_t firstBadLine() const { return m_firstBadLine; }
    bool finished() const { return m_finished; }

    // The lines the output window gets at the stop: the summary and, where
    // there is something to say, the problems.
    QStringList summaryLines() const;
    // "log.asc: 1234 frames, 12.3 s" for the status bar and the explorer.
    QString positionText() const;

private:
    struct Pending {
        TCanFdMsg frame;       // classic frames use frame.msg alone
        int64_t scheduledUs;   // when it is due, on the measurement's clock
        int64_t logTimeUs;     // its time in the log, from the log's first frame
        int64_t firstTryUs;    // when it was first refused; -1 before
    };

    // Driver's thread: sends the batch from its first unsent frame on.
    void sendBatch();
    bool flush(TReplayClock &clock);
    bool handleFrame(TReplayClock &clock, const TLogFrame &frame);
    void note(const QString &line);

    TReplayEntry m_entry;
    TMessageFilter m_filter;
    TCanDriver &m_driver;
    TransmitStamp m_stamp;
    OutputLine m_output;
    double m_speed = 1.0;

    // Reading side.
    std::vector<Pending> m_batch;     // BatchCapacity entries, sized once
    int m_batchCount = 0;             // frames in the batch
    int m_batchSent = 0;              // of which sent (driver's thread)
    TReplayCounts m_counts;           // the reading side's share: filtered, errorFrames, passes
    int64_t m_passStartUs = 0;        // the clock's time of the pass's first frame
    int64_t m_passFirstLogUs = 0;     // the log time of the pass's first frame
    int64_t m_shiftUs = 0;            // log time added where the log's times went back
    int64_t m_lastLogUs = 0;          // log time of the frame read before
    int64_t m_lastScheduledUs = 0;
    bool m_passBegun = false;
    bool m_timeBackReported = false;
    int64_t m_badLines = 0;
    int64_t m_firstBadLine = 0;
    std::vector<TLogUnheldCount> m_unheld; // records of kinds the trace does not hold, of the first pass
    int64_t m_clockNowUs = 0;         // the clock's time when the batch was handed over
    std::vector<QString> m_notes;     // lines waiting for the driver's thread
    bool m_stopped = false;           // the clock said stop
    bool m_finished = false;

    // Driver's thread.
    TReplayCounts m_shown;
    TLatenessStats m_lateness;
};
