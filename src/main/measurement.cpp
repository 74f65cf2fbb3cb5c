// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/measurement.h"

#include "can/candriver.h"
#include "can/candriverfactory.h"
#include "can/canerrortext.h"
#include "can/identifiertext.h"
#include "can/loopbackdriver.h"
#include "config/explorersettings.h"
#include "generator/generator.h"
#include "main/busloadestimator.h"
#include "main/measurementview.h"
#include "main/outputlines.h"
#include "main/runningindicator.h"
#include "main/statuspanels.h"
#include "scripting/scripthandler.h"
#include "signals/signaldatabases.h"
#include "timing/timemanager.h"
#include "timing/timeofdaytext.h"
#include "trace/messagelist.h"
#include "trace/tracerecorder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTime>

#include <exception>

TMeasurement::TMeasurement(TMeasurementView &view, const TMeasurementParts &parts, QObject *parent)
    : QObject(parent), m_view(view), m_parts(parts)
{
    m_driverFactory = [this](std::unique_ptr<TCanDriver> &driver, int32_t hardware, int32_t channel) {
        return CreateCanDriver(driver, hardware, channel, {}, m_parts.explorer.CanInterface.toStdString());
    };
    m_parts.messageList.SetFilterManager(&m_parts.filters);
    m_statusTimer.setInterval(StatusIntervalMs);
    connect(&m_statusTimer, &QTimer::timeout, this, &TMeasurement::TimerTick);
}

TMeasurement::~TMeasurement()
{
    // The driver and time manager must not outlive the window that owns us; the
    // owner stops a running measurement first, this is the last resort.
    if (m_running)
        Stop();
    m_driver.reset();
    m_timeManager.reset();
}

uint64_t TMeasurement::nowMs() const
{
    return m_timeManager ? uint64_t(m_timeManager->GetTimestamp() / 1000) : 0;
}

bool TMeasurement::Start()
{
    if (m_running)
        return true;
    TOutputLines &output = m_parts.output;
    TScriptHandler &scripts = m_parts.scripts;
    ExplorerSettings &explorer = m_parts.explorer;

    output.Clear();
    if (explorer.RemoveMissingScripts() > 0)
        m_view.scriptListChanged();
    // A script that is gone would otherwise just not run.
    for (const QString &script : std::as_const(explorer.MissingScripts))
        output.Add(QStringLiteral("[ERROR] Script file not found: ") + script);
    explorer.MissingScripts.clear();
    // A database that is missing or broken is reported; the measurement starts all the same.
    if (m_parts.databases)
        m_parts.databases->LoadIfChanged(explorer.Databases, [&output](const QString &line) { output.Add(line); });
    // The scripts compile against them: signal names written as literals are checked then.
    scripts.SetDatabases(m_parts.databases ? &m_parts.databases->Set() : nullptr);
    ResetStatusBar();
    scripts.Output = &output;
    scripts.ScriptFiles = &explorer.Scripts;

    try {
        if (!scripts.LoadScripts()) {
            output.Add(QStringLiteral("Start of measurement aborted."));
            return false;
        }
        // The generator's first frames go out before OnStart runs; the scripts
        // see them once every script has started.
        scripts.HoldMessagesUntilStarted();

        m_driver.reset();
        std::unique_ptr<TCanDriver> driver;
        if (!m_driverFactory(driver, explorer.CanHardware, explorer.CanChannel)) {
            output.Add(QStringLiteral("[ERROR] Could not construct CAN driver object."));
            output.Add(QStringLiteral("Start of measurement aborted."));
            return false;
        }
        m_driver = std::move(driver);
    } catch (const std::exception &e) {
        // A script file that cannot be read, a driver that refuses the hardware
        // type or channel: the general error report; the measurement stays stopped.
        m_driver.reset();
        m_view.reportError(QString::fromUtf8(e.what()));
        return false;
    }

    m_driver->OnMsgReceived = TCanMsgEvent(this, [](void *self, TCanDriver *, const TCanMsg &msg) {
        static_cast<TMeasurement *>(self)->HandleMsgReceived(msg);
    });
    m_driver->OnMsgTransmitted = TCanMsgEvent(this, [](void *self, TCanDriver *, const TCanMsg &msg) {
        static_cast<TMeasurement *>(self)->HandleMsgTransmitted(msg);
    });
    m_driver->OnFdMsgReceived = TCanFdMsgEvent(this, [](void *self, TCanDriver *, const TCanFdMsg &msg) {
        static_cast<TMeasurement *>(self)->HandleFdMsgReceived(msg);
    });
    m_driver->OnFdMsgTransmitted = TCanFdMsgEvent(this, [](void *self, TCanDriver *, const TCanFdMsg &msg) {
        static_cast<TMeasurement *>(self)->HandleFdMsgTransmitted(msg);
    });
    m_driver->SetBaudrate(explorer.CanBaudrate);
    m_driver->SetFdMode(explorer.CanFd, uint32_t(explorer.CanDataBitrate));

    if (!m_driver->Connect()) {
        // The interface name is the user's text: never a format.
        const QString where =
            explorer.CanName + QStringLiteral(" (channel ") + QString::number(explorer.CanChannel) + QStringLiteral(").");
        output.Add(QStringLiteral("[ERROR] Could not connect to ") + where);
        const std::string reason = m_driver->ConnectError(); // "can0: No such device"
        if (!reason.empty())
            output.Add(QStringLiteral("[ERROR] ") + QString::fromStdString(reason) + QStringLiteral("."));
        output.Add(QStringLiteral("Start of measurement aborted."));
        m_view.showConnectionError(QStringLiteral("Could not connect to ") + where);
        m_driver.reset();
        return false;
    }

    m_rxCount = 0;
    m_txCount = 0;
    m_receptionStopReported = false;
    m_busOffReported = false;
    m_busStateLines = 0;
    m_busStateLinesLeftOut = 0;
    m_refusedFramesReported = false;
    m_unsendableIdsReported = 0;
    m_outOfMemoryStop = false;
    m_timeManager = m_timeManagerFactory ? m_timeManagerFactory() : std::make_unique<TTimeManager>();
    m_driver->SetTimeManager(m_timeManager.get());
    m_parts.busload.TimeManager = m_timeManager.get();
    m_parts.generator.SetTimeManager(m_timeManager.get());
    m_parts.generator.SetDriver(m_driver.get());
    m_parts.messageList.Clear();
    // Time stamp 0 on the wall clock, for log formats that keep absolute times.
    m_parts.messageList.SetStartTime(QDateTime::currentMSecsSinceEpoch() * 1000 - m_timeManager->GetTimestamp());

    output.Add(QStringLiteral("Start of measurement at ") + LongTimeText(QTime::currentTime()) + QStringLiteral("."));
    output.Add(QStringLiteral("Using ") + explorer.CanName + QStringLiteral(" on channel ") +
               QString::number(explorer.CanChannel) + QStringLiteral(" (") +
               QString::number(m_driver->GetBaudrate()) +
               (m_driver->FdMode() ? QStringLiteral(" bits/sec, CAN FD data phase %1 bits/sec).").arg(m_driver->GetDataBitrate())
                                   : QStringLiteral(" bits/sec).")));

    // The state the interface opened with is told when it is not the usual
    // one; every change from here on is told as it happens.
    const TCanBusState opened = m_driver->BusStatus().state;
    if (opened != TCanBusState::ErrorActive && opened != TCanBusState::Unknown)
        reportBusState(m_driver->BusStatus());
    m_view.setStatusPanelText(StatusPanelBusState, BusStateText(m_driver->BusStatus()));
    m_driver->OnBusStateChanged = TCanBusStateEvent(this, [](void *self, TCanDriver *, const TCanBusStatus &status) {
        static_cast<TMeasurement *>(self)->HandleBusStateChanged(status);
    });

    // The scripts get the driver and the time manager before the generator
    // sends its first frames: those reach OnMessage after OnStart, and
    // OnMessage may answer them.
    scripts.SetDriver(m_driver.get());
    scripts.SetTimeManager(m_timeManager.get());
    SetMeasurementRunning(true);
    SetWorkingDirectory();

    try {
        scripts.FireOnStart();
    } catch (const std::exception &e) {
        // The measurement keeps running; scripts after the failing one miss "OnStart".
        m_view.reportError(QString::fromUtf8(e.what()));
    }
    // The replays begin once the scripts have started, at one time 0.
    if (m_running)
        m_replays.Start(explorer.Replays, *m_driver, *m_timeManager,
                        TReplayPlayer::TransmitStamp::bind<&TMeasurement::LastTransmitStamp>(this),
                        [this](const QString &line) { m_parts.output.Add(line); });
    return true;
}

void TMeasurement::SetMeasurementRunning(bool running)
{
    m_running = running;
    m_view.setMeasurementActions(running);
    m_parts.indicator.Reset();
    m_view.uncheckTracePause();
    if (running) {
        m_view.traceMeasurementStarted();
        m_parts.generator.StartTransmission();
    } else {
        m_view.traceMeasurementStopped();
        m_parts.generator.StopTransmission();
    }
    m_view.setRunningIndicator(m_parts.indicator.GetIndicatorChar());
    if (running) {
        m_statusTimer.start();
        m_startTimeMs = nowMs();
        m_parts.busload.BitRate = int32_t(m_driver->GetBaudrate());
        m_parts.busload.DataBitRate = int32_t(m_driver->GetDataBitrate()); // 0: the nominal rate
    } else {
        m_statusTimer.stop();
    }
    m_parts.busload.SetRunning(running);
    if (!running)
        UpdateStatusBar();
}

void TMeasurement::Stop()
{
    if (!m_running)
        return;
    if (m_replays.Running()) {
        m_replays.Stop(); // nothing is replayed once the scripts stop
        m_view.replayPositionsChanged();
    }
    try {
        m_parts.scripts.FireOnStop(); // reports its scripts' runtime errors itself
    } catch (const std::exception &e) {
        // Nothing a script does may keep the measurement from stopping.
        m_parts.output.Add(QStringLiteral("Runtime error: ") + QString::fromUtf8(e.what()));
    }
    SetMeasurementRunning(false);
    if (const uint64_t errors = m_driver->ErrorFrameCount())
        m_parts.output.Add(QStringLiteral("[ERROR] The bus reported ") + QString::number(errors) +
                           QStringLiteral(" error frames."));
    QString classes;
    for (unsigned bit = 0; bit < TCanDriver::ErrorClassCount; ++bit) {
        if (const uint64_t count = m_driver->ErrorFramesOfClass(bit))
            classes += (classes.isEmpty() ? QString() : QStringLiteral(", ")) +
                       QString::fromLatin1(CanErrorClassName(bit)) + QLatin1Char(' ') +
                       QString::number(count);
    }
    if (!classes.isEmpty())
        m_parts.output.Add(QStringLiteral("Error frames by class: ") + classes + QLatin1Char('.'));
    if (const uint64_t fdRefused = m_driver->FdRefusedFrames())
        m_parts.output.Add(QStringLiteral("[ERROR] The CAN interface carries no CAN FD frames: %1 CAN FD frames were "
                                          "not sent.")
                               .arg(fdRefused));
    if (m_busStateLinesLeftOut)
        m_parts.output.Add(QStringLiteral("[ERROR] %1 further changes of the bus state were not written.")
                               .arg(m_busStateLinesLeftOut));
    reportRefusedFrames();
    reportUnsendableIds();
    if (const uint64_t unsendable = m_driver->UnsendableFrames())
        m_parts.output.Add(QStringLiteral("[ERROR] The CAN interface refused %1 frames whose identifier does not fit "
                                          "their frame format.")
                               .arg(unsendable));
    m_timeManager->FreeTimers();
    m_parts.scripts.UnloadScripts();

    m_driver->SetTimeManager(nullptr);
    m_timeManager.reset();
    m_driver.reset();
    // Nobody keeps a reference to the freed driver and time manager; the next
    // start hands out new ones.
    m_parts.busload.TimeManager = nullptr;
    m_parts.generator.SetTimeManager(nullptr);
    m_parts.generator.SetDriver(nullptr);
    m_parts.scripts.SetDriver(nullptr);
    m_parts.scripts.SetTimeManager(nullptr);

    m_view.traceRebuild();
    m_parts.output.Add(QStringLiteral("End of measurement at ") + LongTimeText(QTime::currentTime()) + QStringLiteral("."));
}

void TMeasurement::StopAndClearForNewConfiguration()
{
    if (m_running)
        Stop();
    m_parts.messageList.Clear();
    m_parts.output.Clear();
    m_view.traceResetView();
}

void TMeasurement::HandleMsgReceived(const TCanMsg &msg)
{
    if (!msg.error) // error frames are counted by the driver
        ++m_rxCount;
    m_parts.busload.AddMessage(msg);
    traced(m_parts.messageList.Add(msg, dirReceived)); // the filters act here, only on the trace
    if (!msg.remote && !msg.error && !msg.fd) // the scripts' record holds classic data frames only
        m_parts.scripts.FireOnMessage(msg);
}

void TMeasurement::HandleFdMsgReceived(const TCanFdMsg &msg)
{
    ++m_rxCount;
    m_parts.busload.AddFdMessage(msg.msg);
    traced(m_parts.messageList.Add(msg, dirReceived));
    m_parts.scripts.FireOnFdMessage(msg);
}

void TMeasurement::HandleFdMsgTransmitted(const TCanFdMsg &msg)
{
    ++m_txCount;
    m_lastTransmitStamp = msg.msg.timestamp;
    m_parts.busload.AddFdMessage(msg.msg);
    traced(m_parts.messageList.Add(msg, dirTransmitted));
}

void TMeasurement::HandleMsgTransmitted(const TCanMsg &msg)
{
    ++m_txCount;
    m_lastTransmitStamp = msg.timestamp;
    m_parts.busload.AddMessage(msg);
    traced(m_parts.messageList.Add(msg, dirTransmitted));
}

void TMeasurement::HandleBusStateChanged(const TCanBusStatus &status)
{
    reportBusState(status);
    m_view.setStatusPanelText(StatusPanelBusState, BusStateText(status));
}

void TMeasurement::reportBusState(const TCanBusStatus &status)
{
    // A bus that flaps between two states would fill the output window.
    if (m_busStateLines >= MaxBusStateLines) {
        ++m_busStateLinesLeftOut;
        return;
    }
    ++m_busStateLines;
    if (status.state == TCanBusState::BusOff)
        m_busOffReported = true;
    m_parts.output.Add(BusStateLine(status));
}

void TMeasurement::traced(int32_t index)
{
    if (index >= 0) {
        if (m_recorder)
            m_recorder->traced(*m_parts.messageList.Get(index));
        return;
    }
    if (!m_parts.messageList.OutOfMemory() || m_outOfMemoryStop || !m_running)
        return;
    // Frames that find no room would be lost without a word: the measurement
    // stops, once the driver or timer pass that delivered this frame is over.
    m_outOfMemoryStop = true;
    m_parts.output.Add(QStringLiteral("[ERROR] Out of memory: the measurement stops. The trace keeps its %1 messages.")
                           .arg(m_parts.messageList.Count()));
    QTimer::singleShot(0, this, [this] {
        if (!m_running)
            return;
        Stop();
        Q_EMIT stoppedByItself();
    });
}

void TMeasurement::KeyPress(char key)
{
    if (!m_running)
        return;
    m_parts.generator.TransmitOnKey(key);
    try {
        m_parts.scripts.FireOnKey(key);
    } catch (const std::exception &e) {
        m_view.reportError(QString::fromUtf8(e.what()));
    }
}

void TMeasurement::TimerTick()
{
    m_parts.indicator.Advance();
    UpdateStatusBar();
    if (m_replays.Running())
        m_view.replayPositionsChanged();
    // An adapter that keeps failing reads stops reception while transmitting
    // may go on: say so once, or the trace would just fall silent.
    if (m_driver && !m_receptionStopReported && m_driver->ReceptionFailed()) {
        m_receptionStopReported = true;
        m_parts.output.Add(QStringLiteral("[ERROR] Reception stopped: the CAN interface does not answer."));
    }
    if (m_driver && !m_busOffReported && m_driver->BusOff()) {
        m_busOffReported = true;
        m_parts.output.Add(QStringLiteral("[ERROR] Bus off: the CAN controller has left the bus."));
    }
    reportRefusedFrames();
    reportUnsendableIds();
}

void TMeasurement::reportUnsendableIds()
{
    // One line per identifier, when it is first refused: the trace shows only
    // what really went out, so a frame that never appears is explained.
    if (!m_driver)
        return;
    for (; m_unsendableIdsReported < m_driver->UnsendableIdCount(); ++m_unsendableIdsReported) {
        const TUnsendableId &refused = m_driver->UnsendableId(m_unsendableIdsReported);
        m_parts.output.Add(QStringLiteral("[ERROR] Identifier %1 does not fit a%2 frame: the CAN interface does not "
                                          "send it.")
                               .arg(identifierText(refused.id, refused.ext),
                                    refused.ext ? QStringLiteral("n extended") : QStringLiteral(" standard")));
    }
}

void TMeasurement::reportRefusedFrames()
{
    // Once per measurement: a script that keeps answering would otherwise
    // write a line every half second.
    if (!m_driver || m_refusedFramesReported || m_driver->RefusedFrames() == 0)
        return;
    m_refusedFramesReported = true;
    m_parts.output.Add(QStringLiteral("[ERROR] The loopback interface refused frames: scripts answered received "
                                      "frames more than %1 deep or with more than %2 frames at once.")
                           .arg(TLoopBackDriver::MaxNesting)
                           .arg(TLoopBackDriver::MaxFramesPerBurst));
}

void TMeasurement::ResetStatusBar()
{
    m_view.setRunningIndicator(m_parts.indicator.GetIndicatorChar());
    m_view.setStatusPanelText(StatusPanelTime, RunningTimeText(0));
    m_view.setStatusPanelText(StatusPanelBusload, BusloadText(0));
    m_view.setStatusPanelText(StatusPanelTx, TxText(0));
    m_view.setStatusPanelText(StatusPanelRx, RxText(0));
    m_view.setStatusPanelText(StatusPanelBusState, QString());
}

void TMeasurement::UpdateStatusBar()
{
    m_view.setRunningIndicator(m_parts.indicator.GetIndicatorChar());
    // Without a time manager (after the stop) the clock reads 0, as the status
    // bar of a stopped measurement keeps its last running time.
    if (m_timeManager)
        m_view.setStatusPanelText(StatusPanelTime, RunningTimeText(int64_t(nowMs() - m_startTimeMs)));
    if (m_driver) { // the counters change without a change of the state
        m_driver->RefreshBusStatus();
        m_view.setStatusPanelText(StatusPanelBusState, BusStateText(m_driver->BusStatus()));
    }
    if (m_view.tracePaused())
        return; // the next update covers the whole pause
    m_parts.busload.Update();
    m_view.setStatusPanelText(StatusPanelBusload, BusloadText(m_running ? m_parts.busload.Load : 0));
    m_view.setStatusPanelText(StatusPanelTx, TxText(m_txCount));
    m_view.setStatusPanelText(StatusPanelRx, RxText(m_rxCount));
}

void TMeasurement::SetWorkingDirectory()
{
    const QString config = m_view.configFileName();
    if (config != QLatin1String("Untitled") && QFileInfo::exists(config))
        QDir::setCurrent(QFileInfo(config).absolutePath());
    else
        QDir::setCurrent(QCoreApplication::applicationDirPath());
}
