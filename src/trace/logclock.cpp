// SPDX-License-Identifier: GPL-3.0-or-later
#include "trace/logclock.h"

#include "trace/logtext.h"

#include <QDate>
#include <QDateTime>

namespace logclock {

// Turns the dates and times written in logs into microseconds and refuses what is out of range.
// ParseTimeOfDay gives the time since midnight, LocalTimeUs adds such a time to the local midnight
// of a date; the first reports failure as false, the second as 0.
bool ParseTimeOfDay(std::string_view word, int64_t &us)
{
    const size_t first = word.find(':');
    const size_t second = first == std::string_view::npos ? first : word.find(':', first + 1);
    uint32_t hours, minutes;
    int64_t seconds;
    if (second == std::string_view::npos || !logtext::parseUnsigned(word.substr(0, first), hours) ||
        !logtext::parseUnsigned(word.substr(first + 1, second - first - 1), minutes) ||
        !logtext::parseFixed(word.substr(second + 1), 6, seconds) || hours > 23 || minutes > 59 || seconds < 0 ||
        seconds >= 61000000)
        return false;
    // 8:17:32.249713 gives 29820 seconds for hours and minutes, in all 29852249713. Seconds up to
    // 60.999999 have passed, which leaves room for a leap second.
    us = (int64_t(hours) * 3600 + minutes * 60) * 1000000 + seconds;
    return true;
}

int64_t LocalTimeUs(uint32_t year, uint32_t month, uint32_t day, int64_t timeOfDayUs)
{
    if (year < 1970 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31)
        return 0;
    const QDate date{int(year), int(month), int(day)};
    if (!date.isValid())
        return 0;
    const QDateTime midnight(date, QTime(0, 0), Qt::LocalTime);
    const int64_t us = midnight.toMSecsSinceEpoch() * 1000 + timeOfDayUs;
    // East of Greenwich the first local hours of 1970 lie before the epoch; such negative results
    // become 0.
    return us > 0 && us < EndOfYear9999Us ? us : 0;
}

} // namespace logclock
