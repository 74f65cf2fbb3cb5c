#include "trace/candumplog.h"

#include "trace/logclock.h"
#include "trace/logtext.h"

using namespace logtext;

namespace {

constexpr uint32_t ErrorFlag = 0x20000000;  // set in the identifier of an error frame

// "(seconds.fraction)" as microseconds; never negative, never beyond a log's times.
bool parseSeconds(std::string_view text, int64_t &timeUs)
{
    return !text.empty() && text.front() != '-' && text.front() != '+' && parseFixed(text, 6, timeUs) &&
           timeUs <= MaxLogTimeUs;
}

// An identifier of 3 (standard) or 8 (extended) hexadecimal digits. Other is
// an error frame; Bad a malformed identifier or one out of range.
TLogLine parseId(std::string_view id, TCanMsg &msg)
{
    uint32_t value;
    if ((id.size() != 3 && id.size() != 8) || !parseHex(id, value))
        return TLogLine::Bad;
    msg.ext = id.size() == 8;
    if (msg.ext && (value & ErrorFlag))
        return TLogLine::Other;
    if (value > (msg.ext ? 0x1FFFFFFFu : 0x7FFu))
        return TLogLine::Bad;
    msg.id = value;
    return TLogLine::Frame;
}

// (1436509052.249713) can0 123#11223344 [R|T]
TLogLine parseLogLine(const std::string_view *words, size_t count, TLogRecord &record)
{
    const std::string_view time = words[0];
    int64_t timeUs;
    if (time.size() < 3 || time.front() != '(' || time.back() != ')' ||
        !parseSeconds(time.substr(1, time.size() - 2), timeUs))
        return TLogLine::Bad;

    const std::string_view frame = words[2];
    const size_t hash = frame.find('#');
    if (hash == std::string_view::npos)
        return TLogLine::Bad;
    TCanMsg msg;
    const TLogLine id = parseId(frame.substr(0, hash), msg);
    if (id != TLogLine::Frame)
        return id;
    std::string_view data = frame.substr(hash + 1);
    if (!data.empty() && data.front() == '#')
        return TLogLine::Other;  // CAN FD
    if (!data.empty() && (data.front() == 'R' || data.front() == 'r'))
        return TLogLine::Other;  // remote frame
    if (const size_t dlcCode = data.find('_'); dlcCode != std::string_view::npos)
        data = data.substr(0, dlcCode);  // a DLC code above 8 for 8 bytes

    uint8_t dlc = 0;
    for (size_t i = 0; i < data.size();) {
        if (data[i] == '.') {  // optional separator between bytes
            ++i;
            continue;
        }
        if (dlc == 8 || i + 1 >= data.size())
            return TLogLine::Bad;
        const int high = hexDigit(data[i]);
        const int low = hexDigit(data[i + 1]);
        if (high < 0 || low < 0)
            return TLogLine::Bad;
        msg.data[dlc++] = uint8_t(high * 16 + low);
        i += 2;
    }
    msg.dlc = dlc;

    int32_t direction = 1;
    if (count >= 4) {
        if (words[3] == "T")
            direction = 0;
        else if (words[3] != "R")
            return TLogLine::Bad;
    }
    record.msg = msg;
    record.direction = direction;
    record.timeUs = timeUs;
    record.channel = words[1];
    return TLogLine::Frame;
}

// The time in front of a screen line: "(1436509052.249713)" (-ta, -tz) or
// "(2015-07-10 08:17:32.249713)" (-tA, local time). Moves next past it.
bool parseScreenTime(const std::string_view *words, size_t count, size_t &next, int64_t &timeUs)
{
    const std::string_view first = words[0];
    if (first.back() == ')') {
        next = 1;
        return first.size() >= 3 && parseSeconds(first.substr(1, first.size() - 2), timeUs);
    }
    // A date: "(yyyy-mm-dd" then "hh:mm:ss.ffffff)".
    uint32_t year, month, day;
    const std::string_view date = first.substr(1);
    const std::string_view clock = count > 1 ? words[1] : std::string_view();
    int64_t timeOfDay;
    if (date.size() != 10 || date[4] != '-' || date[7] != '-' || !parseUnsigned(date.substr(0, 4), year) ||
        !parseUnsigned(date.substr(5, 2), month) || !parseUnsigned(date.substr(8, 2), day) || clock.size() < 2 ||
        clock.back() != ')' || !logclock::ParseTimeOfDay(clock.substr(0, clock.size() - 1), timeOfDay))
        return false;
    timeUs = logclock::LocalTimeUs(year, month, day, timeOfDay);
    next = 2;
    return timeUs != 0 && timeUs <= MaxLogTimeUs;
}

//  [(time)]  can0  [RX|TX flags flags]  123   [2]  01 02  ['..']
TLogLine parseScreenLine(const std::string_view *words, size_t count, TLogRecord &record)
{
    size_t next = 0;
    int64_t timeUs = 0;
    if (words[0].front() == '(' && !parseScreenTime(words, count, next, timeUs))
        return TLogLine::Bad;
    const std::string_view interfaceName = next < count ? words[next] : std::string_view();
    ++next;
    int32_t direction = 1;
    if (next < count && (words[next] == "RX" || words[next] == "TX")) {
        direction = words[next] == "TX" ? 0 : 1;
        next += 3;  // the direction, then the bit-rate switch and error state flags
    }
    if (next + 2 > count)
        return TLogLine::Bad;
    TCanMsg msg;
    const TLogLine id = parseId(words[next], msg);
    if (id != TLogLine::Frame)
        return id;
    const std::string_view length = words[next + 1];
    uint32_t dlc;
    if (length.size() < 3 || length.front() != '[' || length.back() != ']' ||
        !parseUnsigned(length.substr(1, length.size() - 2), dlc))
        return TLogLine::Bad;
    if (length.size() > 3)
        return TLogLine::Other;  // a CAN FD length "[03]", "[12]"
    if (dlc > 8)
        return TLogLine::Bad;
    next += 2;
    if (next < count && words[next] == "remote")
        return TLogLine::Other;
    if (count < next + dlc)
        return TLogLine::Bad;
    msg.dlc = uint8_t(dlc);
    for (uint32_t i = 0; i < dlc; ++i) {
        if (!parseByte(words[next + i], true, msg.data[i]))
            return TLogLine::Bad;
    }
    next += dlc;
    if (next < count && words[next].front() != '\'')
        return TLogLine::Bad;  // only the bytes as characters may follow
    record.msg = msg;
    record.direction = direction;
    record.timeUs = timeUs;
    record.channel = interfaceName;
    return TLogLine::Frame;
}

} // namespace

TLogLine ParseCandumpLine(std::string_view line, TLogRecord &record)
{
    std::string_view words[20];
    const size_t count = splitWords(line, words);
    if (count == 0)
        return TLogLine::Other;
    if (line.front() == '\t' && line.find('{') != std::string_view::npos)
        return TLogLine::Other;  // the explanation lines that candump -e prints below an error frame
    if (count >= 3 && words[0].front() == '(' && words[2].find('#') != std::string_view::npos)
        return parseLogLine(words, count, record);
    if (count < 3)
        return TLogLine::Bad;
    return parseScreenLine(words, count, record);
}

char *FormatCandumpLine(const TCanMsg &msg, int32_t direction, int64_t timeUs, char *out)
{
    const uint64_t time = timeUs >= 0 ? uint64_t(timeUs) : 0;
    *out++ = '(';
    out = putDecimal(out, time / 1000000, 10);
    *out++ = '.';
    out = putDecimal(out, time % 1000000, 6);
    for (char c : std::string_view(") can0 "))
        *out++ = c;
    out = msg.ext ? putHex(out, msg.id & 0x1FFFFFFF, 8) : putHex(out, msg.id & 0x7FF, 3);
    *out++ = '#';
    const unsigned bytes = msg.dlc < 8 ? msg.dlc : 8;
    for (unsigned i = 0; i < bytes; ++i)
        out = putHexByte(out, msg.data[i]);
    *out++ = ' ';
    *out++ = direction == 0 ? 'T' : 'R';
    return out;
}

std::string CandumpLine(const TCanMsg &msg, int32_t direction, int64_t timeUs)
{
    char buffer[64];
    return std::string(buffer, FormatCandumpLine(msg, direction, timeUs, buffer));
}
