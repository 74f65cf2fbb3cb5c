// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/replayqueue.h"

// Hands frames from one writing thread to one reading thread through a ring, with a mutex only for
// the text lines and for a writer that finds the ring full. Head and tail only count up; their
// difference is the number of frames queued, and the remainder by Capacity gives the slot. With
// head 6 and tail 1030 the ring is full, and the next slot would be 6 again.
TReplayQueue::TReplayQueue(Wake wake) : m_wake(wake), m_ring(Capacity) {}

bool TReplayQueue::push(const TReplayFrame &frame)
{
    const size_t tail = m_tail.load(std::memory_order_relaxed);
    if (tail - m_head.load(std::memory_order_acquire) == Capacity) {
        std::unique_lock lock(m_mutex);
        // Set before the predicate reads m_head, while pop() moves m_head before it reads this
        // flag. With sequential consistency at least one side sees the other, so the writer cannot
        // sleep unnoticed.
        m_writerWaits.store(true, std::memory_order_seq_cst);
        m_room.wait(lock, [&] {
            return stopRequested() || tail - m_head.load(std::memory_order_seq_cst) < Capacity;
        });
        m_writerWaits.store(false, std::memory_order_relaxed);
    }
    if (stopRequested())
        return false;
    m_ring[tail % Capacity] = frame;
    m_tail.store(tail + 1, std::memory_order_release);
    // The sending side sleeps without a frame to wait for: it must look again.
    if (tail == m_head.load(std::memory_order_acquire))
        m_wake();
    return true;
}

void TReplayQueue::addLine(const QString &line)
{
    {
        std::lock_guard lock(m_mutex);
        m_lines.push_back(line);
    }
    m_wake();
}

void TReplayQueue::finish()
{
    m_finished.store(true, std::memory_order_release);
    m_wake();
}

const TReplayFrame *TReplayQueue::front() const
{
    const size_t head = m_head.load(std::memory_order_relaxed);
    if (head == m_tail.load(std::memory_order_acquire))
        return nullptr;
    return &m_ring[head % Capacity];
}

void TReplayQueue::pop()
{
    const size_t head = m_head.load(std::memory_order_relaxed) + 1;
    m_head.store(head, std::memory_order_seq_cst);
    // A waiting writer is woken once half the ring is free, not for every frame.
    if (m_writerWaits.load(std::memory_order_seq_cst) && m_tail.load(std::memory_order_relaxed) - head <= Capacity / 2) {
        // Taking the mutex keeps the notice from falling between the writer's check and its sleep.
        std::lock_guard lock(m_mutex);
        m_room.notify_one();
    }
}

std::vector<QString> TReplayQueue::takeLines()
{
    std::lock_guard lock(m_mutex);
    std::vector<QString> lines;
    lines.swap(m_lines);
    return lines;
}

bool TReplayQueue::drained() const
{
    // The flag is read first: once it is set no frame can follow, so an empty ring is final. The
    // other way round, a frame queued in between would be missed.
    return m_finished.load(std::memory_order_acquire) && front() == nullptr;
}

void TReplayQueue::stop()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex, or a writer that has just checked could go to sleep after the
        // notice and stay there.
        m_stop.store(true, std::memory_order_release);
    }
    m_room.notify_all();
}
