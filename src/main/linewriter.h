// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Lines for a file descriptor (a tool's standard output) written by a thread
// of their own through a bounded buffer, so that a reader that stalls (a
// paused pager, a full pipe) never stalls the caller: the measurement, its
// generator and its time limit go on. A line that does not fit the buffer is
// dropped whole and counted.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

class TLineWriter final {
public:
    static constexpr size_t DefaultCapacity = 4 * 1024 * 1024; // bytes

    explicit TLineWriter(int fd, size_t capacity = DefaultCapacity);
    // finish(1000) unless it ran.
    ~TLineWriter();
    TLineWriter(const TLineWriter &) = delete;
    TLineWriter &operator=(const TLineWriter &) = delete;

    // Queues the line and a line end; never blocks on the descriptor.
    void writeLine(const QString &line);
    // Waits until everything queued is written or a write failed, as long as
    // the reader takes bytes: it gives up once the reader took nothing for
    // stallMs. Lines queued afterwards are dropped. True when all was written.
    // A thread still blocked on a stalled reader is left to the end of the
    // process, with the bytes it holds.
    bool finish(int stallMs);

    // Lines not written: dropped for want of room, after a failed write
    // (the reader went away, a file size limit) or left at finish.
    uint64_t droppedLines() const;
    bool writeFailed() const;

    struct State; // what the caller and the writing thread share

private:
    std::shared_ptr<State> m_state; // shared with the thread, which may outlive this object
    bool m_finished = false;
};
