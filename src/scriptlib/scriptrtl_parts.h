// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The parts of the runtime library, each registering its functions.

#include "scriptlib/scriptrtl.h"

#include <string>
#include <string_view>

void registerRtlStringRoutines(engine::Script &script);
void registerRtlFiles(engine::Script &script);
void registerRtlDateTime(engine::Script &script, const RtlFormatSettings &settings);

// StringReplace of the scripts: every (or the first) occurrence of oldPattern
// replaced, letters compared as ASCII when ignoreCase.
std::string rtlStringReplace(std::string_view text, std::string_view oldPattern, std::string_view newPattern,
                             bool replaceAll, bool ignoreCase);
