// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Inside of the script object: the engine program and the prepared entries of
// the event procedures. Only the scripting sources include this.

#include "scripting/scripthost.h"

#include "engine/engine.h"
#include "scripting/scriptsignals.h"

#include <deque>
#include <string>
#include <vector>

// What a script timer's callback delegate points at: the script procedure to
// run. Kept in a deque so the address stays put while the timer lives.
struct TScriptTimerTarget {
    TScriptHost *script = nullptr;
    engine::MethodRef method;
};

struct TScriptHost::State {
    engine::Script program;
    // Handles of the event procedures, -1 when the script has none.
    int onStart = -1;
    int onStop = -1;
    int onKey = -1;
    int onMessage = -1;
    int onFdMessage = -1;

    // The signal routines and the message events (OnMessage_<name>).
    TScriptSignals signalRoutines;

    std::deque<TScriptTimerTarget> timerTargets;
    // The timers this script created in its time manager, with their targets.
    struct CreatedTimer {
        int handle;
        TScriptTimerTarget *target; // nullptr for a timer without callback
    };
    std::vector<CreatedTimer> createdTimers;
};

// The types and functions the program adds to every script, and the check of
// the event procedure headers (scriptinterface.cpp).
void registerScriptInterface(TScriptHost &script, engine::Script &program, RtlFormatSettingsSource formatSettings);
// Empty when the routine is accepted, else the compile error's text.
std::string checkEventHeader(const engine::RoutineInfo &routine);
// Disarms the timers of this script that still call into it.
void detachScriptTimers(TScriptHost::State &state, TTimeManager &timeManager);
