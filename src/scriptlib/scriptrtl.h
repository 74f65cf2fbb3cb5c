// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The runtime library scripts get beyond the language itself: Beep, string
// comparison and trimming, file and folder routines, and the date and time
// library (TDateTime is a Double counting days since 1899-12-30).

#include <array>
#include <string>
#include <string_view>

namespace engine {
class Script;
}

// How dates and times are written and read, in the common Pascal format
// letters ("dd/mm/yyyy", "hh:nn:ss"). In a format '/' stands for
// dateSeparator and ':' for timeSeparator. The defaults are fixed English
// texts.
struct RtlFormatSettings {
    char dateSeparator = '/';
    char timeSeparator = ':';
    std::string shortDateFormat = "dd/mm/yyyy";
    std::string longDateFormat = "dddd, d mmmm yyyy";
    std::string shortTimeFormat = "hh:nn";
    std::string longTimeFormat = "hh:nn:ss";
    std::string timeAMString = "AM";
    std::string timePMString = "PM";
    std::array<std::string, 12> shortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<std::string, 12> longMonthNames{"January", "February", "March",     "April",   "May",      "June",
                                               "July",    "August",   "September", "October", "November", "December"};
    // Sunday first, as DayOfWeek counts
    std::array<std::string, 7> shortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::array<std::string, 7> longDayNames{"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
};

// FormatDateTime of the scripts; throws std::invalid_argument for a value
// outside the years 1 to 9999.
std::string formatDateTime(std::string_view format, double dateTime, const RtlFormatSettings &settings);

// What the scripts' Beep does. The tools without windows ring the terminal
// bell; a program with windows sets the desktop's beep here. nullptr brings
// back the terminal bell.
using BeepHandler = void (*)();
void SetBeepHandler(BeepHandler handler);

// Gives the settings dates and times are written with; called at most once
// per script object, the first time a script formats or reads a date or a
// time (reading a system locale takes time a script without dates need not
// spend). The settings must live as long as the script object.
using RtlFormatSettingsSource = const RtlFormatSettings &(*)();

// Adds the runtime library to a script object, before it compiles; dates and
// times are written with the given settings (the program passes its locale's).
void RegisterRuntimeLibrary(engine::Script &script, const RtlFormatSettings &settings);
void RegisterRuntimeLibrary(engine::Script &script, RtlFormatSettingsSource settings);
