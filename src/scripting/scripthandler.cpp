// SPDX-License-Identifier: GPL-3.0-or-later
// The script handler: load, events, unload.

#include "scripting/scripthandler.h"

#include "scripting/scriptengine.h"
#include "scripting/scriptwatchdog.h"

#include <QFileInfo>

TScriptHandler::TScriptHandler() : m_watchdog(std::make_unique<TScriptWatchdog>()) {}
TScriptHandler::~TScriptHandler() = default;

TCustomPascalScript *TScriptHandler::LoadedScript(int index) const
{
    if (index < 0 || index >= LoadedCount())
        return nullptr;
    return m_loadedScripts[size_t(index)].get();
}

void TScriptHandler::setRuntimeErrorHandler(std::function<void(const QString &)> handler)
{
    m_runtimeErrorHandler = std::move(handler);
    for (auto &script : m_loadedScripts)
        script->RuntimeErrorHandler = m_runtimeErrorHandler;
}

bool TScriptHandler::LoadScripts()
{
    if (!ScriptFiles || !Output)
        return false;

    freeScripts();
    bool result = true;
    try {
        for (const QString &path : *ScriptFiles) {
            auto script = std::make_unique<TCustomPascalScript>();
            script->Output = Output;
            script->Driver = m_driver;
            script->TimeManager = m_timeManager;
            script->RuntimeErrorHandler = m_runtimeErrorHandler;
            script->SetWatchdog(m_watchdog.get());
            script->SetDatabases(m_databases);
            m_loadedScripts.push_back(std::move(script));
            if (!CompileFile(*m_loadedScripts.back(), path, nullptr)) {
                Output->Add(QStringLiteral("[ERROR] Scripts not loaded due to compile error in '")
                            + QFileInfo(path).fileName() + QStringLiteral("'"));
                result = false;
                break;
            }
        }
    } catch (...) {
        // An unreadable file: nothing stays half loaded.
        freeScripts();
        throw;
    }
    if (!result)
        freeScripts();
    m_receivingScripts.clear();
    m_fdReceivingScripts.clear();
    for (auto &script : m_loadedScripts) {
        if (script->hasOnMessage())
            m_receivingScripts.push_back(script.get());
        if (script->hasOnFdMessage())
            m_fdReceivingScripts.push_back(script.get());
    }
    return result;
}

void TScriptHandler::SetDatabases(const TDatabaseSet *databases)
{
    m_databases = databases;
    for (auto &script : m_loadedScripts)
        script->SetDatabases(databases);
}

void TScriptHandler::SetDriver(TCanDriver *driver)
{
    m_driver = driver;
    for (auto &script : m_loadedScripts)
        script->Driver = driver;
}

void TScriptHandler::SetTimeManager(TTimeManager *timeManager)
{
    m_timeManager = timeManager;
    for (auto &script : m_loadedScripts)
        script->TimeManager = timeManager;
}

// The loops index the list afresh at each step: a script's event may, through
// the loopback driver, re-enter the handler before it returns.

void TScriptHandler::HoldMessagesUntilStarted()
{
    m_holding = true;
    m_heldFrames.clear();
    m_heldFrames.reserve(MaxHeldFrames); // once: no allocation while frames arrive
    m_heldFdFrames.clear();
    if (!m_fdReceivingScripts.empty())
        m_heldFdFrames.reserve(MaxHeldFdFrames);
    m_droppedHeldFrames = 0;
}

void TScriptHandler::FireOnStart()
{
    try {
        for (size_t i = 0; i < m_loadedScripts.size(); ++i)
            m_loadedScripts[i]->RunOnStart();
    } catch (...) {
        deliverHeldFrames();
        throw;
    }
    deliverHeldFrames();
}

void TScriptHandler::deliverHeldFrames()
{
    if (!m_holding)
        return;
    m_holding = false;
    // OnMessage may send frames that come back at once: those now go straight
    // through, after the held frame that caused them, as they would have.
    for (size_t i = 0; i < m_heldFrames.size(); ++i)
        FireOnMessage(m_heldFrames[i]);
    m_heldFrames.clear();
    // CAN FD frames come after the classic ones that were held with them.
    for (size_t i = 0; i < m_heldFdFrames.size(); ++i)
        FireOnFdMessage(m_heldFdFrames[i]);
    m_heldFdFrames.clear();
    if (m_droppedHeldFrames > 0 && Output)
        Output->Add(QStringLiteral("[ERROR] %1 frames received while the scripts started did not reach OnMessage.")
                        .arg(m_droppedHeldFrames));
    m_droppedHeldFrames = 0;
}

void TScriptHandler::FireOnStop()
{
    for (size_t i = 0; i < m_loadedScripts.size(); ++i) {
        TCustomPascalScript &script = *m_loadedScripts[i];
        try {
            script.RunOnStop();
        } catch (const EScriptRuntimeError &error) {
            script.reportRuntimeError(QString::fromUtf8(error.what()));
        }
    }
}

void TScriptHandler::FireOnKey(char key)
{
    const size_t count = m_loadedScripts.size();
    for (size_t i = 0; i < count && i < m_loadedScripts.size(); ++i)
        m_loadedScripts[i]->RunOnKey(key);
}

void TScriptHandler::FireOnMessage(const TCanMsg &msg)
{
    // Scripts without OnMessage (or a message event) cost a frame nothing.
    if (m_receivingScripts.empty())
        return;
    if (m_holding) {
        if (m_heldFrames.size() < MaxHeldFrames)
            m_heldFrames.push_back(msg);
        else
            ++m_droppedHeldFrames;
        return;
    }
    const TScriptMsg scriptMsg = toScriptMsg(msg);
    // Each script receives its own copy (a value parameter), so a script that
    // changes its record does not change what the next one sees.
    for (size_t i = 0; i < m_receivingScripts.size(); ++i)
        m_receivingScripts[i]->RunOnMessage(scriptMsg);
}

void TScriptHandler::FireOnFdMessage(const TCanFdMsg &msg)
{
    if (m_fdReceivingScripts.empty())
        return;
    if (m_holding) {
        if (m_heldFdFrames.size() < MaxHeldFdFrames)
            m_heldFdFrames.push_back(msg);
        else
            ++m_droppedHeldFrames;
        return;
    }
    const TScriptFdMsg scriptMsg = toScriptFdMsg(msg);
    for (size_t i = 0; i < m_fdReceivingScripts.size(); ++i)
        m_fdReceivingScripts[i]->RunOnFdMessage(scriptMsg);
}

void TScriptHandler::UnloadScripts()
{
    freeScripts();
    // The driver and the time manager die with the measurement, and the
    // databases may load anew before the next start, which hands out all of
    // them again: no stale reference is kept.
    m_driver = nullptr;
    m_timeManager = nullptr;
    m_databases = nullptr;
}

void TScriptHandler::freeScripts()
{
    m_receivingScripts.clear();
    m_fdReceivingScripts.clear();
    m_loadedScripts.clear();
    m_holding = false;
    m_heldFrames.clear();
    m_heldFdFrames.clear();
    m_droppedHeldFrames = 0;
}
