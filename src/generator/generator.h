// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The message generator without its window: the list of messages, their
// transmission during a measurement (once at the start, cyclically by period,
// on trigger keys, on request) and the generator's private message clipboard.
// The generator window shows and edits this object; the measurement control
// hands it the driver and the time manager and calls its start and stop hooks.
// Everything here runs on the main thread.

#include "can/canmsg.h"
#include "generator/generatorlist.h"

#include <QObject>

class TCanDriver;
class TTimeManager;

class TGenerator : public QObject {
    Q_OBJECT
public:
    explicit TGenerator(QObject *parent = nullptr);
    ~TGenerator() override;

    TGeneratorList &List() { return m_list; }
    const TGeneratorList &List() const { return m_list; }

    // The measurement's time manager and driver; not owned. Set by the
    // measurement control before StartTransmission and cleared after the stop.
    TTimeManager *TimeManager() const { return m_timeManager; }
    void SetTimeManager(TTimeManager *timeManager) { m_timeManager = timeManager; }
    TCanDriver *Driver() const { return m_driver; }
    void SetDriver(TCanDriver *driver) { m_driver = driver; }
    // Index of the generator's timer in the time manager, -1 when none was created.
    int TimerIndex() const { return m_timerIndex; }
    // True between StartTransmission and StopTransmission, which the measurement
    // control calls when the measurement becomes running and stopped.
    bool MeasurementRunning() const { return m_measurementRunning; }

    // Start hook: creates the generator's 1 ms timer, zeroes every count and
    // sends every message whose cyclic transmission is on once.
    void StartTransmission();
    // The timer callback: re-arms the timer and sends every due message.
    void CyclicTick();
    // Stop hook: stops the timer; counts stay until the next start.
    void StopTransmission();
    // Sends every message bound to this key (exact character), while a
    // measurement runs.
    void TransmitOnKey(char key);
    // Sends the entry once if a driver is set and a measurement runs (double
    // click); counts it and asks for a repaint.
    void TransmitEntry(int index);
    // The entry's check box: on sets running and, during a measurement, makes
    // it due at the next tick; off clears running.
    void SetEntryRunning(int index, bool running);
    // The entry's period may have changed (edit dialog): during a measurement
    // its transmit stamps are sized again.
    void EntryChanged(int index);
    // How the entry really went out over the last second of the measurement;
    // empty (no transmissions, zero span) outside a measurement.
    TTransmitStamps::Summary RealPeriod(int index) const;

    // The message clipboard (never the system clipboard).
    bool ClipboardEmpty() const { return m_clipboardEmpty; }
    const TTreeData &ClipboardMsg() const { return m_clipboard; }
    // A traced frame becomes the clipboard entry: period 100, cyclic off, no key.
    // A CAN FD frame (msg.fd) brings its payload; its error state is the bus's, not the message's.
    void SetClipboardMsg(const TCanMsg &msg, const uint8_t *fdPayload = nullptr);
    // Copies the whole entry, comment included.
    void CopyToClipboard(int index);
    // Appends a copy of the clipboard entry; -1 when the clipboard is empty.
    int PasteFromClipboard();

Q_SIGNALS:
    // The list's cells changed (counts, check boxes); the window repaints.
    void repaintRequested();
    // The window starts and stops its 100 ms refresh with these.
    void transmissionStarted();
    void transmissionStopped();

private:
    bool transmit(TTreeData &entry, int64_t nowUs);
    // Starts the ticks again when they rested (no cyclic message was on).
    void armTicks();
    int64_t nowUs() const;

    TGeneratorList m_list;
    TTimeManager *m_timeManager = nullptr;
    TCanDriver *m_driver = nullptr;
    int m_timerIndex = -1;
    bool m_measurementRunning = false;
    TTreeData m_clipboard;
    bool m_clipboardEmpty = true;
};

// Marks an entry as being edited while the guard lives, so that ticks, keys and
// double clicks skip it while the edit dialog is open; cleared on every way
// out. The entry may leave the list meanwhile (deleted, cut, list cleared or
// loaded): the guard then lets go of it and says so.
class TEditingGuard final : public QObject {
    Q_OBJECT
public:
    TEditingGuard(TGeneratorList &list, TTreeData &entry);
    ~TEditingGuard() override;

    // The entry being edited; nullptr once it has left the list.
    TTreeData *Entry() const { return m_entry; }

Q_SIGNALS:
    void entryRemoved();

private:
    void release();

    TGeneratorList &m_list;
    TTreeData *m_entry;
};
