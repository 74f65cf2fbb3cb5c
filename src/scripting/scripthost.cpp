// SPDX-License-Identifier: GPL-3.0-or-later
// The script object without Qt: compile, messages and the event procedures.

#include "scripting/scriptstate.h"

#include "can/canmsg.h"
#include "scripting/scriptwatchdog.h"
#include "timing/timemanager.h"

#include <charconv>
#include <cstring>

namespace {

TScriptHost::CompileMessage::Kind messageKind(engine::MessageKind kind)
{
    switch (kind) {
    case engine::MessageKind::Error: return TScriptHost::CompileMessage::Error;
    case engine::MessageKind::Warning: return TScriptHost::CompileMessage::Warning;
    case engine::MessageKind::Hint: return TScriptHost::CompileMessage::Hint;
    }
    return TScriptHost::CompileMessage::Error;
}

// Runs an event procedure, timed by the watchdog; its runtime errors are the
// caller's business, an interrupt is reported here.
template <typename Call>
void runUncaptured(TScriptHost &script, Call &&call)
{
    TScriptCall timed(script.Watchdog());
    try {
        call();
    } catch (const engine::ScriptRuntimeError &error) {
        if (script.handledAsInterrupt(error))
            return;
        throw EScriptRuntimeError(script.locatedError(error.what(), error.row(), error.column()));
    }
}

// Seconds as the interrupt line writes them: "10", "2.5", "0.05".
std::string secondsText(double seconds)
{
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, seconds, std::chars_format::fixed);
    return std::string(text, written.ptr);
}

} // namespace

TScriptFdMsg toScriptFdMsg(const TCanFdMsg &msg)
{
    TScriptFdMsg scriptMsg;
    scriptMsg.id = msg.msg.id;
    scriptMsg.dlc = msg.msg.dlc & 15;
    scriptMsg.len = CanFdLength(scriptMsg.dlc);
    std::memcpy(scriptMsg.data, msg.data, scriptMsg.len);
    scriptMsg.ext = msg.msg.ext;
    scriptMsg.brs = msg.msg.brs;
    scriptMsg.esi = msg.msg.esi;
    return scriptMsg;
}

TScriptMsg toScriptMsg(const TCanMsg &msg)
{
    TScriptMsg scriptMsg;
    scriptMsg.id = msg.id;
    scriptMsg.dlc = msg.dlc;
    scriptMsg.ext = msg.ext;
    const int count = msg.dlc < 8 ? msg.dlc : 8;
    for (int i = 0; i < count; ++i)
        scriptMsg.data[i] = msg.data[i];
    return scriptMsg;
}

TScriptHost::TScriptHost(RtlFormatSettingsSource formatSettings) : m_state(std::make_unique<State>())
{
    registerScriptInterface(*this, m_state->program, formatSettings);
    m_state->program.setDeclarationsOnly(true);
    // The library is fixed and every registration is checked by the tests:
    // a script compiles only what it names.
    m_state->program.setLazyDeclarations(true);
}

TScriptHost::~TScriptHost()
{
    // Timers normally die before their scripts (the stop frees them first);
    // any left must not call into a freed script.
    if (TimeManager)
        detachScriptTimers(*m_state, *TimeManager);
}

void TScriptHost::SetWatchdog(TScriptWatchdog *watchdog)
{
    m_watchdog = watchdog;
    m_state->program.setInterruptFlag(watchdog ? watchdog->flag() : nullptr);
}

bool TScriptHost::compileSource(std::string_view text)
{
    State &s = *m_state;
    s.signalRoutines.beginCompile();
    const bool ok = s.program.compile(text);

    m_compileMessages.clear();
    for (const engine::CompilerMessage &m : s.program.messages())
        m_compileMessages.push_back({messageKind(m.kind), m.row, m.column, m.text});

    s.onStart = s.onStop = s.onKey = s.onMessage = s.onFdMessage = -1;
    if (ok) {
        // Found once here; the events call the prepared entries.
        s.onStart = s.program.findProc("OnStart");
        s.onStop = s.program.findProc("OnStop");
        s.onKey = s.program.findProc("OnKey");
        s.onMessage = s.program.findProc("OnMessage");
        s.onFdMessage = s.program.findProc("OnFdMessage");
        s.signalRoutines.bindMessageEvents(s.program);
    }
    return ok;
}

bool TScriptHost::isCompiled() const { return m_state->program.compiled(); }

std::string TScriptHost::compileMessageLine(const CompileMessage &message)
{
    static const char *const kinds[] = {"Error", "Warning", "Hint"};
    // The module name between "] " and "(" is always empty for a script file.
    return std::string("[") + kinds[message.kind] + "] (" + std::to_string(message.row) + ":" +
           std::to_string(message.column) + "): " + message.text;
}

bool TScriptHost::hasOnStart() const { return m_state->onStart >= 0; }
bool TScriptHost::hasOnStop() const { return m_state->onStop >= 0; }
bool TScriptHost::hasOnKey() const { return m_state->onKey >= 0; }
bool TScriptHost::hasOnMessage() const
{
    return m_state->onMessage >= 0 || m_state->signalRoutines.hasMessageEvents();
}

bool TScriptHost::hasOnFdMessage() const
{
    return m_state->onFdMessage >= 0 || m_state->signalRoutines.hasFdMessageEvents();
}

void TScriptHost::SetDatabases(const TDatabaseSet *databases)
{
    m_state->signalRoutines.setDatabases(databases);
}

const TDatabaseSet *TScriptHost::Databases() const
{
    return m_state->signalRoutines.databases();
}

void TScriptHost::RunOnStart()
{
    State &s = *m_state;
    if (s.onStart >= 0)
        runUncaptured(*this, [&] { s.program.call(s.onStart); });
}

void TScriptHost::RunOnStop()
{
    State &s = *m_state;
    if (s.onStop >= 0)
        runUncaptured(*this, [&] { s.program.call(s.onStop); });
}

void TScriptHost::RunOnKey(char key)
{
    State &s = *m_state;
    if (s.onKey >= 0)
        runUncaptured(*this, [&] { s.program.callChar(s.onKey, key); });
}

void TScriptHost::RunOnMessage(const TScriptMsg &msg)
{
    State &s = *m_state;
    // The message's own event comes first, then the general one.
    const int messageEvent = s.signalRoutines.hasMessageEvents() ? s.signalRoutines.messageEvent(msg.id, msg.ext) : -1;
    for (const int handle : {messageEvent, s.onMessage})
        runCaptured(handle, &msg, sizeof msg);
}

void TScriptHost::RunOnFdMessage(const TScriptFdMsg &msg)
{
    State &s = *m_state;
    // The message's own event for CAN FD frames comes first, then the general one.
    const int messageEvent =
        s.signalRoutines.hasMessageEvents() ? s.signalRoutines.messageEvent(msg.id, msg.ext, true) : -1;
    for (const int handle : {messageEvent, s.onFdMessage})
        runCaptured(handle, &msg, sizeof msg);
}

void TScriptHost::runCaptured(int handle, const void *record, size_t size)
{
    if (handle < 0)
        return;
    TScriptCall timed(m_watchdog);
    try {
        m_state->program.callRecord(handle, record, size);
    } catch (const engine::ScriptRuntimeError &error) {
        if (!handledAsInterrupt(error))
            reportError(locatedError(error.what(), error.row(), error.column()));
    }
}

std::string TScriptHost::locatedError(std::string_view message, int row, int column) const
{
    std::string where;
    const std::string name = scriptName();
    if (!name.empty())
        where = "in '" + name + "'";
    if (row > 0) {
        if (!where.empty())
            where += ' ';
        where += "at " + std::to_string(row) + ":" + std::to_string(column);
    }
    std::string text(message);
    return where.empty() ? text : text + " (" + where + ")";
}

bool TScriptHost::handledAsInterrupt(const engine::ScriptRuntimeError &error)
{
    // The flag stays set until the outermost call has returned, so every
    // script it unwinds sees it; the one that was running reports.
    if (!m_watchdog || !m_watchdog->flag()->isSet())
        return false;
    if (!m_watchdog->claimInterruptReport())
        return true;
    std::string message = engine::kInterruptedMessage;
    if (m_watchdog->boundExceeded())
        message += " after " + secondsText(double(m_watchdog->bound().count()) / 1000.0) + " s";
    reportError(locatedError(message, error.row(), error.column()));
    return true;
}

void TScriptHost::reportTimerError(const std::string &) {}
