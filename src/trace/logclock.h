// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Wall-clock times as log files name them: a local date and time of day in
// microseconds since 1970, within the range that every reader and writer can
// carry without overflow.

#include <cstdint>
#include <string_view>

namespace logclock {

constexpr int64_t UsPerDay = int64_t(86400) * 1000000;
// The first microsecond of the year 10000: no log file names a later date.
constexpr int64_t EndOfYear9999Us = int64_t(253402300800) * 1000000;

// A start time as the message list keeps it: 0 ("none") for a time within a
// day of 1970's first moment, which is how files without a start time are
// written in every time zone, and for times outside 1970 to 9999.
inline int64_t KnownStartTime(int64_t us) { return us > UsPerDay && us < EndOfYear9999Us ? us : 0; }

// "h:m:s[.fraction]" as microseconds since midnight; false when it is no time of day.
bool ParseTimeOfDay(std::string_view word, int64_t &us);

// The local time of day timeOfDayUs on year-month-day in microseconds since
// 1970; 0 for a date that does not exist or lies outside 1970 to 9999.
int64_t LocalTimeUs(uint32_t year, uint32_t month, uint32_t day, int64_t timeOfDayUs);

} // namespace logclock
