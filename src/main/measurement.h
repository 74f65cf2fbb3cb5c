// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The measurement control: starts and stops a measurement, owns its driver and
// time manager, routes every received and transmitted frame to the counters,
// the bus load, the message list and the scripts, and keeps the status bar
// fresh. It holds no widgets: what it does to windows goes through
// TMeasurementView. Everything runs on the main thread.

#include "can/candriver.h"
#include "can/canmsg.h"
#include "replay/replaymanager.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

class TMeasurementView;
class TOutputLines;
class TMessageList;
class TMessageFilterManager;
class TBusloadEstimator;
class TRunningIndicator;
class TScriptHandler;
class TGenerator;
class TCanDriver;
class TTimeManager;
class TSignalDatabases;
class TTraceRecorder;
struct ExplorerSettings;

// The long-lived objects a measurement uses; none is owned.
struct TMeasurementParts {
    TOutputLines &output;            // the output window's lines
    TMessageList &messageList;       // the trace store
    TMessageFilterManager &filters;  // attached to the message list
    TBusloadEstimator &busload;
    TRunningIndicator &indicator;
    TScriptHandler &scripts;
    TGenerator &generator;
    ExplorerSettings &explorer;      // CAN settings and the script list
    TSignalDatabases *databases = nullptr; // loaded again at a start when a file changed; none: no databases
};

class TMeasurement final : public QObject {
    Q_OBJECT
public:
    static constexpr int StatusIntervalMs = 500; // tmrMeasurement
    static constexpr int MaxBusStateLines = 100;  // lines for changes of the bus state per measurement

    // Builds the driver for a hardware type and channel: true with the driver,
    // false for an unknown type; a constructor's exception passes through.
    using DriverFactory = std::function<bool(std::unique_ptr<TCanDriver> &driver, int32_t hardware, int32_t channel)>;

    TMeasurement(TMeasurementView &view, const TMeasurementParts &parts, QObject *parent = nullptr);
    ~TMeasurement() override;

    // actMeasureStartExecute: true when the measurement is running afterwards.
    bool Start();
    // actMeasureStopExecute; does nothing while stopped.
    void Stop();
    // FormKeyPress: during a measurement the generator's trigger keys, then the
    // scripts' "OnKey"; while stopped nothing.
    void KeyPress(char key);
    // A configuration is replaced (new, opened, dropped): a running measurement
    // stops, then the trace store, the output window and the trace view are
    // emptied together.
    void StopAndClearForNewConfiguration();

    // The driver's events.
    void HandleMsgReceived(const TCanMsg &msg);
    void HandleMsgTransmitted(const TCanMsg &msg);
    void HandleFdMsgReceived(const TCanFdMsg &msg);
    void HandleFdMsgTransmitted(const TCanFdMsg &msg);
    // A change of the controller's state: one output line (up to
    // MaxBusStateLines per measurement, the rest counted) and the panel.
    void HandleBusStateChanged(const TCanBusStatus &status);
    // tmrMeasurementTimer: the running indicator advances, the status bar updates.
    void TimerTick();

    // Status bar: zeros and the indicator at rest; the current figures.
    void ResetStatusBar();
    void UpdateStatusBar();

    bool MeasurementRunning() const { return m_running; }
    uint32_t TxCount() const { return m_txCount; }
    uint32_t RxCount() const { return m_rxCount; }
    uint64_t StartTimeMs() const { return m_startTimeMs; }
    TCanDriver *Driver() const { return m_driver.get(); }
    TTimeManager *TimeManager() const { return m_timeManager.get(); }
    TScriptHandler &Scripts() const { return m_parts.scripts; }
    bool StatusTimerActive() const { return m_statusTimer.isActive(); }
    // The log replays of the running measurement.
    const TReplayManager &Replays() const { return m_replays; }
    // The time stamp of the frame the driver transmitted last.
    int64_t LastTransmitStamp() const { return m_lastTransmitStamp; }

Q_SIGNALS:
    // The measurement stopped without being asked to (out of memory).
    void stoppedByItself();

public:

    // Replaces CreateCanDriver (a PCAN-Basic library of its own, tests).
    void SetDriverFactory(DriverFactory factory) { m_driverFactory = std::move(factory); }
    // Gets every frame stored in the trace as it is stored (a log written as
    // the frames come); not owned; nullptr for none.
    void SetTraceRecorder(TTraceRecorder *recorder) { m_recorder = recorder; }
    // The trace found no memory for a frame: the measurement stopped (the
    // trace keeps what it holds) and said so in the output window.
    bool StoppedOutOfMemory() const { return m_outOfMemoryStop; }

    // Builds each measurement's time manager (tests of long runs start its clock late).
    using TimeManagerFactory = std::function<std::unique_ptr<TTimeManager>()>;
    void SetTimeManagerFactory(TimeManagerFactory factory) { m_timeManagerFactory = std::move(factory); }

private:
    void SetMeasurementRunning(bool running);
    void SetWorkingDirectory();
    void reportRefusedFrames();
    void reportUnsendableIds();
    void traced(int32_t index);
    void reportBusState(const TCanBusStatus &status);
    uint64_t nowMs() const;

    TMeasurementView &m_view;
    TMeasurementParts m_parts;
    DriverFactory m_driverFactory;
    TimeManagerFactory m_timeManagerFactory;
    TTraceRecorder *m_recorder = nullptr;
    std::unique_ptr<TCanDriver> m_driver;           // owned; from a successful connect to the stop
    std::unique_ptr<TTimeManager> m_timeManager;    // owned; for one measurement
    bool m_running = false;
    bool m_receptionStopReported = false; // the line for a driver that gave up receiving was written
    bool m_busOffReported = false;        // the line for a bus-off was written
    int m_busStateLines = 0;              // lines written for changes of the bus state
    uint64_t m_busStateLinesLeftOut = 0;  // changes beyond MaxBusStateLines, told at the stop
    bool m_refusedFramesReported = false; // the line for frames the loopback refused was written
    int m_unsendableIdsReported = 0;      // identifiers the driver could not send that have their line
    bool m_outOfMemoryStop = false;       // the trace ran out of memory in this measurement
    uint64_t m_startTimeMs = 0; // time manager milliseconds when the measurement became running
    uint32_t m_txCount = 0;     // frames confirmed by OnMsgTransmitted in this measurement
    uint32_t m_rxCount = 0;     // frames delivered by OnMsgReceived in this measurement
    int64_t m_lastTransmitStamp = 0; // microseconds
    TReplayManager m_replays;
    QTimer m_statusTimer;       // tmrMeasurement, 500 ms, active only while running
};
