// SPDX-License-Identifier: GPL-3.0-or-later
// The date and time library of the scripts: TDateTime is a Double counting
// days since 1899-12-30 (the whole part) and the time of day (the fraction).

#include "scriptlib/scriptrtl_parts.h"

#include "engine/engine.h"

#include <chrono>
#include <ctime>

#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

// 24 * 60 * 60 * 1000. It is 64 bits wide because whole dates are turned into milliseconds: the
// last day times this is about 2.6e14, far beyond 32 bits but still exact in a double.
constexpr int64_t kMsPerDay = 86400000;
// Both limits are inclusive day numbers on the TDateTime scale. Check: daysFromCivil(1, 1, 1)
// gives -719162, and adding 25569 gives -693593.
constexpr int64_t kFirstDay = -693593; // 0001-01-01
constexpr int64_t kLastDay = 2958465;  // 9999-12-31
// The bridge between the two day counts: added to a result of daysFromCivil, subtracted before
// civilFromDays.
constexpr int64_t kUnixEpochDay = 25569; // 1970-01-01
constexpr int64_t kJulianDayOfZero = 2415019; // 1899-12-30 as a Julian day number

// 2024 and 2000 are leap years, 1900 is not.
bool isLeapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// The month must be 1 to 12, because it indexes the table unchecked; the caller tests it first.
int daysInMonth(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Days between 1970-01-01 and a date of the proleptic Gregorian calendar.
int64_t daysFromCivil(int64_t year, int month, int day)
{
    // The year is counted from March, so January and February belong to the year before. That puts
    // the leap day at the very end, where it shifts no other month.
    year -= month <= 2;
    // Eras are blocks of 400 years. Subtracting 399 first makes the division round down for
    // negative years, where C++ would round towards zero.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    // The fraction gives the days before a month counted from March: April is month 1, (153 + 2) /
    // 5 = 31; May is month 2, (306 + 2) / 5 = 61.
    const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
    // 1970-01-01 the era is 4 and dayOfEra 135080: 584388 + 135080 - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

struct CivilDate {
    int year = 0;
    int month = 0;
    int day = 0;
};

// The exact inverse of daysFromCivil, with the same eras and years starting in March; the two must
// be changed together.
CivilDate civilFromDays(int64_t days)
{
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    // Takes the leap days out before dividing by 365. On the last day of an era, 146096 - 100 + 4
    // - 1 = 145999 gives year 399; without the last term it would be 146000 and give year 400,
    // outside the era.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // The month counted from March, 0 to 11. Day 306 of the year gives 1532 / 153 = 10, which
    // becomes January below.
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    // January and February were counted with the year before, so they get the 1 back.
    return {int(yearOfEra + era * 400 + (month <= 2)), month, day};
}

// Returns false for a date that does not exist and leaves result untouched. The parameters are 64
// bits wide so that a huge number is refused, not cut down to a valid one.
bool tryEncodeDate(int64_t year, int64_t month, int64_t day, double &result)
{
    // The order matters: year and month are known to be in range before daysInMonth uses them.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(int(year), int(month)))
        return false;
    result = double(daysFromCivil(year, int(month), int(day)) + kUnixEpochDay);
    return true;
}

// As with dates, result is untouched on failure. 24:00 and second 60 are refused, so the value
// stays below 1.
bool tryEncodeTime(int64_t hour, int64_t minute, int64_t second, int64_t ms, double &result)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || ms < 0 || ms > 999)
        return false;
    // The sum is done in whole milliseconds and divided once, so there is a single rounding: 06:00
    // is 21600000 / 86400000 = 0.25.
    result = double(((hour * 60 + minute) * 60 + second) * 1000 + ms) / double(kMsPerDay);
    return true;
}

// A TDateTime as its calendar day and the time of day, rounded to the
// millisecond. Before 1899-12-30 the fraction still counts forward from
// midnight: -1.25 is 1899-12-29 06:00.
struct DayTime {
    int64_t day = 0; // days since 1899-12-30
    int64_t ms = 0;  // milliseconds since midnight
};

// Text for the error message; %.15g also copes with infinities and NaN, which can reach it.
std::string valueText(double value)
{
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

// The gate for TDateTime values coming from a script: formatting, decoding and the Unix
// conversions pass through it. A value it cannot accept throws invalid_argument.
DayTime splitDateTime(double value)
{
    DayTime split;
    // Tested before any conversion to an integer, which would be undefined for NaN or huge values.
    // The bounds are one day wider than the valid days because a fraction can follow the first or
    // last day: -693593.5 is noon on 0001-01-01.
    if (std::isfinite(value) && value > double(kFirstDay - 1) && value < double(kLastDay + 1)) {
        if (value >= 0) {
            // The whole value is rounded once, so a time within half a millisecond of midnight
            // carries into the next day and does not give 24:00.
            const int64_t total = std::llround(value * double(kMsPerDay));
            split = {total / kMsPerDay, total % kMsPerDay};
        } else {
            // trunc goes towards zero, which splits off the day: -1.25 gives whole = -1, and (-1 +
            // 1.25) * 86400000 = 21600000 ms, 06:00.
            const double whole = std::trunc(value);
            split = {int64_t(whole), std::llround((whole - value) * double(kMsPerDay))};
            if (split.ms >= kMsPerDay) {
                split.ms -= kMsPerDay;
                --split.day;
            }
        }
        // Checked again because rounding can carry a value just below the upper bound to the day
        // after 9999-12-31.
        if (split.day >= kFirstDay && split.day <= kLastDay)
            return split;
    }
    throw std::invalid_argument("Invalid date and time value " + valueText(value));
}

// The way back from splitDateTime. On negative days the time is subtracted: day -1 with 21600000
// ms gives -1.25, where adding would give -0.75, a different day.
double joinDateTime(int64_t day, int64_t ms)
{
    const double fraction = double(ms) / double(kMsPerDay);
    return day >= 0 ? double(day) + fraction : double(day) - fraction;
}

// The parts of one value, as the format letters use them.
struct DateTimeParts {
    CivilDate date;
    int hour = 0, minute = 0, second = 0, ms = 0;
    int dayOfWeek = 1; // 1 = Sunday
    // False exactly at midnight; the format letter c then leaves the time out.
    bool hasTime = false;
};

// The added 7 keeps the remainder from going negative for days before 1899-12-30. Day 0 gives 13 %
// 7 + 1 = 7, day 1 gives 1 (Sunday), day -1 gives 6 (Friday).
int dayOfWeek(int64_t day)
{
    // 1899-12-30 was a Saturday (7)
    return int(((day % 7) + 7 + 6) % 7) + 1;
}

// Every field comes from the one rounded split, so none can show 60 seconds or 1000 milliseconds.
DateTimeParts partsOf(double value)
{
    const DayTime split = splitDateTime(value);
    DateTimeParts p;
    p.date = civilFromDays(split.day - kUnixEpochDay);
    p.hour = int(split.ms / 3600000);
    p.minute = int(split.ms / 60000 % 60);
    p.second = int(split.ms / 1000 % 60);
    p.ms = int(split.ms % 1000);
    p.dayOfWeek = dayOfWeek(split.day);
    p.hasTime = split.ms != 0;
    return p;
}

// Changes ASCII letters alone and ignores the C locale, so the bytes of UTF-8 text pass through
// intact.
char upper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 32) : c;
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// at must not exceed text.size(), or the unsigned subtraction would wrap around.
bool startsWithNoCase(std::string_view text, size_t at, std::string_view prefix)
{
    if (text.size() - at < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (upper(text[at + i]) != upper(prefix[i]))
            return false;
    return true;
}

// Any am/pm letter in the format makes h the 12-hour clock.
bool usesTwelveHours(std::string_view format)
{
    // Runs over the whole format in advance, because the am/pm mark usually comes after the h that
    // depends on it.
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c == '"' || c == '\'') {
            // Letters inside quotes do not count. With no closing quote the rest is all literal
            // text, so the search is over.
            const size_t close = format.find(c, i + 1);
            if (close == std::string_view::npos)
                return false;
            i = close;
        } else if (startsWithNoCase(format, i, "am/pm") || startsWithNoCase(format, i, "a/p")
                   || startsWithNoCase(format, i, "ampm")) {
            return true;
        }
    }
    return false;
}

// The width is a minimum: 5 at width 2 gives 05, while a longer number is not cut.
void appendNumber(std::string &out, int value, int width)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
    out += buffer;
}

// format letters: c d dd ddd dddd ddddd dddddd m mm mmm mmmm yy yyyy h hh
// n nn s ss z zzz t tt am/pm a/p ampm, / and :, "text" and 'text';
// m right after h (or hh) is the minute.
void appendFormat(std::string &out, std::string_view format, const DateTimeParts &p, const RtlFormatSettings &s,
                  int depth)
{
    // Depth 0 is the caller's format and 1 a settings format it names. A shortDateFormat of "c"
    // would otherwise call itself without end; here the third nested level adds nothing.
    if (depth > 2) // a settings format that names itself
        return;
    // Decided for each format string by itself: a time format pulled in by t or c follows its own
    // am/pm mark, not that of the text around it.
    const bool twelve = usesTwelveHours(format);
    char last = 0;
    size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        char token = upper(c);
        if (isLetter(c)) {
            // last holds letters and skips separators, so in "hh:mm" the m still follows h. It
            // then becomes N, so another m later in the format is the month again.
            if (token == 'M' && last == 'H')
                token = 'N';
            last = token;
        }
        // The length of the run of the same letter, in either case, chooses the form: d, dd, ddd
        // and so on. Cases that handle one character at a time set it back to 1.
        size_t count = 1;
        while (i + count < format.size() && upper(format[i + count]) == upper(c))
            ++count;
        switch (token) {
        case '"':
        case '\'': {
            // A quote that is not closed makes the rest of the format literal. i may then end one
            // past the size, which the loop condition tolerates.
            const size_t close = format.find(c, i + 1);
            const size_t end = close == std::string_view::npos ? format.size() : close;
            out.append(format.substr(i + 1, end - i - 1));
            i = end + 1;
            // i has already moved past the closing quote, so the step at the end of the loop must
            // be skipped.
            continue;
        }
        case '/':
            out += s.dateSeparator;
            count = 1;
            break;
        case ':':
            out += s.timeSeparator;
            count = 1;
            break;
        // Short date, then a space and the long time unless it is midnight. Each c of a run is
        // handled separately.
        case 'C':
            appendFormat(out, s.shortDateFormat, p, s, depth + 1);
            if (p.hasTime) {
                out += ' ';
                appendFormat(out, s.longTimeFormat, p, s, depth + 1);
            }
            count = 1;
            break;
        // One or two letters give two digits, 2024 as 24; three or more give 2024.
        case 'Y':
            if (count <= 2)
                appendNumber(out, p.date.year % 100, 2);
            else
                appendNumber(out, p.date.year, 4);
            break;
        // mmm takes the short name and four or more the long one. Months count from 1, the name
        // arrays from 0.
        case 'M':
            if (count <= 2)
                appendNumber(out, p.date.month, int(count));
            else
                out += (count == 3 ? s.shortMonthNames : s.longMonthNames)[size_t(p.date.month - 1)];
            break;
        // Up to two letters give the number, three and four the day's name, five the short date
        // format, and six or more the long one.
        case 'D':
            if (count <= 2)
                appendNumber(out, p.date.day, int(count));
            else if (count <= 4)
                out += (count == 3 ? s.shortDayNames : s.longDayNames)[size_t(p.dayOfWeek - 1)];
            else
                appendFormat(out, count == 5 ? s.shortDateFormat : s.longDateFormat, p, s, depth + 1);
            break;
        case 'H': {
            // On the 12-hour clock, hours 0 and 12 both show as 12, and 13 shows as 1.
            const int hour = twelve ? (p.hour % 12 == 0 ? 12 : p.hour % 12) : p.hour;
            appendNumber(out, hour, count >= 2 ? 2 : 1);
            break;
        }
        case 'N':
            appendNumber(out, p.minute, count >= 2 ? 2 : 1);
            break;
        case 'S':
            appendNumber(out, p.second, count >= 2 ? 2 : 1);
            break;
        // Two letters pad to three digits just as three do: 7 ms is 7 for z and 007 for zz or zzz.
        case 'Z':
            appendNumber(out, p.ms, count >= 2 ? 3 : 1);
            break;
        case 'T':
            appendFormat(out, count >= 2 ? s.longTimeFormat : s.shortTimeFormat, p, s, depth + 1);
            break;
        case 'A':
            // The run length means nothing here, so it is set to 1 and then to the length of the
            // mark that matches.
            count = 1;
            if (startsWithNoCase(format, i, "am/pm")) {
                // Copies the mark from the format itself, so its case is kept: at 15:00, "am/pm"
                // gives pm and "AM/PM" gives PM. The second half starts 3 characters in.
                out.append(format.substr(p.hour < 12 ? i : i + 3, 2));
                count = 5;
            } else if (startsWithNoCase(format, i, "a/p")) {
                out += format[p.hour < 12 ? i : i + 2];
                count = 3;
            } else if (startsWithNoCase(format, i, "ampm")) {
                // Without the slash the texts come from the settings and not from the format.
                out += p.hour < 12 ? s.timeAMString : s.timePMString;
                count = 4;
            } else {
                out += c;
            }
            break;
        // Characters with no meaning of their own, other letters included, are copied as they are.
        default:
            out += c;
            count = 1;
            break;
        }
        i += count;
    }
}

// The order of day, month and year in a date format, e.g. "DMY".
std::string fieldOrder(std::string_view format)
{
    // Each letter counts at its first appearance: "dd/mm/yyyy" gives DMY, "yyyy-mm-dd" gives YMD.
    std::string order;
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c == '"' || c == '\'') {
            const size_t close = format.find(c, i + 1);
            if (close == std::string_view::npos)
                break;
            i = close;
            continue;
        }
        const char u = upper(c);
        if ((u == 'D' || u == 'M' || u == 'Y') && order.find(u) == std::string::npos)
            order += u;
    }
    // Missing letters are added in this order, so the result has exactly three: an empty format
    // gives MDY. strToDate relies on this when it erases Y and indexes by field.
    for (char u : {'M', 'D', 'Y'})
        if (order.find(u) == std::string::npos)
            order += u;
    return order;
}

struct LocalClock {
    int64_t year = 0, month = 0, day = 0;
    int64_t msOfDay = 0; // milliseconds since local midnight
};

LocalClock localClock()
{
    // One reading serves both the seconds and the milliseconds, so the two parts belong to the
    // same moment.
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const int64_t ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    // tm_year counts from 1900 and tm_mon from 0. Before 1970 the remainder is negative, and
    // adding 1000 brings it back to 0 to 999.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            ((int64_t(local.tm_hour) * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 + (ms < 0 ? ms + 1000 : ms)};
}

double today()
{
    const LocalClock clock = localClock();
    double date = 0;
    // The result is not tested: the fields come from the system calendar, and date would stay 0 if
    // they were refused.
    tryEncodeDate(clock.year, clock.month, clock.day, date);
    return date;
}

// 1 to 12 for the short or long name of a month, in any case; 0 for none.
int monthByName(std::string_view word, const RtlFormatSettings &s)
{
    // Comparing the sizes first turns the prefix test into a match of the whole word. Empty names
    // are skipped so that gaps in the settings match nothing.
    for (size_t m = 0; m < 12; ++m)
        for (const std::string *name : {&s.shortMonthNames[m], &s.longMonthNames[m]})
            if (!name->empty() && name->size() == word.size() && startsWithNoCase(word, 0, *name))
                return int(m) + 1;
    return 0;
}

// StrToDate: the numbers of the text in the order of the short date format,
// separated by anything but digits and letters; a month may also be written
// by name. Two numbers give a day in the current year; a year of one or two
// digits lies within 50 years of the current one.
double strToDate(std::string_view text, const RtlFormatSettings &s)
{
    const auto invalid = [&] { return std::invalid_argument("'" + std::string(text) + "' is not a valid date"); };
    struct Field {
        int64_t value = 0;
        bool isMonthName = false;
        // How many digits were written, not how large the number is: 05 gets a century added, 0005
        // is the year 5.
        size_t digits = 0;
    };
    std::vector<Field> fields;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            Field f;
            while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
                // Nine digits at most, so the sum below cannot overflow; longer numbers are no
                // part of a date anyway.
                if (++f.digits > 9)
                    throw invalid();
                f.value = f.value * 10 + (text[i++] - '0');
            }
            // Bytes from 0x80 up belong to UTF-8 letters, so a name with accents stays one word.
            fields.push_back(f);
        } else if (isLetter(c) || uint8_t(c) >= 0x80) {
            const size_t start = i;
            while (i < text.size() && (isLetter(text[i]) || uint8_t(text[i]) >= 0x80))
                ++i;
            Field f;
            f.isMonthName = true;
            // Tried without the dot first, so a dot used as a plain separator is left alone when
            // the name already matches.
            f.value = monthByName(text.substr(start, i - start), s);
            // short names of some languages end with a dot ("márc.")
            if (!f.value && i < text.size() && text[i] == '.')
                f.value = monthByName(text.substr(start, ++i - start), s);
            // A word that is not a month makes the whole text invalid; day names are not skipped.
            if (!f.value)
                throw invalid();
            fields.push_back(f);
        } else {
            // Separators are not compared with dateSeparator, so 1-2-2024 and 1/2/2024 read alike.
            ++i;
        }
    }
    if (fields.size() < 2 || fields.size() > 3)
        throw invalid();

    const int currentYear = int(localClock().year);
    std::string order = fieldOrder(s.shortDateFormat);
    // Without the year the remaining letters keep their order: DMY becomes DM, YMD becomes MD.
    if (fields.size() == 2)
        order.erase(order.find('Y'), 1);
    // Month and day start at 0, which is no valid date, so a part that was not filled in is
    // refused by tryEncodeDate below.
    int64_t year = currentYear, month = 0, day = 0;
    for (size_t k = 0; k < fields.size(); ++k) {
        const Field &f = fields[k];
        // a month name is the month wherever it stands
        const char what = f.isMonthName ? 'M' : order[k];
        if (what == 'M') {
            month = f.value;
        } else if (what == 'D') {
            day = f.value;
        } else {
            year = f.value;
            // In 2025, 30 becomes 2030, while 99 becomes 2099, is at least 2075 and drops to 1999.
            // In 2060, 05 becomes 2005, is below 2010 and rises to 2105. Years of three or more
            // digits are taken as written.
            if (f.digits <= 2) {
                year += currentYear / 100 * 100;
                if (year < currentYear - 50)
                    year += 100;
                else if (year >= currentYear + 50)
                    year -= 100;
            }
        }
    }
    double result = 0;
    // Catches what reading alone cannot, such as 31/02/2024 or a month of 13.
    if (!tryEncodeDate(year, month, day, result))
        throw invalid();
    return result;
}

} // namespace

std::string formatDateTime(std::string_view format, double dateTime, const RtlFormatSettings &settings)
{
    // Splits the value first, so one that is out of range throws before any text is built.
    const DateTimeParts parts = partsOf(dateTime);
    std::string out;
    appendFormat(out, format, parts, settings, 0);
    return out;
}

// The functions below that need the settings each hold a copy of the shared pointer, which keeps
// the holder alive. They call get() when the script calls them, not during registration.
void registerRtlDateTime(engine::Script &script, std::shared_ptr<RtlSettingsHolder> s)
{
    using engine::HostCall;
    // Invalid dates, times and date texts raise EConvertError in the script.
    const auto guarded = [](auto body) {
        return [body](HostCall &call) {
            // The text is kept so that raise runs after the catch block has ended, when the C++
            // exception is no longer being handled.
            std::string message;
            try {
                body(call);
                return;
            } catch (const std::invalid_argument &error) {
                message = error.what();
            }
            call.raise("EConvertError", message);
        };
    };

    script.addFunction("function TimeToStr ( Time : TDateTime ) : string;", guarded([s](HostCall &call) {
        call.returnString(formatDateTime(s->get().longTimeFormat, call.real(0), s->get()));
    }));
    script.addFunction("function DateToStr(const DateTime: TDateTime): string;", guarded([s](HostCall &call) {
        call.returnString(formatDateTime(s->get().shortDateFormat, call.real(0), s->get()));
    }));
    script.addFunction("function FormatDateTime(const Format: string; DateTime: TDateTime): string;",
                       guarded([s](HostCall &call) {
        call.returnString(formatDateTime(call.string(0), call.real(1), s->get()));
    }));
    script.addFunction("function StrToDate(const S: string): TDateTime;", guarded([s](HostCall &call) {
        call.returnReal(strToDate(call.string(0), s->get()));
    }));

    // Shares its check with TryEncodeDate; the difference is that a wrong date raises an error
    // naming the three numbers.
    script.addFunction("function EncodeDate(Year, Month, Day: Word): TDateTime;", guarded([](HostCall &call) {
        double result = 0;
        if (!tryEncodeDate(call.integer(0), call.integer(1), call.integer(2), result))
            throw std::invalid_argument("Invalid date: year " + std::to_string(call.integer(0)) + ", month "
                                        + std::to_string(call.integer(1)) + ", day " + std::to_string(call.integer(2)));
        call.returnReal(result);
    }));
    script.addFunction("function EncodeTime(Hour, Min, Sec, MSec: Word): TDateTime;", guarded([](HostCall &call) {
        double result = 0;
        if (!tryEncodeTime(call.integer(0), call.integer(1), call.integer(2), call.integer(3), result))
            throw std::invalid_argument("Invalid time: hour " + std::to_string(call.integer(0)) + ", minute "
                                        + std::to_string(call.integer(1)) + ", second "
                                        + std::to_string(call.integer(2)) + ", millisecond "
                                        + std::to_string(call.integer(3)));
        call.returnReal(result);
    }));
    // Needs no guard, since a wrong date is an answer here and not an error. Date is written on
    // success alone.
    script.addFunction("function TryEncodeDate(Year, Month, Day: Word; out Date: TDateTime): Boolean;",
                       [](HostCall &call) {
        double result = 0;
        const bool ok = tryEncodeDate(call.integer(0), call.integer(1), call.integer(2), result);
        if (ok)
            call.setReal(3, result);
        call.returnBoolean(ok);
    });
    script.addFunction("function TryEncodeTime(Hour, Min, Sec, MSec: Word; out Time: TDateTime): Boolean;",
                       [](HostCall &call) {
        double result = 0;
        const bool ok = tryEncodeTime(call.integer(0), call.integer(1), call.integer(2), call.integer(3), result);
        // Argument 4 is the out parameter, after the four numbers; it is left alone when the time
        // is refused.
        if (ok)
            call.setReal(4, result);
        call.returnBoolean(ok);
    });
    script.addFunction("procedure DecodeDate(const DateTime: TDateTime; var Year, Month, Day: Word);",
                       guarded([](HostCall &call) {
        // Arguments 1 to 3 are the script's variables. An invalid value throws here, before any of
        // them is written.
        const DateTimeParts p = partsOf(call.real(0));
        call.setInteger(1, p.date.year);
        call.setInteger(2, p.date.month);
        call.setInteger(3, p.date.day);
    }));
    script.addFunction("procedure DecodeTime(const DateTime: TDateTime; var Hour, Min, Sec, MSec: Word);",
                       guarded([](HostCall &call) {
        // The whole value goes through the range check although the time alone is wanted, so an
        // impossible date fails here too.
        const DateTimeParts p = partsOf(call.real(0));
        call.setInteger(1, p.hour);
        call.setInteger(2, p.minute);
        call.setInteger(3, p.second);
        call.setInteger(4, p.ms);
    }));
    script.addFunction("function DayOfWeek(const DateTime: TDateTime): Word;", guarded([](HostCall &call) {
        call.returnInteger(partsOf(call.real(0)).dayOfWeek);
    }));

    script.addFunction("function Date: TDateTime;", [](HostCall &call) { call.returnReal(today()); });
    script.addFunction("function Time: TDateTime;", [](HostCall &call) {
        call.returnReal(double(localClock().msOfDay) / double(kMsPerDay));
    });
    script.addFunction("function Now: TDateTime;", [](HostCall &call) {
        // Date and time come from one reading. Two could fall on either side of midnight and give
        // a moment a day off.
        const LocalClock clock = localClock();
        double date = 0;
        tryEncodeDate(clock.year, clock.month, clock.day, date);
        // Plain addition is enough for a day number of 0 or more; earlier dates would need
        // joinDateTime.
        call.returnReal(date + double(clock.msOfDay) / double(kMsPerDay));
    });

    // Whole seconds since 1970-01-01 00:00; the milliseconds are dropped.
    script.addFunction("function DateTimeToUnix(const AValue: TDateTime): Int64;", guarded([](HostCall &call) {
        const DayTime split = splitDateTime(call.real(0));
        // ms counts forward from midnight before 1970 too, so dropping the rest goes to the
        // earlier second. 25570.5 gives 1 * 86400 + 43200 = 129600.
        call.returnInteger((split.day - kUnixEpochDay) * 86400 + split.ms / 1000);
    }));
    script.addFunction("function UnixToDateTime(const AValue: Int64): TDateTime;", guarded([](HostCall &call) {
        const int64_t seconds = call.integer(0);
        int64_t days = seconds / 86400;
        int64_t rest = seconds % 86400;
        // C++ division rounds towards zero, so -1 second gives day 0 and rest -1. This turns it
        // into day -1 and 86399, 1969-12-31 23:59:59.
        if (rest < 0) {
            rest += 86400;
            --days;
        }
        // joinDateTime and not a plain sum, because seconds far enough back give days before
        // 1899-12-30.
        const double value = joinDateTime(days + kUnixEpochDay, rest * 1000);
        // Called for its exception; the split itself is not needed.
        splitDateTime(value); // the years 1 to 9999 only
        call.returnReal(value);
    }));
}
