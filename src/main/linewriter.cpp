// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/linewriter.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

struct TLineWriter::State {
    State(int fd, size_t capacity) : fd(fd), capacity(capacity), buffer(capacity) {}

    // Line ends among the queued bytes: the lines a failure or a timeout drops.
    uint64_t queuedLines() const
    {
        uint64_t lines = 0;
        for (size_t i = 0, at = head; i < size; ++i, at = at + 1 == capacity ? 0 : at + 1)
            lines += buffer[at] == '\n';
        return lines;
    }

    const int fd;
    const size_t capacity;
    std::mutex lock;
    std::condition_variable wake;    // the thread: something to write, or stop
    std::condition_variable drained; // finish: the buffer ran empty or a write failed
    std::vector<char> buffer;        // a ring of capacity bytes
    size_t head = 0;                 // first byte not yet written
    size_t size = 0;                 // bytes queued, those being written included
    bool stop = false;
    bool failed = false;
    uint64_t dropped = 0;
    uint64_t written = 0;            // bytes the descriptor took so far
};

namespace {

// Some bytes or -1; EINTR is retried.
long writeSome(int fd, const char *data, size_t size)
{
    for (;;) {
#ifdef Q_OS_WIN
        const long n = ::_write(fd, data, unsigned(std::min<size_t>(size, size_t(1) << 30)));
#else
        const long n = long(::write(fd, data, size));
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A descriptor left non-blocking by whoever started us: wait for room.
            pollfd ready{fd, POLLOUT, 0};
            ::poll(&ready, 1, 100);
            continue;
        }
#endif
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

void run(const std::shared_ptr<TLineWriter::State> &state)
{
    auto &s = *state;
    std::unique_lock lock(s.lock);
    for (;;) {
        s.wake.wait(lock, [&] { return s.stop || (s.size > 0 && !s.failed); });
        if (s.stop)
            return; // finish has counted what is left
        // One contiguous run of the ring, written without the lock: the
        // callers go on queueing meanwhile, behind it.
        const size_t chunk = std::min(s.size, s.capacity - s.head);
        const char *data = s.buffer.data() + s.head;
        lock.unlock();
        const long n = writeSome(s.fd, data, chunk);
        lock.lock();
        if (s.stop)
            return;
        if (n <= 0) {
            s.failed = true;
            s.dropped += s.queuedLines();
            s.size = 0;
        } else {
            s.head = (s.head + size_t(n)) % s.capacity;
            s.size -= size_t(n);
            s.written += uint64_t(n);
            s.drained.notify_all(); // progress: finish waits on
        }
        if (s.size == 0)
            s.drained.notify_all();
    }
}

} // namespace

TLineWriter::TLineWriter(int fd, size_t capacity) : m_state(std::make_shared<State>(fd, capacity))
{
    std::thread([state = m_state] { run(state); }).detach();
}

TLineWriter::~TLineWriter()
{
    if (!m_finished)
        finish(1000);
}

void TLineWriter::writeLine(const QString &line)
{
    const QByteArray bytes = line.toUtf8();
    const size_t size = size_t(bytes.size()) + 1;
    State &s = *m_state;
    std::lock_guard lock(s.lock);
    if (s.stop || s.failed || size > s.capacity - s.size) {
        ++s.dropped;
        return;
    }
    size_t tail = (s.head + s.size) % s.capacity;
    for (size_t i = 0; i < size; ++i) {
        s.buffer[tail] = i + 1 < size ? bytes[qsizetype(i)] : '\n';
        tail = tail + 1 == s.capacity ? 0 : tail + 1;
    }
    s.size += size;
    s.wake.notify_one();
}

bool TLineWriter::finish(int stallMs)
{
    m_finished = true;
    State &s = *m_state;
    std::unique_lock lock(s.lock);
    // A slow reader is waited for as long as it takes bytes.
    bool drained = false;
    for (;;) {
        const uint64_t before = s.written;
        drained = s.drained.wait_for(lock, std::chrono::milliseconds(stallMs),
                                     [&] { return s.size == 0 || s.failed || s.written != before; });
        if (!drained || s.size == 0 || s.failed)
            break;
    }
    if (!drained)
        s.dropped += s.queuedLines(); // a write in progress may still deliver some of them
    s.stop = true;
    s.wake.notify_one();
    return drained && !s.failed;
}

uint64_t TLineWriter::droppedLines() const
{
    std::lock_guard lock(m_state->lock);
    return m_state->dropped;
}

bool TLineWriter::writeFailed() const
{
    std::lock_guard lock(m_state->lock);
    return m_state->failed;
}
