// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's side of the runtime library: its date and time settings come
// from the system locale (the library itself knows nothing of Qt).

#include "scriptlib/scriptrtl.h"

#include <string>

class QLocale;
class QString;

RtlFormatSettings FormatSettingsOfLocale(const QLocale &locale);
// The system locale's settings, read once per process.
const RtlFormatSettings &SystemFormatSettings();

// A Qt date or time format ("dd.MM.yy", "h:mm:ss AP t") in the Pascal format
// letters, with dateSeparator written as '/' and timeSeparator as ':' ("dd/mm/yy",
// "h:nn:ss ampm"). The time zone has no Pascal letter and is left out.
std::string pascalDateTimeFormat(const QString &qtFormat, char dateSeparator, char timeSeparator);

// Adds the runtime library to a script object with the system locale's settings.
void RegisterRuntimeLibrary(engine::Script &script);
