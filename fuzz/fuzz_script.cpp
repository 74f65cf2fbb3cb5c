// SPDX-License-Identifier: GPL-3.0-or-later
// Compiling script source as the host does: the file's text followed by
// "begin end.". Compiling also initialises the globals and runs the main
// block, so run.sh gives every input a time limit and fuzzes in fork mode,
// where an endless loop in a script is skipped instead of ending the run.
// The registrations are those of the script tests, so their files compile.

#include "engine/engine.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// How deeply FireTimer may nest, as the loopback driver bounds a handler
// that transmits again. Without a bound (FUZZ_SCRIPT_TIMER_NESTING=100000)
// the engine's own limit on the C++ stack used by re-entry ends it in
// "Stack overflow" (findings/script-reentrant-host-call-stack-overflow).
int maxTimerNesting()
{
    static const int limit = [] {
        const char *text = std::getenv("FUZZ_SCRIPT_TIMER_NESTING");
        return text ? std::atoi(text) : 16;
    }();
    return limit;
}

// A small host class pair, so that member calls, properties, is/as and the
// object registry are fuzzed too.
struct Bag : engine::HostObject {
    std::vector<std::string> items;
    engine::ObjectHandle partner = 0;
};

void registerBag(engine::Script &script)
{
    script.addClass("TBag", "TObject");
    script.addClass("TSortedBag", "TBag");
    script.addMethod("TBag", "constructor Create;", [](engine::HostCall &c) { c.returnObject(new Bag); });
    script.addMethod("TBag", "function Add(const S: string): Integer;", [](engine::HostCall &c) {
        auto &b = c.selfAs<Bag>();
        if (b.items.size() >= 1000)
            c.raise("EListError", "Bag is full");
        b.items.emplace_back(c.string(0));
        c.returnInteger(int64_t(b.items.size()) - 1);
    });
    script.addMethod("TBag", "procedure Fill(var Buffer; Count: Integer);", [](engine::HostCall &c) {
        std::string bytes(size_t(std::min<int64_t>(std::max<int64_t>(c.integer(1), 0), 64)), 'x');
        c.writeBuffer(0, bytes.data(), bytes.size());
    });
    script.addProperty("TBag", "property Count: Integer",
                       [](engine::HostCall &c) { c.returnInteger(int64_t(c.selfAs<Bag>().items.size())); });
    script.addProperty(
        "TBag", "property Items[Index: Integer]: string; default",
        [](engine::HostCall &c) {
            auto &b = c.selfAs<Bag>();
            const int64_t i = c.integer(0);
            if (i < 0 || i >= int64_t(b.items.size()))
                c.raise("EListError", "List index out of bounds");
            c.returnString(b.items[size_t(i)]);
        },
        [](engine::HostCall &c) {
            auto &b = c.selfAs<Bag>();
            const int64_t i = c.integer(0);
            if (i < 0 || i >= int64_t(b.items.size()))
                c.raise("EListError", "List index out of bounds");
            b.items[size_t(i)] = std::string(c.string(1));
        });
    script.addProperty(
        "TBag", "property Partner: TBag", [](engine::HostCall &c) { c.returnHandle(c.selfAs<Bag>().partner); },
        [](engine::HostCall &c) { c.selfAs<Bag>().partner = c.handle(0); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string source(reinterpret_cast<const char *>(data), size);
    source += "begin end.";

    engine::Script script;
    script.writeLine = [](std::string_view) {};
    script.addType("TScriptMsg", "record id: LongWord; dlc: Byte; data: array [0..7] of Byte; ext: Boolean; end;");
    script.addType("TScriptTimerCallback", "Procedure of object");
    script.addFunction("procedure Write(const s: string);", [](engine::HostCall &) {});
    std::vector<engine::MethodRef> callbacks;
    script.addFunction("function CreateTimer(callback: TScriptTimerCallback): Integer;",
                       [&](engine::HostCall &call) {
                           callbacks.push_back(call.method(0));
                           call.returnInteger(int64_t(callbacks.size()) - 1);
                       });
    // Bounded as the loopback driver bounds a handler that transmits again.
    int fireDepth = 0;
    script.addFunction("procedure FireTimer(handle: Integer);", [&](engine::HostCall &call) {
        const int64_t handle = call.integer(0);
        if (handle < 0 || handle >= int64_t(callbacks.size()))
            call.raise("No such timer");
        if (fireDepth >= maxTimerNesting())
            call.raise("Timers nested too deeply");
        ++fireDepth;
        try {
            callbacks[size_t(handle)].call();
        } catch (...) {
            --fireDepth;
            throw;
        }
        --fireDepth;
    });
    script.addFunction("procedure HostFail(const msg: string);",
                       [](engine::HostCall &call) { call.raise(std::string(call.string(0))); });
    script.addFunction("procedure SendMessage(msg: TScriptMsg);", [](engine::HostCall &call) {
        volatile uint8_t sink = 0;
        for (size_t i = 0; i < call.recordSize(0); ++i)
            sink = sink ^ call.record(0)[i];
    });
    script.addFunction("function IntToHex ( DecimalValue : Integer; MinimumWidth : Integer ) : string;", {});
    registerBag(script);
    script.setVerifyHook([](const engine::RoutineInfo &) { return std::string(); });

    try {
        if (script.compile(source)) {
            script.runMain();
            // A compiled script's routines can be looked up and described.
            const int onMessage = script.findProc("OnMessage");
            if (onMessage >= 0)
                (void)script.routineInfo(onMessage);
        }
    } catch (const engine::ScriptRuntimeError &) {
        // An uncaught runtime error of the main block or an initialiser.
    }
    for (const engine::CompilerMessage &message : script.messages())
        (void)message.toString();
    return 0;
}
