#include "trace/asclog.h"

#include "trace/logtext.h"

#include <QDateTime>

#include <cstring>

using namespace logtext;

namespace {

constexpr const char *MonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::string_view MonthNamesLower[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                                "jul", "aug", "sep", "oct", "nov", "dec"};
constexpr const char *DayNames[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

// A time of day "h:m:s[.fraction]" in microseconds.
bool parseTimeOfDay(std::string_view word, int64_t &us)
{
    const size_t first = word.find(':');
    const size_t second = first == std::string_view::npos ? first : word.find(':', first + 1);
    uint32_t hours, minutes;
    int64_t seconds;
    if (second == std::string_view::npos || !parseUnsigned(word.substr(0, first), hours) ||
        !parseUnsigned(word.substr(first + 1, second - first - 1), minutes) ||
        !parseFixed(word.substr(second + 1), 6, seconds) || hours > 23 || minutes > 59 || seconds < 0 ||
        seconds >= 61000000)
        return false;
    us = (int64_t(hours) * 3600 + minutes * 60) * 1000000 + seconds;
    return true;
}

} // namespace

int64_t ParseAscDate(std::string_view text)
{
    std::string_view words[7];
    const size_t count = splitWords(text, words);
    if (count < 5)
        return 0;
    int month = -1;
    for (int m = 0; m < 12; ++m) {
        if (equalsNoCase(words[1], MonthNamesLower[m]))
            month = m + 1;
    }
    uint32_t day, year;
    int64_t timeOfDay;
    if (month < 0 || !parseUnsigned(words[2], day) || !parseTimeOfDay(words[3], timeOfDay))
        return 0;
    size_t yearWord = 4;
    if (equalsNoCase(words[4], "am") || equalsNoCase(words[4], "pm")) {
        const int64_t hour = timeOfDay / 3600000000;
        if (hour < 1 || hour > 12)
            return 0;
        if (hour == 12)
            timeOfDay -= int64_t(12) * 3600000000;
        if (equalsNoCase(words[4], "pm"))
            timeOfDay += int64_t(12) * 3600000000;
        yearWord = 5;
    }
    if (yearWord >= count || !parseUnsigned(words[yearWord], year))
        return 0;
    const QDate date(int(year), month, int(day));
    if (!date.isValid())
        return 0;
    const QDateTime midnight(date, QTime(0, 0), Qt::LocalTime);
    return midnight.toMSecsSinceEpoch() * 1000 + timeOfDay;
}

std::string AscDate(int64_t timeUs)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(timeUs / 1000, Qt::LocalTime);
    const QDate date = local.date();
    const QTime time = local.time();
    const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    char text[64];
    char *out = text;
    const auto put = [&out](std::string_view s) {
        std::memcpy(out, s.data(), s.size());
        out += s.size();
    };
    put(DayNames[date.dayOfWeek() - 1]);
    *out++ = ' ';
    put(MonthNames[date.month() - 1]);
    *out++ = ' ';
    out = putDecimal(out, uint64_t(date.day()), 2);
    *out++ = ' ';
    out = putDecimal(out, uint64_t(hour12), 2);
    *out++ = ':';
    out = putDecimal(out, uint64_t(time.minute()), 2);
    *out++ = ':';
    out = putDecimal(out, uint64_t(time.second()), 2);
    *out++ = '.';
    out = putDecimal(out, uint64_t(time.msec()), 3);
    put(time.hour() < 12 ? " am " : " pm ");
    out = putDecimal(out, uint64_t(date.year()));
    return std::string(text, out);
}

TLogLine TAscReader::parse(std::string_view line, TLogRecord &record)
{
    std::string_view words[16];
    const size_t count = splitWords(line, words);
    if (count == 0)
        return TLogLine::Other;
    const std::string_view first = words[0];
    if (startsWithNoCase(first, "//"))
        return TLogLine::Other;
    if (equalsNoCase(first, "date")) {
        if (m_startTime == 0)
            m_startTime = ParseAscDate(line.substr(line.find(first) + first.size()));
        return TLogLine::Other;
    }
    if (equalsNoCase(first, "base")) {
        if (count >= 2)
            m_hex = !equalsNoCase(words[1], "dec");
        return TLogLine::Other;
    }
    if (equalsNoCase(first, "begin") && count >= 2 && equalsNoCase(words[1], "triggerblock")) {
        if (const int64_t start = ParseAscDate(line.substr(line.find(words[1]) + words[1].size())))
            m_startTime = start;
        return TLogLine::Other;
    }
    if (equalsNoCase(first, "end") || equalsNoCase(first, "internal") || equalsNoCase(first, "no"))
        return TLogLine::Other;

    int64_t timeUs;
    if (!parseFixed(first, 6, timeUs) || count < 2)
        return TLogLine::Bad;
    uint32_t channel;
    if (!parseUnsigned(words[1], channel))
        return TLogLine::Other;  // "Start of measurement", CANFD frames, other events
    if (count < 3)
        return TLogLine::Bad;

    std::string_view id = words[2];
    TCanMsg msg;
    if (id.size() > 1 && (id.back() == 'x' || id.back() == 'X')) {
        msg.ext = true;
        id.remove_suffix(1);
    }
    uint32_t value;
    if (!(m_hex ? parseHex(id, value) : parseUnsigned(id, value)))
        return msg.ext ? TLogLine::Bad : TLogLine::Other;  // ErrorFrame, Statistic:, SV: ...
    if (value > (msg.ext ? 0x1FFFFFFFu : 0x7FFu) || count < 6)
        return TLogLine::Bad;
    msg.id = value;

    int32_t direction;
    if (equalsNoCase(words[3], "rx"))
        direction = 1;
    else if (equalsNoCase(words[3], "tx") || equalsNoCase(words[3], "txrq"))
        direction = 0;
    else
        return TLogLine::Bad;
    if (equalsNoCase(words[4], "r"))
        return TLogLine::Other;  // remote frame
    if (!equalsNoCase(words[4], "d"))
        return TLogLine::Bad;
    uint32_t dlc;
    if (words[5].size() != 1 || hexDigit(words[5][0]) < 0 || (dlc = uint32_t(hexDigit(words[5][0]))) > 8 ||
        count < 6 + dlc)
        return TLogLine::Bad;
    msg.dlc = uint8_t(dlc);
    for (uint32_t i = 0; i < dlc; ++i) {
        if (!parseByte(words[6 + i], m_hex, msg.data[i]))
            return TLogLine::Bad;
    }
    record.msg = msg;
    record.direction = direction;
    record.timeUs = timeUs;
    record.channel = words[1];
    return TLogLine::Frame;
}

std::string AscHeader(int64_t startTimeUs)
{
    const std::string date = AscDate(startTimeUs);
    return "date " + date + "\r\nbase hex  timestamps absolute\r\ninternal events logged\r\n"
           "// version 9.0.0\r\nBegin Triggerblock " + date + "\r\n   0.000000 Start of measurement\r\n";
}

std::string AscFooter()
{
    return "End TriggerBlock\r\n";
}

char *FormatAscLine(const TCanMsg &msg, int32_t direction, int64_t timeUs, char *out)
{
    out = putFixed(out, timeUs, 6, 11);
    std::memcpy(out, " 1  ", 4);
    out += 4;
    char *const idStart = out;
    out = putHex(out, msg.ext ? msg.id & 0x1FFFFFFF : msg.id);
    if (msg.ext)
        *out++ = 'x';
    while (out - idStart < 15)
        *out++ = ' ';
    std::memcpy(out, direction == 0 ? " Tx   d " : " Rx   d ", 8);
    out += 8;
    const unsigned bytes = msg.dlc < 8 ? msg.dlc : 8;
    *out++ = char('0' + bytes);
    for (unsigned i = 0; i < bytes; ++i) {
        *out++ = ' ';
        out = putHexByte(out, msg.data[i]);
    }
    return out;
}
