// SPDX-License-Identifier: GPL-3.0-or-later
#include "trace/candumplog.h"

#include "can/canerrortext.h"
#include "trace/logclock.h"
#include "trace/logtext.h"

#include <cstring>

using namespace logtext;

namespace {

constexpr uint32_t ErrorFlag = 0x20000000;  // set in the identifier of an error frame

// "(seconds.fraction)" as microseconds; never negative, never beyond a log's times.
bool parseSeconds(std::string_view text, int64_t &timeUs)
{
    return !text.empty() && text.front() != '-' && text.front() != '+' && parseFixed(text, 6, timeUs) &&
           timeUs <= MaxLogTimeUs;
}

// An identifier of 3 (standard) or 8 (extended) hexadecimal digits, or an
// error frame's classes with the error flag; Bad a malformed identifier or
// one out of range.
TLogLine parseId(std::string_view id, TCanMsg &msg)
{
    uint32_t value;
    if ((id.size() != 3 && id.size() != 8) || !parseHex(id, value))
        return TLogLine::Bad;
    msg.ext = id.size() == 8;
    if (msg.ext && (value & ErrorFlag)) {
        if (value & ~(ErrorFlag | errClassMask))
            return TLogLine::Bad;
        msg.ext = false;
        msg.error = true;
        msg.id = value & errClassMask;
        return TLogLine::Frame;
    }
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
    const bool fd = !data.empty() && data.front() == '#';
    if (fd) { // 123##<flags><data>: a hexadecimal digit of flags (1 BRS, 2 ESI), then the bytes
        if (data.size() < 2 || hexDigit(data[1]) < 0 || msg.error)
            return TLogLine::Bad;
        const int flags = hexDigit(data[1]);
        msg.fd = true;
        msg.brs = (flags & 1) != 0;
        msg.esi = (flags & 2) != 0;
        data = data.substr(2);
    } else if (!data.empty() && (data.front() == 'R' || data.front() == 'r')) {
        // 123#R, 123#R3: a remote frame, with the length it requests
        if (msg.error || data.size() > 2)
            return TLogLine::Bad;
        uint8_t length = 0;
        if (data.size() == 2) {
            const int digit = hexDigit(data[1]);
            if (digit < 0 || digit > 8)
                return TLogLine::Bad;
            length = uint8_t(digit);
        }
        msg.remote = true;
        msg.dlc = length;
        data = {};
    } else if (const size_t dlcCode = data.find('_'); dlcCode != std::string_view::npos) {
        data = data.substr(0, dlcCode);  // a DLC code above 8 for 8 bytes
    }

    const unsigned maxBytes = fd ? 64 : 8;
    uint8_t *const bytes = fd ? record.fdData : msg.data;
    unsigned length = 0;
    for (size_t i = 0; i < data.size();) {
        if (data[i] == '.') {  // optional separator between bytes
            ++i;
            continue;
        }
        if (length == maxBytes || i + 1 >= data.size())
            return TLogLine::Bad;
        const int high = hexDigit(data[i]);
        const int low = hexDigit(data[i + 1]);
        if (high < 0 || low < 0)
            return TLogLine::Bad;
        bytes[length++] = uint8_t(high * 16 + low);
        i += 2;
    }
    if (fd) {
        const uint8_t dlc = CanFdDlcOf(length);
        if (CanFdLength(dlc) != length) // not a length a CAN FD frame can have
            return TLogLine::Bad;
        std::memset(record.fdData + length, 0, sizeof record.fdData - length);
        std::memcpy(msg.data, record.fdData, 8);
        msg.dlc = dlc;
    } else if (!msg.remote) {
        msg.dlc = uint8_t(length);
    }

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

//  [(time)]  can0  [RX|TX B|- E|-]  123   [2]  01 02  ['..']
// A remote frame shows "remote request" for its bytes, a CAN FD frame its
// length in two digits ("[03]", "[12]"), an error frame its classes in the
// identifier and "ERRORFRAME" after its bytes.
TLogLine parseScreenLine(const std::string_view *words, size_t count, TLogRecord &record)
{
    size_t next = 0;
    int64_t timeUs = 0;
    if (words[0].front() == '(' && !parseScreenTime(words, count, next, timeUs))
        return TLogLine::Bad;
    const std::string_view interfaceName = next < count ? words[next] : std::string_view();
    ++next;
    int32_t direction = 1;
    bool brs = false, esi = false;
    if (next < count && (words[next] == "RX" || words[next] == "TX")) {
        direction = words[next] == "TX" ? 0 : 1;
        // then the bit-rate switch and error state flags of a CAN FD frame
        brs = next + 1 < count && words[next + 1] == "B";
        esi = next + 2 < count && words[next + 2] == "E";
        next += 3;
    }
    if (next + 2 > count)
        return TLogLine::Bad;
    TCanMsg msg;
    const TLogLine id = parseId(words[next], msg);
    if (id != TLogLine::Frame)
        return id;
    const std::string_view length = words[next + 1];
    uint32_t bytes;
    if (length.size() < 3 || length.size() > 4 || length.front() != '[' || length.back() != ']' ||
        !parseUnsigned(length.substr(1, length.size() - 2), bytes))
        return TLogLine::Bad;
    const bool fd = length.size() == 4;
    next += 2;
    const bool remote = next < count && words[next] == "remote";
    if (fd) {
        // Only the lengths of the DLC codes; no remote or error frames.
        if (bytes > 64 || CanFdLength(CanFdDlcOf(bytes)) != bytes || remote || msg.error)
            return TLogLine::Bad;
        msg.fd = true;
        msg.brs = brs;
        msg.esi = esi;
        msg.dlc = CanFdDlcOf(bytes);
    } else {
        if (bytes > 8)
            return TLogLine::Bad;
        msg.dlc = uint8_t(bytes);
    }
    if (remote) { // "remote request": the length is what it asks for
        if (msg.error || next + 2 != count || words[next + 1] != "request")
            return TLogLine::Bad;
        msg.remote = true;
        bytes = 0;
        next = count;
    }
    if (count < next + bytes)
        return TLogLine::Bad;
    uint8_t *const payload = fd ? record.fdData : msg.data;
    for (uint32_t i = 0; i < bytes; ++i) {
        if (!parseByte(words[next + i], true, payload[i]))
            return TLogLine::Bad;
    }
    next += bytes;
    if (fd) {
        std::memset(record.fdData + bytes, 0, sizeof record.fdData - bytes);
        std::memcpy(msg.data, record.fdData, 8);
    }
    if (msg.error && next < count && words[next] == "ERRORFRAME")
        ++next;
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
    std::string_view words[80]; // a CAN FD screen line of 64 bytes has 73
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

char *FormatCandumpLine(const TCanMsg &msg, int32_t direction, int64_t timeUs, char *out, const uint8_t *payload,
                        std::string_view channel)
{
    if (!payload)
        payload = msg.data;
    // A name the line can hold as one word; else the interface every classic line names.
    bool plainName = !channel.empty() && channel.size() <= 32;
    for (char c : channel)
        plainName = plainName && !isSpace(c) && c != '#';
    char numbered[16];
    if (plainName && channel.find_first_not_of("0123456789") == std::string_view::npos) {
        // another format's channel number, counted from 1
        char *end = putDecimal(numbered + 3, ChannelNumber(channel) - 1);
        std::memcpy(numbered, "can", 3);
        channel = std::string_view(numbered, size_t(end - numbered));
    }
    const uint64_t time = timeUs >= 0 ? uint64_t(timeUs) : 0;
    *out++ = '(';
    out = putDecimal(out, time / 1000000, 10);
    *out++ = '.';
    out = putDecimal(out, time % 1000000, 6);
    *out++ = ')';
    *out++ = ' ';
    for (char c : plainName ? channel : std::string_view("can0"))
        *out++ = c;
    *out++ = ' ';
    if (msg.error)
        out = putHex(out, ErrorFlag | (msg.id & errClassMask), 8);
    else
        out = msg.ext ? putHex(out, msg.id & 0x1FFFFFFF, 8) : putHex(out, msg.id & 0x7FF, 3);
    *out++ = '#';
    unsigned bytes = msg.dlc < 8 ? msg.dlc : 8;
    if (msg.remote) {
        *out++ = 'R';
        if (msg.dlc > 0)
            *out++ = char('0' + bytes);
        bytes = 0;
    } else if (msg.fd) {
        *out++ = '#';
        *out++ = "0123"[(msg.brs ? 1 : 0) | (msg.esi ? 2 : 0)];
        bytes = CanFdLength(msg.dlc);
    }
    for (unsigned i = 0; i < bytes; ++i)
        out = putHexByte(out, payload[i]);
    *out++ = ' ';
    *out++ = direction == 0 ? 'T' : 'R';
    return out;
}

std::string CandumpLine(const TCanMsg &msg, int32_t direction, int64_t timeUs, const uint8_t *payload,
                        std::string_view channel)
{
    char buffer[256];
    return std::string(buffer, FormatCandumpLine(msg, direction, timeUs, buffer, payload, channel));
}
