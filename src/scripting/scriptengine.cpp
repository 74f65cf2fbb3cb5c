// SPDX-License-Identifier: GPL-3.0-or-later
// The script object: compile, messages and the event procedures.

#include "scripting/scriptstate.h"

#include "can/canmsg.h"
#include "scripting/scriptwatchdog.h"
#include "timing/timemanager.h"

namespace {

TCustomPascalScript::Message::Kind messageKind(engine::MessageKind kind)
{
    switch (kind) {
    case engine::MessageKind::Error: return TCustomPascalScript::Message::Error;
    case engine::MessageKind::Warning: return TCustomPascalScript::Message::Warning;
    case engine::MessageKind::Hint: return TCustomPascalScript::Message::Hint;
    }
    return TCustomPascalScript::Message::Error;
}

} // namespace

// Runs an event procedure, timed by the watchdog; its runtime errors are the
// caller's business, an interrupt is reported here.
template <typename Call>
void runUncaptured(TCustomPascalScript &script, Call &&call)
{
    TScriptCall timed(script.Watchdog());
    try {
        call();
    } catch (const engine::ScriptRuntimeError &error) {
        if (script.handledAsInterrupt(error))
            return;
        throw EScriptRuntimeError(script.locatedMessage(error.what(), error.row(), error.column()).toStdString());
    }
}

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

TCustomPascalScript::TCustomPascalScript() : m_state(std::make_unique<State>())
{
    registerScriptInterface(*this, m_state->program);
    m_state->program.setDeclarationsOnly(true);
    // The library is fixed and every registration is checked by the tests:
    // a script compiles only what it names.
    m_state->program.setLazyDeclarations(true);
}

void TCustomPascalScript::SetWatchdog(TScriptWatchdog *watchdog)
{
    m_watchdog = watchdog;
    m_state->program.setInterruptFlag(watchdog ? watchdog->flag() : nullptr);
}

TCustomPascalScript::~TCustomPascalScript()
{
    // Timers normally die before their scripts (the stop frees them first);
    // any left must not call into a freed script.
    if (TimeManager)
        detachScriptTimers(*m_state, *TimeManager);
}

bool TCustomPascalScript::compileText(const QByteArray &text)
{
    State &s = *m_state;
    s.signalRoutines.beginCompile();
    const bool ok = s.program.compile(std::string_view(text.constData(), size_t(text.size())));

    s.messages.clear();
    for (const engine::CompilerMessage &m : s.program.messages())
        s.messages.push_back({messageKind(m.kind), m.row, m.column, QString::fromUtf8(m.text.c_str())});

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

bool TCustomPascalScript::isCompiled() const { return m_state->program.compiled(); }
int TCustomPascalScript::messageCount() const { return int(m_state->messages.size()); }
const TCustomPascalScript::Message &TCustomPascalScript::message(int index) const
{
    return m_state->messages.at(size_t(index));
}

QString TCustomPascalScript::messageLine(const Message &message)
{
    static const char *const kinds[] = {"Error", "Warning", "Hint"};
    // The module name between "] " and "(" is always empty for a script file.
    return QStringLiteral("[%1] (%2:%3): %4")
        .arg(QLatin1String(kinds[message.kind]), QString::number(message.row), QString::number(message.column),
             message.text);
}

bool TCustomPascalScript::hasOnStart() const { return m_state->onStart >= 0; }
bool TCustomPascalScript::hasOnStop() const { return m_state->onStop >= 0; }
bool TCustomPascalScript::hasOnKey() const { return m_state->onKey >= 0; }
bool TCustomPascalScript::hasOnMessage() const
{
    return m_state->onMessage >= 0 || m_state->signalRoutines.hasMessageEvents();
}

bool TCustomPascalScript::hasOnFdMessage() const { return m_state->onFdMessage >= 0; }

void TCustomPascalScript::SetDatabases(const TDatabaseSet *databases)
{
    m_state->signalRoutines.setDatabases(databases);
}

const TDatabaseSet *TCustomPascalScript::Databases() const
{
    return m_state->signalRoutines.databases();
}

void TCustomPascalScript::RunOnStart()
{
    State &s = *m_state;
    if (s.onStart >= 0)
        runUncaptured(*this, [&] { s.program.call(s.onStart); });
}

void TCustomPascalScript::RunOnStop()
{
    State &s = *m_state;
    if (s.onStop >= 0)
        runUncaptured(*this, [&] { s.program.call(s.onStop); });
}

void TCustomPascalScript::RunOnKey(char key)
{
    State &s = *m_state;
    if (s.onKey >= 0)
        runUncaptured(*this, [&] { s.program.callChar(s.onKey, key); });
}

void TCustomPascalScript::RunOnMessage(const TScriptMsg &msg)
{
    State &s = *m_state;
    // The message's own event comes first, then the general one.
    const int messageEvent = s.signalRoutines.hasMessageEvents() ? s.signalRoutines.messageEvent(msg.id, msg.ext) : -1;
    for (const int handle : {messageEvent, s.onMessage}) {
        if (handle < 0)
            continue;
        TScriptCall timed(m_watchdog);
        try {
            s.program.callRecord(handle, &msg, sizeof msg);
        } catch (const engine::ScriptRuntimeError &error) {
            if (!handledAsInterrupt(error))
                reportRuntimeError(locatedMessage(error.what(), error.row(), error.column()));
        }
    }
}

void TCustomPascalScript::RunOnFdMessage(const TScriptFdMsg &msg)
{
    State &s = *m_state;
    if (s.onFdMessage < 0)
        return;
    TScriptCall timed(m_watchdog);
    try {
        s.program.callRecord(s.onFdMessage, &msg, sizeof msg);
    } catch (const engine::ScriptRuntimeError &error) {
        if (!handledAsInterrupt(error))
            reportRuntimeError(locatedMessage(error.what(), error.row(), error.column()));
    }
}

QString TCustomPascalScript::locatedMessage(const std::string &message, int row, int column) const
{
    QString where;
    if (!FileName.isEmpty())
        where = QStringLiteral("in '") + FileName + QLatin1Char('\'');
    if (row > 0) {
        if (!where.isEmpty())
            where += QLatin1Char(' ');
        where += QStringLiteral("at %1:%2").arg(row).arg(column);
    }
    const QString text = QString::fromUtf8(message.c_str());
    return where.isEmpty() ? text : text + QStringLiteral(" (") + where + QLatin1Char(')');
}

bool TCustomPascalScript::handledAsInterrupt(const engine::ScriptRuntimeError &error)
{
    // The flag stays set until the outermost call has returned, so every
    // script it unwinds sees it; the one that was running reports.
    if (!m_watchdog || !m_watchdog->flag()->isSet())
        return false;
    if (!m_watchdog->claimInterruptReport())
        return true;
    QString message = QString::fromUtf8(engine::kInterruptedMessage);
    if (m_watchdog->boundExceeded())
        message += QStringLiteral(" after %1 s").arg(double(m_watchdog->bound().count()) / 1000.0);
    reportRuntimeError(locatedMessage(message.toStdString(), error.row(), error.column()));
    return true;
}

void TCustomPascalScript::reportRuntimeError(const QString &message)
{
    if (RuntimeErrorHandler)
        RuntimeErrorHandler(message);
    else if (Output)
        Output->Add(QStringLiteral("Runtime error: ") + message);
}
