// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The parts of the runtime library, each registering its functions.

#include "scriptlib/scriptrtl.h"

#include <memory>
#include <string>
#include <string_view>

void registerRtlStringRoutines(engine::Script &script);
void registerRtlFiles(engine::Script &script);

// The date and time settings of one script object: a copy given at
// registration, or those of a source asked at the first use.
class RtlSettingsHolder {
public:
    explicit RtlSettingsHolder(const RtlFormatSettings &settings)
        : m_copy(std::make_unique<RtlFormatSettings>(settings)), m_settings(m_copy.get()) {}
    explicit RtlSettingsHolder(RtlFormatSettingsSource source) : m_source(source) {}
    const RtlFormatSettings &get()
    {
        if (!m_settings)
            m_settings = &m_source();
        return *m_settings;
    }

private:
    std::unique_ptr<RtlFormatSettings> m_copy;
    RtlFormatSettingsSource m_source = nullptr;
    const RtlFormatSettings *m_settings = nullptr;
};

void registerRtlDateTime(engine::Script &script, std::shared_ptr<RtlSettingsHolder> settings);

// StringReplace of the scripts: every (or the first) occurrence of oldPattern
// replaced, letters compared as ASCII when ignoreCase.
std::string rtlStringReplace(std::string_view text, std::string_view oldPattern, std::string_view newPattern,
                             bool replaceAll, bool ignoreCase);
