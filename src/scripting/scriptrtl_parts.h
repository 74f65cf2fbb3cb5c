#pragma once
// The parts of the runtime library, each registering its functions.

#include "scripting/scriptrtl.h"

void registerRtlFiles(engine::Script &script);
void registerRtlDateTime(engine::Script &script, const RtlFormatSettings &settings);
