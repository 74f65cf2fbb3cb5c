// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The script object and the compile operations shared by Trelvano (script
// handler, configuration explorer) and Quillotra (syntax check, new files).

#include "main/outputlines.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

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

// One compiled script with the program's functions bound to it.
class TCustomPascalScript final {
public:
    TCustomPascalScript();
    ~TCustomPascalScript();
    TCustomPascalScript(const TCustomPascalScript &) = delete;
    TCustomPascalScript &operator=(const TCustomPascalScript &) = delete;

    // Read by the bound functions at each call; none of them is owned.
    TOutputLines *Output = nullptr;     // Write and Clear; runtime errors of OnMessage
    TCanDriver *Driver = nullptr;       // SendMessage
    TTimeManager *TimeManager = nullptr; // CreateTimer, StartTimer, StopTimer
    // The script file's name without folder (set by CompileFile); runtime
    // errors name it.
    QString FileName;

    // Times every call into this script and lets it be interrupted (not
    // owned; nullptr: calls are neither timed nor interruptible). Set it
    // while no script code runs. An interrupted call is reported like an
    // OnMessage error, once per outermost call, and never thrown.
    void SetWatchdog(TScriptWatchdog *watchdog);
    TScriptWatchdog *Watchdog() const { return m_watchdog; }

    // Where runtime errors caught by RunOnMessage, by the script handler's
    // FireOnStop and by timer callbacks go. Unset: "Runtime error: <message>"
    // to Output, and timer callback errors are dropped (as the time manager
    // drops any error of a timer callback).
    std::function<void(const QString &message)> RuntimeErrorHandler;

    // One compiler message as the engine reports it.
    struct Message {
        enum Kind { Error, Warning, Hint } kind = Error;
        int row = 0;     // 1-based, in the file as written
        int column = 0;  // 1-based
        QString text;
    };

    // Compiles a complete program text (CompileFile appends "begin end.").
    bool compileText(const QByteArray &text);
    bool isCompiled() const;
    int messageCount() const;
    const Message &message(int index) const;
    // "[Error] (12:5): Unknown identifier 'Foo'"
    static QString messageLine(const Message &message);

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
    // each with error capture: a runtime error is reported
    // (RuntimeErrorHandler or "Runtime error: " line to Output) and swallowed.
    void RunOnMessage(const TScriptMsg &msg);
    // "OnFdMessage" with a received CAN FD frame, as RunOnMessage.
    void RunOnFdMessage(const TScriptFdMsg &msg);

    // Reports a caught runtime error: to RuntimeErrorHandler, else as the
    // line "Runtime error: <message>" to Output.
    void reportRuntimeError(const QString &message);

    // The engine's message with the file name and position:
    // "Division by zero (in 'counter.pas' at 12:5)".
    QString locatedMessage(const std::string &message, int row, int column) const;
    // A caught engine error: true when it was an interrupt, which is then
    // reported (once per outermost call) and needs nothing more.
    bool handledAsInterrupt(const engine::ScriptRuntimeError &error);

    struct State; // the engine program and the prepared entries (scriptstate.h)
    State &state() { return *m_state; }

private:
    std::unique_ptr<State> m_state;
    TScriptWatchdog *m_watchdog = nullptr;
};

// Compiles one script file into the object: the "Compiling '" line, the
// message lines and the summary go to messages when given. A file that
// cannot be read (see readScriptSource) throws std::runtime_error after the
// "Compiling '" line. Nothing beside the script is written or deleted.
bool CompileFile(TCustomPascalScript &script, const QString &fileName, TOutputLines *messages);

// Syntax check of one file with its own script object; lines to messages.
// Signal and message names are checked against databases when given.
bool CompileScriptFile(const QString &fileName, TOutputLines *messages, const TDatabaseSet *databases = nullptr);

// The 47 lines of a new script, each ended by CR LF.
QString GetScriptTemplate();

// The summary line after a compile with messageCount messages of all kinds.
QString compileSummary(bool success, int messageCount);
