// SPDX-License-Identifier: GPL-3.0-or-later
// What the program adds to every script: the two types, the functions bound
// to the script object, and the check of the event procedure headers.

#include "scripting/scriptstate.h"

#include "can/candriver.h"
#include "database/databaseset.h"
#include "scripting/scriptwatchdog.h"
#include "timing/timemanager.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstddef>
#include <cstring>

namespace {

bool sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
    });
}

bool byValue(const engine::ParamInfo &param)
{
    // The check only tells in-parameters from var/out ones; const passes.
    return param.mode == engine::ParamMode::Value || param.mode == engine::ParamMode::Const;
}

void timerFired(void *context)
{
    auto *target = static_cast<TScriptTimerTarget *>(context);
    TScriptHost &script = *target->script;
    TScriptCall timed(script.Watchdog());
    try {
        target->method.call();
    } catch (const engine::ScriptRuntimeError &error) {
        if (!script.handledAsInterrupt(error))
            script.reportTimerError(script.locatedError(error.what(), error.row(), error.column()));
    }
}

// The timer behind a handle this script created; nullptr for any other
// handle (the generator's timer, another script's, an unset variable).
TMsTimer *ownTimer(TScriptHost &script, int64_t handle)
{
    if (!script.TimeManager)
        return nullptr;
    for (const auto &created : script.state().createdTimers)
        if (created.handle == handle)
            return script.TimeManager->GetTimer(created.handle);
    return nullptr;
}


// The first count bytes of eight held in a word, the others zero: a frame's
// data moves as one word (byte-wise copies of a variable length stall the
// loads of the whole record that follow).
uint64_t firstBytesOnly(uint64_t bytes, unsigned count)
{
    if (count >= 8)
        return bytes;
    if (count == 0)
        return 0;
    const uint64_t low = (uint64_t(1) << (8 * count)) - 1;
    return std::endian::native == std::endian::little ? bytes & low : bytes & ~(~uint64_t(0) >> (8 * count));
}

} // namespace

std::string checkEventHeader(const engine::RoutineInfo &routine)
{
    const auto &params = routine.params;
    if (sameName(routine.name, "OnStart"))
        return !routine.hasResult && params.empty() ? "" : "Header for 'OnStart' does not match.";
    if (sameName(routine.name, "OnStop"))
        return !routine.hasResult && params.empty() ? "" : "Header for 'OnStop' does not match.";
    if (sameName(routine.name, "OnKey"))
        return !routine.hasResult && params.size() == 1 && byValue(params[0])
                && params[0].type == engine::TypeKind::Char
            ? ""
            : "Header for 'OnKey' does not match.";
    if (sameName(routine.name, "OnMessage"))
        return !routine.hasResult && params.size() == 1 && byValue(params[0])
                && params[0].type == engine::TypeKind::Record
            ? ""
            : "Header for 'OnMessage' does not match.";
    if (sameName(routine.name, "OnFdMessage"))
        return !routine.hasResult && params.size() == 1 && byValue(params[0])
                && params[0].type == engine::TypeKind::Record
            ? ""
            : "Header for 'OnFdMessage' does not match.";
    return "";
}

void detachScriptTimers(TScriptHost::State &state, TTimeManager &timeManager)
{
    for (const auto &created : state.createdTimers) {
        TMsTimer *timer = created.target ? timeManager.GetTimer(created.handle) : nullptr;
        // After FreeTimers the handle may name another timer: compare the target.
        if (timer && timer->Callback == TMsTimerCallback(created.target, &timerFired)) {
            timer->Stop();
            timer->Callback = nullptr;
        }
    }
    state.createdTimers.clear();
}

void registerScriptInterface(TScriptHost &script, engine::Script &program, RtlFormatSettingsSource formatSettings)
{
    program.addType("TScriptMsg", kScriptMsgDeclaration);
    program.addType("TScriptFdMsg", kScriptFdMsgDeclaration);
    program.addType("TScriptTimerCallback", kScriptTimerCallbackDeclaration);
    program.setVerifyHook([](const engine::RoutineInfo &routine) {
        std::string error = checkEventHeader(routine);
        return error.empty() ? TScriptSignals::checkMessageEventHeader(routine) : error;
    });
    script.state().signalRoutines.registerOn(program);

    TScriptHost *self = &script;

    program.addFunction("procedure Write(const s: string);",
                        [self](engine::HostCall &call) { self->writeOutput(call.string(0)); });
    // Pascal programmers reach for WriteLn first: it writes the same line as Write
    program.writeLine = [self](std::string_view text) { self->writeOutput(text); };

    program.addFunction("procedure Clear;", [self](engine::HostCall &) { self->clearOutput(); });

    program.addFunction("procedure SendMessage(msg: TScriptMsg);", [self](engine::HostCall &call) {
        if (!self->Driver)
            return;
        // The packed image of TScriptMsg: id 4 bytes, dlc 1, data 8, ext 1.
        const uint8_t *bytes = call.record(0);
        if (!bytes || call.recordSize(0) < sizeof(TScriptMsg))
            return;
        uint32_t id;
        std::memcpy(&id, bytes + offsetof(TScriptMsg, id), sizeof id);
        TCanMsg msg;
        msg.id = id;
        // A frame carries at most 8 data bytes; a larger dlc sends 8, as the
        // bus does for the codes 9 to 15.
        msg.dlc = std::min<uint8_t>(bytes[offsetof(TScriptMsg, dlc)], 8);
        uint64_t data;
        std::memcpy(&data, bytes + offsetof(TScriptMsg, data), sizeof data);
        data = firstBytesOnly(data, msg.dlc);
        std::memcpy(msg.data, &data, sizeof data);
        // Any byte but 0 is True, as in Pascal (an unset Boolean may hold anything).
        msg.ext = bytes[offsetof(TScriptMsg, ext)] != 0;
        // A message the databases define as CAN FD goes out as a CAN FD frame of the same bytes.
        if (const TDatabaseSet *databases = self->state().signalRoutines.databases()) {
            const TDbFrameMatch *match = databases->find(msg.id, msg.ext);
            if (match && (match->message->fd || match->message->length > 8)) {
                TCanFdMsg fd;
                fd.msg = msg;
                fd.msg.fd = true;
                fd.msg.brs = match->message->bitRateSwitch;
                std::memcpy(fd.data, msg.data, sizeof msg.data);
                self->Driver->TransmitFd(fd);
                return;
            }
        }
        self->Driver->Transmit(msg);
    });

    // dlc is the DLC code; len is not read (the code tells the length).
    program.addFunction("procedure SendFdMessage(msg: TScriptFdMsg);", [self](engine::HostCall &call) {
        if (!self->Driver)
            return;
        const uint8_t *bytes = call.record(0);
        if (!bytes || call.recordSize(0) < sizeof(TScriptFdMsg))
            return;
        TCanFdMsg msg;
        uint32_t id;
        std::memcpy(&id, bytes + offsetof(TScriptFdMsg, id), sizeof id);
        msg.msg.id = id;
        const uint8_t dlc = bytes[offsetof(TScriptFdMsg, dlc)];
        if (dlc > 15) {
            self->writeOutput("[ERROR] SendFdMessage: the DLC code " + std::to_string(dlc) +
                              " is above 15; the frame was not sent.");
            return;
        }
        msg.msg.fd = true;
        msg.msg.dlc = dlc;
        std::memcpy(msg.data, bytes + offsetof(TScriptFdMsg, data), CanFdLength(dlc));
        msg.msg.ext = bytes[offsetof(TScriptFdMsg, ext)] != 0;
        msg.msg.brs = bytes[offsetof(TScriptFdMsg, brs)] != 0;
        msg.msg.esi = bytes[offsetof(TScriptFdMsg, esi)] != 0;
        self->Driver->TransmitFd(msg);
    });

    program.addFunction("function CreateTimer(callback: TScriptTimerCallback): Integer;",
                        [self](engine::HostCall &call) {
        if (!self->TimeManager) {
            call.returnInteger(-1);
            return;
        }
        TScriptHost::State &state = self->state();
        TMsTimerCallback callback;
        const engine::MethodRef method = call.method(0);
        if (method.assigned()) {
            state.timerTargets.push_back({self, method});
            callback = TMsTimerCallback(&state.timerTargets.back(), &timerFired);
        }
        const int handle = self->TimeManager->CreateTimer(callback);
        if (handle >= 0)
            state.createdTimers.push_back({handle, method.assigned() ? &state.timerTargets.back() : nullptr});
        call.returnInteger(handle);
    });

    program.addFunction("procedure StartTimer(handle: Integer; interval: Integer);",
                        [self](engine::HostCall &call) {
        if (TMsTimer *timer = ownTimer(*self, call.integer(0)))
            timer->Start(uint32_t(call.integer(1)));
    });

    program.addFunction("procedure StopTimer(handle: Integer);", [self](engine::HostCall &call) {
        if (TMsTimer *timer = ownTimer(*self, call.integer(0)))
            timer->Stop();
    });

    // Then the plain routines (Format and IntToHex are the engine's own).
    RegisterRuntimeLibrary(program, formatSettings);
}
