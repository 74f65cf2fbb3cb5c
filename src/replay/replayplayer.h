// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One replay: reads its log file as it goes (constant memory, whatever the
// file's size) and sends each chosen frame through the measurement's driver
// at its time relative to the log's first frame, scaled by the speed factor.
//
// Two sides meet in a TReplayQueue. read() is the reading side: it runs on a
// thread of its own (the measurement's) or a test's, parses the log, leaves
// out what the filters leave out, gives each frame its time and queues it; it
// never waits for a frame's time, only for room in the queue. send() is the
// sending side, on the driver's thread: called when a frame is due (a timer
// armed for the time it returns), it sends every frame whose time has come.
//
// A frame the interface refuses (its queue is full) stays first and is tried
// again RetryDelayUs later; every refusal is counted, and a frame refused for
// RetryLimitUs is given up and counted. A frame the interface can never send
// (an identifier too long for its format, a CAN FD frame on an interface
// without CAN FD) is handed to the driver once, which counts and reports it,
// and counted here too.

#include "filters/messagefilter.h"
#include "replay/latenessstats.h"
#include "replay/replayentry.h"
#include "replay/replayqueue.h"
#include "trace/logformats.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>

class TCanDriver;
struct TLogFrame;

// What a replay has done, as the output window and the explorer show it.
struct TReplayCounts {
    uint64_t sent = 0;        // frames the driver took
    uint64_t refusals = 0;    // times the driver refused a frame that was then tried again
    uint64_t retried = 0;     // frames refused at least once
    uint64_t givenUp = 0;     // frames refused for RetryLimitUs and not sent
    uint64_t unsendable = 0;  // frames the interface cannot carry (counted by the driver as well)
    uint64_t filtered = 0;    // frames left out by the identifier filter or the direction choice
    uint64_t errorFrames = 0; // error frames of the log: a bus error is not replayed
    int64_t logTimeUs = 0;    // the log's time (from its first frame) of the last frame sent
    uint64_t passes = 0;      // the pass through the file of the last frame sent (loops + 1)
};

class TReplayPlayer final {
public:
    static constexpr int64_t RetryDelayUs = 250;
    static constexpr int64_t RetryLimitUs = 1'000'000;
    // send()'s answers besides a time.
    static constexpr int64_t WaitForFrames = INT64_MAX; // nothing queued: the reading side wakes the sender
    static constexpr int64_t Finished = INT64_MIN;      // everything read was sent

    // The time stamp the trace gave the frame the driver took last.
    using TransmitStamp = TDelegate<int64_t()>;
    using OutputLine = std::function<void(const QString &)>;

    TReplayPlayer(const TReplayEntry &entry, TCanDriver &driver, TransmitStamp stamp, OutputLine output,
                  TReplayQueue::Wake wake);
    ~TReplayPlayer();
    TReplayPlayer(const TReplayPlayer &) = delete;
    TReplayPlayer &operator=(const TReplayPlayer &) = delete;

    // The reading side: reads the file into the queue with times from startUs
    // on (the measurement's microseconds) until its end, or for ever with loop,
    // or until stop().
    void read(int64_t startUs);
    // The sending side (driver's thread): sends what is due at nowUs, writes
    // the reading side's output lines, and says when to call again: a time,
    // WaitForFrames or Finished.
    int64_t send(int64_t nowUs);
    // Driver's thread: ends read() (it returns soon); nothing is sent afterwards.
    void stop() { m_queue.stop(); }
    // Driver's thread: writes the reading side's output lines that wait.
    void writeOutput();

    const TReplayEntry &entry() const { return m_entry; }
    // Driver's thread.
    TReplayCounts counts() const;
    const TLatenessStats &lateness() const { return m_lateness; }
    // Lines of the log that could not be read in its first pass, and the first of them (read() has returned).
    int64_t badLines() const { return m_badLines.load(std::memory_order_relaxed); }
    int64_t firstBadLine() const { return m_firstBadLine.load(std::memory_order_relaxed); }
    bool finished() const { return m_finished; }

    // The lines the output window gets at the stop: the summary and, where
    // there is something to say, the problems.
    QStringList summaryLines() const;
    // "log.asc: 1234 frames, 12.3 s" for the explorer.
    QString positionText() const;

private:
    bool handleFrame(const TLogFrame &frame);

    TReplayEntry m_entry;
    TMessageFilter m_filter;
    TCanDriver &m_driver;
    TransmitStamp m_stamp;
    OutputLine m_output;
    double m_speed = 1.0;
    TReplayQueue m_queue;

    // Reading side; the counts are read by the driver's thread too.
    std::atomic<uint64_t> m_filtered{0};
    std::atomic<uint64_t> m_errorFrames{0};
    std::atomic<uint64_t> m_passes{0};
    std::atomic<int64_t> m_badLines{0};
    std::atomic<int64_t> m_firstBadLine{0};
    std::vector<TLogUnheldCount> m_unheld; // records of kinds the trace does not hold, of the first pass; read after read() returned
    QStringList m_objectTexts;              // a BLF file's skipped objects and damages, of the first pass; read likewise
    bool m_passQueued = false;              // the present pass queued a frame (reading thread)
    bool m_blf = false;                     // the log is a BLF file: its places are object numbers and byte offsets
    int64_t m_passStartUs = 0;        // the clock's time of the pass's first frame
    int64_t m_passFirstLogUs = 0;     // the log time of the pass's first frame
    int64_t m_shiftUs = 0;            // log time added where the log's times went back
    int64_t m_lastLogUs = 0;          // log time of the frame read before
    int64_t m_lastScheduledUs = 0;
    bool m_passBegun = false;
    bool m_timeBackReported = false;
    TReplayFrame m_next{};            // the frame being queued

    // Driver's thread.
    TReplayCounts m_sent;             // sent, refusals, retried, givenUp, unsendable, logTimeUs
    int64_t m_firstRefusalUs = -1;    // when the first frame was first refused; -1 when it was not
    TLatenessStats m_lateness;
    bool m_finished = false;
};
