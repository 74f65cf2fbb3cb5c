// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The scripts' signal routines: messages and signals of the configuration's
// databases by name.
//
//   function MessageName(const msg: TScriptMsg): string;
//   function GetSignal(const msg: TScriptMsg; const Name: string): Double;   (also GetSignalRaw: Int64,
//   function SignalLabel(...): string; function HasSignal(...): Boolean)
//   procedure SetSignal(var msg: TScriptMsg; const Name: string; Value: Double);   (SetSignalRaw: Int64)
//   function NewMessage(const Name: string): TScriptMsg;
//   function NewFdMessage(const Name: string): TScriptFdMsg;   (CAN FD records: FdMessageName, GetFdSignal,
//   GetFdSignalRaw, FdSignalLabel, HasFdSignal, SetFdSignal, SetFdSignalRaw as for TScriptMsg)
//   procedure OnMessage_EngineData(msg: TScriptMsg);   an event for one message, before OnMessage
//   procedure OnMessage_RadarObjects(msg: TScriptFdMsg);  the same for its CAN FD frames, before OnFdMessage
//
// A signal name is the signal of the frame's message ('EngineSpeed'), or
// names the message too ('EngineData.EngineSpeed'). Names written as string
// literals are checked when the script compiles against the databases known
// then, and resolved once; other names are looked up when the call runs. A
// frame's decoded signals are kept until the next frame, so reading several
// signals of one frame decodes it once; nothing allocates per call.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TDatabaseSet;
struct TDbMessage;
struct TScriptMsg;
namespace engine {
class Script;
struct RoutineInfo;
}

class TScriptSignals final {
public:
    TScriptSignals();
    ~TScriptSignals();
    TScriptSignals(const TScriptSignals &) = delete;
    TScriptSignals &operator=(const TScriptSignals &) = delete;

    // The databases names resolve against (not owned; nullptr: none). Set
    // before the script compiles; they must outlive the compiled program.
    void setDatabases(const TDatabaseSet *databases);
    const TDatabaseSet *databases() const { return m_databases; }

    // Adds the routines, the literal check and the message events' check.
    void registerOn(engine::Script &program);
    // Before each compile: forgets what the last one resolved.
    void beginCompile();
    // After a successful compile: the message event procedures by message.
    void bindMessageEvents(const engine::Script &program);
    // The message event for a frame, -1 when the script has none for it. A
    // message event whose parameter is a TScriptFdMsg is a CAN FD frame's.
    int messageEvent(uint32_t id, bool extended, bool fd = false) const;
    bool hasMessageEvents() const { return !m_events.empty(); }
    bool hasFdMessageEvents() const
    {
        return std::any_of(m_events.begin(), m_events.end(), [](const Event &e) { return e.fd; });
    }

    // "Header for 'OnMessage_X' does not match." for a message event whose
    // header is not OnMessage's; empty otherwise.
    static std::string checkMessageEventHeader(const engine::RoutineInfo &routine);

    struct Impl;

private:
    const TDatabaseSet *m_databases = nullptr;
    std::unique_ptr<Impl> m_impl;
    struct Event {
        const TDbMessage *message;
        int handle;
        bool fd; // takes a TScriptFdMsg: runs for CAN FD frames, not for classic ones
    };
    std::vector<Event> m_events;  // sorted by message
};
