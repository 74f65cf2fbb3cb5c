#include "generator/generator.h"

#include "can/candriver.h"
#include "timing/timemanager.h"

TGenerator::TGenerator(QObject *parent) : QObject(parent) {}

TGenerator::~TGenerator() = default;

uint64_t TGenerator::nowMs() const
{
    return m_timeManager ? uint64_t(m_timeManager->GetTimestamp() / 1000) : 0;
}

bool TGenerator::transmit(TTreeData &entry)
{
    if (!m_driver)
        return false;
    m_driver->Transmit(entry.msg); // a refused frame is not noticed: count counts attempts
    ++entry.count;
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

    const uint64_t now = nowMs();
    for (int i = 0; i < m_list.Count(); ++i) {
        TTreeData &entry = m_list.Get(i);
        entry.count = 0;
        if (entry.editing || !entry.running)
            continue;
        entry.nextDue = uint32_t(now + entry.period);
        transmit(entry);
    }
    emit repaintRequested();
    emit transmissionStarted();
}

void TGenerator::CyclicTick()
{
    if (!m_timeManager)
        return;
    // Timers fire once per start: re-arm first, so that the next tick comes
    // whatever the transmissions below do.
    if (TMsTimer *timer = m_timeManager->GetTimer(m_timerIndex))
        timer->Start(1);

    const uint64_t now = nowMs();
    const int count = m_list.Count();
    for (int i = 0; i < count; ++i) {
        TTreeData &entry = m_list.Get(i);
        if (entry.editing || !entry.running)
            continue;
        if (now >= uint64_t(entry.nextDue)) {
            // Counted from this tick, not from the due time: a late tick is not made up.
            entry.nextDue = uint32_t(now + entry.period);
            transmit(entry);
        }
    }
}

void TGenerator::StopTransmission()
{
    m_measurementRunning = false;
    emit transmissionStopped();
    if (m_timerIndex >= 0 && m_timeManager) {
        if (TMsTimer *timer = m_timeManager->GetTimer(m_timerIndex))
            timer->Stop();
    }
    emit repaintRequested();
}

void TGenerator::TransmitOnKey(char key)
{
    // Character 0 stands for "no key" in an entry, so it is never a trigger.
    if (m_list.IsEmpty() || !m_measurementRunning || key == 0)
        return;
    for (int i = 0; i < m_list.Count(); ++i) {
        TTreeData &entry = m_list.Get(i);
        if (!entry.editing && entry.key == key)
            transmit(entry);
    }
    emit repaintRequested();
}

void TGenerator::TransmitEntry(int index)
{
    if (!m_measurementRunning || index < 0 || index >= m_list.Count())
        return;
    if (transmit(m_list.Get(index)))
        emit repaintRequested();
}

void TGenerator::SetEntryRunning(int index, bool running)
{
    if (index < 0 || index >= m_list.Count())
        return;
    TTreeData &entry = m_list.Get(index);
    entry.running = running;
    if (running && m_timeManager && m_measurementRunning)
        entry.nextDue = uint32_t(nowMs()); // goes out at the next tick
}

void TGenerator::SetClipboardMsg(const TCanMsg &msg)
{
    m_clipboard = TTreeData();
    m_clipboard.msg = msg;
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
