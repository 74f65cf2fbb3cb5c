// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The script handler: loads the scripts of the configuration when a
// measurement starts, keeps them compiled while it runs and raises their
// four events ("OnStart", "OnStop", "OnKey", "OnMessage"). Everything here
// runs on the main thread; scripts run one after the other in list order.

#include "can/canmsg.h"
#include "scripting/scriptengine.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TCanDriver;
class TDatabaseSet;
class TTimeManager;
class TScriptWatchdog;

class TScriptHandler final {
public:
    TScriptHandler();
    ~TScriptHandler();
    TScriptHandler(const TScriptHandler &) = delete;
    TScriptHandler &operator=(const TScriptHandler &) = delete;

    // The configuration's script list (full paths, in order); not owned.
    QStringList *ScriptFiles = nullptr;
    // The output window's lines; not owned. Receives the load error line,
    // the scripts' Write output and the runtime errors of OnMessage/OnStop.
    TOutputLines *Output = nullptr;

    // Compiles every script of ScriptFiles. On the first failure writes
    // "[ERROR] Scripts not loaded due to compile error in '<name>'", unloads
    // everything and returns false. False without anything else when
    // ScriptFiles or Output is nil. A file that cannot be read throws
    // std::runtime_error (everything loaded so far is unloaded).
    bool LoadScripts();

    // The databases of the scripts' signal routines (not owned; nullptr:
    // none); LoadScripts compiles against them.
    void SetDatabases(const TDatabaseSet *databases);
    void SetDriver(TCanDriver *driver);
    void SetTimeManager(TTimeManager *timeManager);

    // From now until FireOnStart has run every script's OnStart, frames given
    // to FireOnMessage wait (up to MaxHeldFrames, the rest are counted), so no
    // script sees a frame before all of them have initialised: the generator's
    // first frames and those a script sends in its OnStart.
    void HoldMessagesUntilStarted();
    static constexpr size_t MaxHeldFrames = 10000;
    static constexpr size_t MaxHeldFdFrames = 1000;   // CAN FD frames, held the same way

    // OnStart and OnKey: an uncaught runtime error ends the dispatch of that
    // event and leaves as EScriptRuntimeError (an interrupted call is
    // reported like an OnMessage error and the next script still runs).
    // OnStart then hands the held frames to OnMessage, in their order; frames
    // that did not fit are reported in one output line.
    void FireOnStart();
    void FireOnKey(char key);
    // OnStop never throws for a script runtime error: each one is reported
    // like an OnMessage error and the next script still gets OnStop, so the
    // stop sequence can go on.
    void FireOnStop();
    // Hot path: builds the script record once and runs every script's
    // OnMessage with error capture; allocates nothing per frame.
    void FireOnMessage(const TCanMsg &msg);
    // "OnFdMessage" of every script that has it, with a received CAN FD frame;
    // held as FireOnMessage holds frames while the scripts start.
    void FireOnFdMessage(const TCanFdMsg &msg);

    // Frees every loaded script and forgets the driver and time manager.
    void UnloadScripts();

    TCanDriver *Driver() const { return m_driver; }
    TTimeManager *TimeManager() const { return m_timeManager; }
    int LoadedCount() const { return int(m_loadedScripts.size()); }
    TCustomPascalScript *LoadedScript(int index) const;

    // Bounds every event call and timer callback of the loaded scripts
    // (5 seconds unless changed): one that has not returned by then is
    // interrupted and reported as a runtime error naming its script, and the
    // measurement goes on. Its interrupt() stops the running script at once.
    TScriptWatchdog &Watchdog() { return *m_watchdog; }

    // Where script runtime errors of OnMessage, OnStop and timer callbacks
    // go. Unset (the default), OnMessage/OnStop errors are written to Output
    // as "Runtime error: <message>" and timer callback errors are discarded.
    // trelvano-script sets it to print them on standard error.
    void setRuntimeErrorHandler(std::function<void(const QString &message)> handler);

private:
    void freeScripts();
    void deliverHeldFrames();

    TCanDriver *m_driver = nullptr;
    const TDatabaseSet *m_databases = nullptr;
    TTimeManager *m_timeManager = nullptr;
    std::vector<std::unique_ptr<TCustomPascalScript>> m_loadedScripts; // LoadedScripts, owned
    std::function<void(const QString &)> m_runtimeErrorHandler;
    std::unique_ptr<TScriptWatchdog> m_watchdog;
    bool m_holding = false;           // frames wait for the end of FireOnStart
    std::vector<TCustomPascalScript *> m_receivingScripts; // those with OnMessage or a message event, in order
    std::vector<TCustomPascalScript *> m_fdReceivingScripts; // those with OnFdMessage, in order
    std::vector<TCanFdMsg> m_heldFdFrames;
    std::vector<TCanMsg> m_heldFrames; // its capacity is kept from one start to the next
    size_t m_droppedHeldFrames = 0;
};
