// The script handler: load, events, unload.

#include "scripting/scripthandler.h"

#include "scripting/scriptengine.h"

#include <QFileInfo>

TScriptHandler::TScriptHandler() = default;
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

    UnloadScripts();
    bool result = true;
    try {
        for (const QString &path : *ScriptFiles) {
            auto script = std::make_unique<TCustomPascalScript>();
            script->Output = Output;
            script->Driver = m_driver;
            script->TimeManager = m_timeManager;
            script->RuntimeErrorHandler = m_runtimeErrorHandler;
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
        UnloadScripts();
        throw;
    }
    if (!result)
        UnloadScripts();
    return result;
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

void TScriptHandler::FireOnStart()
{
    for (size_t i = 0; i < m_loadedScripts.size(); ++i)
        m_loadedScripts[i]->RunOnStart();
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
    TScriptMsg scriptMsg;
    scriptMsg.id = msg.id;
    scriptMsg.dlc = msg.dlc;
    scriptMsg.ext = msg.ext;
    const int count = msg.dlc < 8 ? msg.dlc : 8;
    for (int i = 0; i < count; ++i)
        scriptMsg.data[i] = msg.data[i];

    for (size_t i = 0; i < m_loadedScripts.size(); ++i)
        m_loadedScripts[i]->RunOnMessage(scriptMsg); // takes it by value into the script
}

void TScriptHandler::UnloadScripts()
{
    m_loadedScripts.clear();
}
