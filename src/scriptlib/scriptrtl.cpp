// SPDX-License-Identifier: GPL-3.0-or-later
// The runtime library: Beep and the string routines here, files and dates in
// their own files.

#include "scriptlib/scriptrtl_parts.h"
#include "scriptlib/scriptclasses.h"

#include "engine/engine.h"

#include <atomic>

#include <unistd.h>

namespace {

// The terminal bell where there is a terminal; nothing otherwise.
void terminalBell()
{
    if (isatty(STDERR_FILENO)) {
        const ssize_t written = ::write(STDERR_FILENO, "\a", 1);
        (void)written;
    }
}

std::atomic<BeepHandler> beepHandler{&terminalBell};

} // namespace

void SetBeepHandler(BeepHandler handler)
{
    beepHandler.store(handler ? handler : &terminalBell);
}

namespace {

void registerRuntimeLibrary(engine::Script &script, std::shared_ptr<RtlSettingsHolder> settings)
{
    script.addFunction("procedure Beep;", [](engine::HostCall &) { beepHandler.load()(); });

    // The engine has these routines itself; an empty callable binds its own
    // implementation under our declaration text.
    script.addFunction("function Format(const Format: string; const Args: array of const): string;", {});
    script.addFunction("function IntToHex ( DecimalValue : Integer; MinimumWidth : Integer ) : string;", {});

    // Letters compare as upper case, so '_' sorts after them as usual in Pascal.
    script.addFunction("function CompareText ( const String1, String2 : string ) : Integer;",
                       [](engine::HostCall &call) {
        const std::string_view a = call.string(0), b = call.string(1);
        const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 32) : uint8_t(c); };
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            if (upper(a[i]) != upper(b[i]))
                return call.returnInteger(upper(a[i]) < upper(b[i]) ? -1 : 1);
        call.returnInteger(a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0);
    });
    script.addFunction("function CompareStr ( const String1, String2 : string ) : Integer;", {});
    script.addFunction("function TrimLeft ( const Text : String ) : String;", {});
    script.addFunction("function TrimRight ( const Text : String ) : String;", {});

    registerRtlStringRoutines(script);
    registerRtlFiles(script);
    registerRtlDateTime(script, std::move(settings));
    registerRtlClasses(script);
}

} // namespace

void RegisterRuntimeLibrary(engine::Script &script, const RtlFormatSettings &settings)
{
    registerRuntimeLibrary(script, std::make_shared<RtlSettingsHolder>(settings));
}

void RegisterRuntimeLibrary(engine::Script &script, RtlFormatSettingsSource settings)
{
    registerRuntimeLibrary(script, std::make_shared<RtlSettingsHolder>(settings));
}
