// SPDX-License-Identifier: GPL-3.0-or-later
#include "generator/generator.h"

#include <cstring>

#include "can/candriver.h"
#include "timing/timemanager.h"

TGenerator::TGenerator(QObject *parent) : QObject(parent)
{
    // A message added during a measurement gets its stamp ring now, not at its first transmission.
    connect(&m_list, &TGeneratorList::inserted, this, [this](int index) {
        if (m_measurementRunning)
            m_list.Get(index).stamps.Reserve(m_list.Get(index).period);
        armTicks();
    });
    connect(&m_list, &TGeneratorList::reset, this, [this] { armTicks(); });
}

TGenerator::~TGenerator() = default;

int64_t TGenerator::nowUs() const
{
    return m_timeManager ? m_timeManager->GetTimestamp() : 0;
}

bool TGenerator::transmit(TTreeData &entry, int64_t nowUs)
{
    if (!m_driver)
        return false;
    if (entry.msg.fd) {
        TCanFdMsg fd;
        fd.msg = entry.msg;
        std::memcpy(fd.data, entry.fdData, sizeof fd.data);
        m_driver->TransmitFd(fd);
    } else {
        m_driver->Transmit(entry.msg); // a refused frame is not noticed: count counts attempts
    }
    ++entry.count;
    entry.stamps.Record(nowUs);
    return true;
}

void TGenerator::StartTransmission()
{
    m_measurementRunning = true;
    m_timerIndex = -1;
    if (m_timeManager) {
        m_timerIndex = m_timeManager->CreateTimer(TMsTimerCallback::bind<&TGenerator::CyclicTick>(this));
        if (TMsTimer *timer = m_timeManager->GetTimer(m_timerIndex))
            timer->Start(1);
    }

    const int64_t us = nowUs();
    const uint64_t now = uint64_t(us / 1000);
    for (int i = 0; i < m_list.Count(); ++i) {
        TTreeData &entry = m_list.Get(i);
        entry.count = 0;
        entry.stamps.Reserve(entry.period);
        if (entry.editing || !entry.running)
            continue;
        entry.nextDue = now + entry.period;
        transmit(entry, us);
    }
    Q_EMIT repaintRequested();
    Q_EMIT transmissionStarted();
}

void TGenerator::armTicks()
{
    if (!m_measurementRunning || !m_timeManager)
        return;
    TMsTimer *timer = m_timeManager->GetTimer(m_timerIndex);
    if (timer && !timer->Running)
        timer->Start(1);
}

void TGenerator::CyclicTick()
{
    if (!m_timeManager)
        return;
    // Timers fire once per start: re-arm first, so that the next tick comes
    // whatever the transmissions below do.
    TMsTimer *timer = m_timeManager->GetTimer(m_timerIndex);
    if (timer)
        timer->Start(1);

    const int64_t us = m_timeManager->GetTimestamp();
    const uint64_t now = uint64_t(us / 1000);
    const int count = m_list.Count();
    bool anyRunning = false;
    for (int i = 0; i < count; ++i) {
        TTreeData &entry = m_list.Get(i);
        anyRunning |= entry.running;
        if (entry.editing || !entry.running)
            continue;
        if (now >= entry.nextDue) {
            // Counted from this tick, not from the due time: a late tick is not made up.
            entry.nextDue = now + entry.period;
            transmit(entry, us);
        }
    }
    // With no cyclic message switched on the ticks rest, and so does the
    // measurement's time base; switching one on, adding or loading messages
    // arms them again.
    if (!anyRunning && timer)
        timer->Stop();
}

void TGenerator::StopTransmission()
{
    m_measurementRunning = false;
    Q_EMIT transmissionStopped();
    if (m_timerIndex >= 0 && m_timeManager) {
        if (TMsTimer *timer = m_timeManager->GetTimer(m_timerIndex))
            timer->Stop();
    }
    Q_EMIT repaintRequested();
}

void TGenerator::TransmitOnKey(char key)
{
    // Character 0 stands for "no key" in an entry, so it is never a trigger.
    if (m_list.IsEmpty() || !m_measurementRunning || key == 0)
        return;
    const int64_t us = nowUs();
    for (int i = 0; i < m_list.Count(); ++i) {
        TTreeData &entry = m_list.Get(i);
        if (!entry.editing && entry.key == key)
            transmit(entry, us);
    }
    Q_EMIT repaintRequested();
}

void TGenerator::TransmitEntry(int index)
{
    if (!m_measurementRunning || index < 0 || index >= m_list.Count())
        return;
    TTreeData &entry = m_list.Get(index);
    if (!entry.editing && transmit(entry, nowUs()))
        Q_EMIT repaintRequested();
}

void TGenerator::SetEntryRunning(int index, bool running)
{
    if (index < 0 || index >= m_list.Count())
        return;
    TTreeData &entry = m_list.Get(index);
    entry.running = running;
    if (running && m_timeManager && m_measurementRunning)
        entry.nextDue = uint64_t(nowUs() / 1000); // goes out at the next tick
    if (running)
        armTicks();
}

void TGenerator::EntryChanged(int index)
{
    if (m_measurementRunning && index >= 0 && index < m_list.Count())
        m_list.Get(index).stamps.Reserve(m_list.Get(index).period);
    armTicks();
}

TTransmitStamps::Summary TGenerator::RealPeriod(int index) const
{
    if (!m_measurementRunning || !m_timeManager || index < 0 || index >= m_list.Count())
        return {0, 0, 0, 0};
    return m_list.Get(index).stamps.Summarize(m_timeManager->GetTimestamp());
}

void TGenerator::SetClipboardMsg(const TCanMsg &msg, const uint8_t *fdPayload)
{
    m_clipboard = TTreeData();
    m_clipboard.msg = msg;
    if (msg.fd) {
        m_clipboard.msg.esi = false;
        if (fdPayload)
            std::memcpy(m_clipboard.fdData, fdPayload, CanFdLength(msg.dlc));
        std::memcpy(m_clipboard.msg.data, m_clipboard.fdData, sizeof m_clipboard.msg.data);
    }
    m_clipboardEmpty = false;
}

void TGenerator::CopyToClipboard(int index)
{
    if (index < 0 || index >= m_list.Count())
        return;
    m_clipboard = m_list.Get(index);
    m_clipboardEmpty = false;
}

int TGenerator::PasteFromClipboard()
{
    if (m_clipboardEmpty)
        return -1;
    return m_list.Append(m_clipboard);
}

TEditingGuard::TEditingGuard(TGeneratorList &list, TTreeData &entry) : m_list(list), m_entry(&entry)
{
    m_entry->editing = true;
    // The signal comes before the erase, so Get(index) still yields the entry that is leaving. It
    // is compared by address because a sort may have changed its row since the guard was made.
    connect(&m_list, &TGeneratorList::aboutToRemove, this, [this](int index) {
        if (m_entry && &m_list.Get(index) == m_entry)
            release();
    });
    connect(&m_list, &TGeneratorList::aboutToReset, this, [this] {
        if (m_entry)
            release();
    });
}

TEditingGuard::~TEditingGuard()
{
    if (m_entry)
        m_entry->editing = false;
}

void TEditingGuard::release()
{
    m_entry = nullptr;
    Q_EMIT entryRemoved();
}
