// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A compiled script with the program's functions bound to it, in plain C++:
// the records of CAN messages, the events, runtime error reports and the
// program's functions. Where lines and errors go is up to the program: the
// windows and trelvano-run use TCustomPascalScript (scriptengine.h), which
// adds Qt's strings and the output window's lines; trelvano-script's run
// needs no Qt at all.

#include "scriptlib/scriptrtl.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class TCanDriver;
class TDatabaseSet;
class TTimeManager;
class TScriptWatchdog;
namespace engine {
class ScriptRuntimeError;
}

// The record scripts see for a CAN message, in the engine's packed form:
// id 4 bytes, dlc 1, data 8, ext 1, no gaps.
#pragma pack(push, 1)
struct TScriptMsg {
    uint32_t id = 0;
    uint8_t dlc = 0;
    uint8_t data[8] = {};
    bool ext = false;
};
#pragma pack(pop)
static_assert(sizeof(TScriptMsg) == 14, "TScriptMsg is a packed record of 14 bytes");

// The record of a CAN FD frame for "OnFdMessage" and SendFdMessage: id 4
// bytes, dlc (the DLC code, 0 to 15) 1, len (its length) 1, data 64, ext 1,
// brs 1, esi 1, no gaps.
#pragma pack(push, 1)
struct TScriptFdMsg {
    uint32_t id = 0;
    uint8_t dlc = 0;
    uint8_t len = 0;
    uint8_t data[64] = {};
    bool ext = false;
    bool brs = false;
    bool esi = false;
};
#pragma pack(pop)
static_assert(sizeof(TScriptFdMsg) == 73, "TScriptFdMsg is a packed record of 73 bytes");

struct TCanMsg;
// The record for "OnMessage": id, dlc and ext copied, data bytes beyond dlc zero.
TScriptMsg toScriptMsg(const TCanMsg &msg);
struct TCanFdMsg;
// The record for "OnFdMessage": every field copied, data bytes beyond the length zero.
TScriptFdMsg toScriptFdMsg(const TCanFdMsg &msg);

// A runtime error of a script that was not caught inside the script.
// what() is the engine's message followed by where it happened, as in
// "Division by zero (in 'counter.pas' at 12:5)" (no "Runtime error: " prefix).
class EScriptRuntimeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Declaration texts of what the program adds to every script.
inline constexpr const char *kScriptFdMsgDeclaration =
    "record id: LongWord; dlc: Byte; len: Byte; data: array [0..63] of Byte; ext: Boolean; brs: Boolean; "
    "esi: Boolean; end;";
inline constexpr const char *kScriptMsgDeclaration =
    "record id: LongWord; dlc: Byte; data: array [0..7] of Byte; ext: Boolean; end;";
inline constexpr const char *kScriptTimerCallbackDeclaration = "Procedure of object";

// The script object without Qt. Output, runtime errors and the script's name
// come from the virtual functions a program overrides.
class TScriptHost {
public:
    // Dates and times are written with the settings the source gives, asked
    // for the first time a script formats or reads a date.
    explicit TScriptHost(RtlFormatSettingsSource formatSettings);
    virtual ~TScriptHost();
    TScriptHost(const TScriptHost &) = delete;
    TScriptHost &operator=(const TScriptHost &) = delete;

    // Read by the bound functions at each call; none of them is owned.
    TCanDriver *Driver = nullptr;        // SendMessage
    TTimeManager *TimeManager = nullptr; // CreateTimer, StartTimer, StopTimer

    // Times every call into this script and lets it be interrupted (not
    // owned; nullptr: calls are neither timed nor interruptible). Set it
    // while no script code runs. An interrupted call is reported like an
    // OnMessage error, once per outermost call, and never thrown.
    void SetWatchdog(TScriptWatchdog *watchdog);
    TScriptWatchdog *Watchdog() const { return m_watchdog; }

    // One compiler message as the engine reports it.
    struct CompileMessage {
        enum Kind { Error, Warning, Hint } kind = Error;
        int row = 0;    // 1-based, in the file as written
        int column = 0; // 1-based
        std::string text;
    };
    // Compiles a complete program text (the compile of a file appends "begin end.").
    bool compileSource(std::string_view text);
    bool isCompiled() const;
    const std::vector<CompileMessage> &compileMessages() const { return m_compileMessages; }
    // "[Error] (12:5): Unknown identifier 'Foo'"
    static std::string compileMessageLine(const CompileMessage &message);

    // The signal databases the signal routines use (not owned; nullptr:
    // none). Set before compiling: names written as literals are checked
    // against them then.
    void SetDatabases(const TDatabaseSet *databases);
    const TDatabaseSet *Databases() const;

    bool hasOnStart() const;
    bool hasOnStop() const;
    bool hasOnKey() const;
    // OnMessage or an event of one message (OnMessage_<name>)
    bool hasOnMessage() const;
    bool hasOnFdMessage() const;

    // Run the event procedure when the script has it; an uncaught runtime
    // error leaves as EScriptRuntimeError.
    void RunOnStart();
    void RunOnStop();
    void RunOnKey(char key);
    // Runs the frame's message event (OnMessage_<name>), then "OnMessage",
    // each with error capture: a runtime error is reported (reportError)
    // and swallowed.
    void RunOnMessage(const TScriptMsg &msg);
    // "OnFdMessage" with a received CAN FD frame, as RunOnMessage.
    void RunOnFdMessage(const TScriptFdMsg &msg);

    // The engine's message with the file name and position:
    // "Division by zero (in 'counter.pas' at 12:5)".
    std::string locatedError(std::string_view message, int row, int column) const;
    // A caught engine error: true when it was an interrupt, which is then
    // reported (once per outermost call) and needs nothing more.
    bool handledAsInterrupt(const engine::ScriptRuntimeError &error);

    // What the program does with the script's lines and errors.
    virtual void writeOutput(std::string_view line) = 0; // Write, WriteLn and the library's error lines
    virtual void clearOutput() = 0;                        // Clear
    // A caught runtime error of an event, timer callback or interrupt, located.
    virtual void reportError(const std::string &message) = 0;
    // A runtime error of a timer callback (a timer pass has no caller to
    // tell); by default dropped, as the time manager drops any error there.
    virtual void reportTimerError(const std::string &message);
    // The script file's name without folder, for the located errors; empty: none.
    virtual std::string scriptName() const = 0;

    struct State; // the engine program and the prepared entries (scriptstate.h)
    State &state() { return *m_state; }

private:
    // Calls a record event (handle -1: none), timed, its runtime error reported.
    void runCaptured(int handle, const void *record, size_t size);

    std::unique_ptr<State> m_state;
    std::vector<CompileMessage> m_compileMessages; // of the last compile
    TScriptWatchdog *m_watchdog = nullptr;
};
