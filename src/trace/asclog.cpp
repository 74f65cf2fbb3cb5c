// SPDX-License-Identifier: GPL-3.0-or-later
#include "trace/asclog.h"

#include "trace/logclock.h"
#include "trace/logtext.h"

#include <QDateTime>

#include <cstring>

using namespace logtext;

namespace {

constexpr const char *MonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char *DayNames[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

// Month names as logging tools write them in English and German locales,
// short and long, lower case; March in German also as UTF-8 and Latin-1.
struct MonthName {
    std::string_view name;
    uint32_t month;
};
constexpr MonthName MonthNamesRead[] = {
    {"jan", 1},        {"january", 1},   {"januar", 1},  {"feb", 2},         {"february", 2},
    {"februar", 2},    {"mar", 3},       {"march", 3},   {"m\xC3\xA4r", 3},  {"m\xC3\xA4rz", 3},
    {"m\xE4r", 3},     {"m\xE4rz", 3},   {"mrz", 3},     {"maer", 3},        {"maerz", 3},
    {"apr", 4},        {"april", 4},     {"may", 5},     {"mai", 5},         {"jun", 6},
    {"june", 6},       {"juni", 6},      {"jul", 7},     {"july", 7},        {"juli", 7},
    {"aug", 8},        {"august", 8},    {"sep", 9},     {"sept", 9},        {"september", 9},
    {"oct", 10},       {"october", 10},  {"okt", 10},    {"oktober", 10},    {"nov", 11},
    {"november", 11},  {"dec", 12},      {"december", 12}, {"dez", 12},      {"dezember", 12},
};

// Drops one trailing dot, so "Okt." matches "okt". The result 0 means "no month", which
// ParseAscDate uses to skip the words before the date.
uint32_t monthOf(std::string_view word)
{
    if (!word.empty() && word.back() == '.')
        word.remove_suffix(1);
    for (const MonthName &m : MonthNamesRead) {
        if (equalsNoCase(word, m.name))
            return m.month;
    }
    return 0;
}

// The words that follow a 12-hour time: before noon, after noon.
bool isMorning(std::string_view word)
{
    return equalsNoCase(word, "am") || equalsNoCase(word, "a.m.") || equalsNoCase(word, "vorm.") ||
           equalsNoCase(word, "vorm");
}
bool isAfternoon(std::string_view word)
{
    return equalsNoCase(word, "pm") || equalsNoCase(word, "p.m.") || equalsNoCase(word, "nachm.") ||
           equalsNoCase(word, "nachm");
}

} // namespace

// Expects month, day, time, an optional morning or afternoon word, then the year, after at most
// two leading words. "Mon Mar 04 02:05:06.789 pm 2024" has its month at word 1, and the pm moves
// the year from word 4 to word 5. Anything that does not fit gives 0, which the reader treats as
// "no date".
int64_t ParseAscDate(std::string_view text)
{
    std::string_view words[8];
    const size_t count = splitWords(text, words);
    // The day's name comes first, in whatever language: the month tells where the date begins.
    size_t w = 0;
    while (w < 2 && w < count && monthOf(words[w]) == 0)
        ++w;
    if (w + 3 >= count)
        return 0;
    const uint32_t month = monthOf(words[w]);
    uint32_t day, year;
    int64_t timeOfDay;
    if (month == 0 || !parseUnsigned(words[w + 1], day) || !logclock::ParseTimeOfDay(words[w + 2], timeOfDay))
        return 0;
    size_t yearWord = w + 3;
    const bool morning = isMorning(words[yearWord]);
    if (morning || isAfternoon(words[yearWord])) {
        // The time is in microseconds, 3600000000 to the hour. Twelve counts as hour 0 of its half
        // day, so 12 am becomes 0, 12 pm becomes 12 and 2 pm becomes 14. Hours 0 and 13 or more
        // contradict the word and are refused.
        const int64_t hour = timeOfDay / 3600000000;
        if (hour < 1 || hour > 12)
            return 0;
        if (hour == 12)
            timeOfDay -= int64_t(12) * 3600000000;
        if (!morning)
            timeOfDay += int64_t(12) * 3600000000;
        ++yearWord;
    }
    if (yearWord >= count || !parseUnsigned(words[yearWord], year))
        return 0;
    return logclock::KnownStartTime(logclock::LocalTimeUs(year, month, day, timeOfDay));
}

// Rounds down to a whole millisecond, also below zero, where plain division would round up: 1999
// gives 1000, -1 gives -1000, and -1000 stays as it is.
int64_t AscDateTime(int64_t timeUs)
{
    const int64_t ms = timeUs >= 0 ? timeUs / 1000 : -((999 - timeUs) / 1000);
    return ms * 1000;
}

// Always writes English names and a 12-hour clock, whatever the locale, in the word order
// ParseAscDate reads. The text takes about 31 characters, well within the buffer.
std::string AscDate(int64_t timeUs)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(AscDateTime(timeUs) / 1000, Qt::LocalTime);
    const QDate date = local.date();
    const QTime time = local.time();
    // Hours 0 and 12 are both written as 12; the am or pm further down tells them apart.
    const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    char text[64];
    char *out = text;
    const auto put = [&out](std::string_view s) {
        std::memcpy(out, s.data(), s.size());
        out += s.size();
    };
    // Qt counts weekdays from 1 for Monday and months from 1 for January, hence the minus one for
    // both tables.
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

// Sets the offset that is added to every time in the block. With a start of 10:00:00, a later
// block dated 10:00:05 gets an offset of 5000000 microseconds. A date of 0 means that none could
// be read.
void TAscReader::beginTriggerBlock(int64_t date)
{
    if (!m_inBlock) {
        // The first block's date is the start; without one the file's date stays.
        if (date)
            m_startTime = date;
        m_blockOffset = 0;
    } else if (date && m_startTime) {
        m_blockOffset = date - m_startTime;
    } else {
        m_blockOffset = m_lastTime;  // a block without a date goes on where the last one stopped
    }
    // An offset outside the accepted range, for example from a wrong date, is replaced by the time
    // of the last line.
    if (!withinLogTime(m_blockOffset))
        m_blockOffset = m_lastTime;
    m_inBlock = true;
    // With relative time stamps the running sum starts again from zero in each block.
    m_blockTime = 0;
}

// Dispatches on the first word. Header lines only change the reader's state and return Other;
// whatever is not recognised here must start with a time stamp. The state carries over, so lines
// have to be passed in file order.
TLogLine TAscReader::parse(std::string_view line, TLogRecord &record)
{
    std::string_view words[100]; // a CAN FD line of 64 bytes has 84 and more
    const size_t count = splitWords(line, words);
    if (count == 0)
        return TLogLine::Other;
    const std::string_view first = words[0];
    if (startsWithNoCase(first, "//"))
        return TLogLine::Other;
    if (equalsNoCase(first, "date")) {
        // The date line counts only before the first block and only while no start is known, so it
        // cannot move times already handed out.
        if (m_startTime == 0 && !m_inBlock)
            m_startTime = ParseAscDate(line.substr(line.find(first) + first.size()));
        return TLogLine::Other;
    }
    if (equalsNoCase(first, "base")) {
        // Any base other than "dec" means hexadecimal. The time stamp mode changes only if the
        // line names one.
        if (count >= 2)
            m_hex = !equalsNoCase(words[1], "dec");
        if (count >= 4 && equalsNoCase(words[2], "timestamps"))
            m_relative = equalsNoCase(words[3], "relative");
        return TLogLine::Other;
    }
    if (equalsNoCase(first, "begin") && count >= 2 && equalsNoCase(words[1], "triggerblock")) {
        beginTriggerBlock(ParseAscDate(line.substr(line.find(words[1]) + words[1].size())));
        return TLogLine::Other;
    }
    // The end of a block leaves m_inBlock set, so the next "Begin Triggerblock" is handled as a
    // later block, with an offset from the same start.
    if (equalsNoCase(first, "end") || equalsNoCase(first, "internal") || equalsNoCase(first, "no"))
        return TLogLine::Other;
    return parseTimedLine(words, count, record);
}

// Reads the time first, then tells the CANFD form from the classic one by the second word. The
// message is built in a local variable and reaches the record only when the whole line has been
// accepted, but fdData and unheld are written directly, so the record means something only
// according to the returned value.
TLogLine TAscReader::parseTimedLine(const std::string_view *words, size_t count, TLogRecord &record)
{
    int64_t lineTime;
    if (!parseFixed(words[0], 6, lineTime) || !withinLogTime(lineTime))
        return TLogLine::Bad;
    // Relative stamps add up: 0.100000 followed by 0.050000 puts the second line at 150000
    // microseconds. The sum is checked again below because it can leave the range although each
    // stamp is within it.
    if (m_relative)
        lineTime += m_blockTime;  // every timed line, frame or event, counts from the one before
    const int64_t timeUs = m_blockOffset + lineTime;
    if (!withinLogTime(lineTime) || !withinLogTime(timeUs))
        return TLogLine::Bad;
    // The clock moves before the rest of the line is examined, so events and malformed lines still
    // count for the relative times that follow.
    m_blockTime = lineTime;
    m_lastTime = timeUs;
    if (count < 2)
        return TLogLine::Bad;

    TCanMsg msg;
    int32_t direction;
    // Has two results: isId tells whether the word is an identifier, and the return value is false
    // when the line is bad. "ErrorFrame" gives true with isId false, "800" in hex gives false
    // because it exceeds 11 bits, and "800x" is a valid extended identifier.
    const auto readId = [&](std::string_view id, bool &isId) {
        isId = false;
        if (id.size() > 1 && (id.back() == 'x' || id.back() == 'X')) {
            msg.ext = true;
            id.remove_suffix(1);
        }
        uint32_t value;
        if (!(m_hex ? parseHex(id, value) : parseUnsigned(id, value)))
            return !msg.ext;  // a word that is no identifier: ErrorFrame, Statistic:, SV: ...
        isId = true;
        msg.id = value;
        return value <= (msg.ext ? 0x1FFFFFFFu : 0x7FFu);
    };
    const auto readDirection = [&](std::string_view word) {
        if (equalsNoCase(word, "rx"))
            direction = 1;
        else if (equalsNoCase(word, "tx") || equalsNoCase(word, "txrq"))
            direction = 0;
        else
            return false;
        return true;
    };
    // Stores the byte count as the DLC. Both callers limit it to 8 first, which keeps the writes
    // within msg.data.
    const auto readBytes = [&](size_t from, uint32_t bytes) {
        if (count < from + bytes)
            return false;
        msg.dlc = uint8_t(bytes);
        for (uint32_t i = 0; i < bytes; ++i) {
            if (!parseByte(words[from + i], m_hex, msg.data[i]))
                return false;
        }
        return true;
    };
    bool isId;
    std::string_view channelWord;

    if (equalsNoCase(words[1], "canfd")) {
        // time CANFD channel dir id [name] brs esi dlc length data... duration bits flags ...
        uint32_t channel, dlc, length, flags;
        if (count < 5 || !parseUnsigned(words[2], channel) || !readDirection(words[3]))
            return TLogLine::Bad;
        channelWord = words[2];
        if (!readId(words[4], isId))
            return TLogLine::Bad;
        if (!isId) {
            if (!equalsNoCase(words[4], "errorframe"))
                return TLogLine::Other;  // another event in the FD form
            msg = TCanMsg{};
            msg.error = true;  // without its classes, which the line does not give
        } else {
            // From here next is the index of the brs column; esi, dlc and length follow it, then
            // the data at next + 4.
            size_t next = 5;
            if (next < count && words[next] != "0" && words[next] != "1")
                ++next;  // the symbolic name
            if (count < next + 4 || words[next + 2].size() != 1 || hexDigit(words[next + 2][0]) < 0 ||
                !parseUnsigned(words[next + 3], length) || length > 64)
                return TLogLine::Bad;
            dlc = uint32_t(hexDigit(words[next + 2][0]));
            // Skips the data and the two columns for duration and bits. Without a name and with 8
            // bytes, the flags are word 5 + 4 + 8 + 2 = 19.
            const size_t flagsWord = next + 4 + length + 2;
            if (flagsWord >= count || !parseHex(words[flagsWord], flags))
                return TLogLine::Bad;
            constexpr uint32_t RemoteFlag = 0x10, FdFlag = 0x1000, BrsFlag = 0x2000, EsiFlag = 0x4000;
            // The flags decide the kind of frame, since the CANFD form can also carry classic data
            // and remote frames.
            if (flags & FdFlag) {
                if ((flags & RemoteFlag) || CanFdLength(uint8_t(dlc)) != length)
                    return TLogLine::Bad;  // CAN FD has no remote frames, and only its own lengths
                for (uint32_t i = 0; i < length; ++i) {
                    if (!parseByte(words[next + 4 + i], m_hex, record.fdData[i]))
                        return TLogLine::Bad;
                }
                // The tail is cleared so that no bytes of an earlier, longer frame stay in a
                // reused record. The first 8 bytes are kept in msg.data as well.
                std::memset(record.fdData + length, 0, sizeof record.fdData - length);
                std::memcpy(msg.data, record.fdData, 8);
                msg.fd = true;
                msg.dlc = uint8_t(dlc);
                msg.brs = (flags & BrsFlag) != 0 || words[next] == "1";
                msg.esi = (flags & EsiFlag) != 0 || words[next + 1] == "1";
            } else if (flags & RemoteFlag) {
                if (dlc > 8 || length != 0)
                    return TLogLine::Bad;
                msg.remote = true;
                // A DLC below 8 must equal the length. Higher codes are accepted with up to 8
                // bytes, and readBytes then stores the length as the DLC.
                msg.dlc = uint8_t(dlc);
            } else if (length > 8 || (dlc < 8 && dlc != length) || !readBytes(next + 4, length)) {
                return TLogLine::Bad;
            }
        }
    } else {
        // time channel id dir d dlc data...
        uint32_t channel;
        // Has to come before the channel is parsed: "CAN" is not a number, and the line would
        // otherwise pass as just another event.
        if (count >= 4 && equalsNoCase(words[1], "can") && startsWithNoCase(words[3], "status:")) {
            record.unheld = "bus status records"; // "CAN 1 Status:chip status error active"
            return TLogLine::Unheld;
        }
        if (!parseUnsigned(words[1], channel))
            return TLogLine::Other;  // "Start of measurement" and other events
        channelWord = words[1];
        if (count < 3)
            return TLogLine::Bad;
        if (!readId(words[2], isId))
            return TLogLine::Bad;
        if (!isId) {
            if (!equalsNoCase(words[2], "errorframe"))
                return TLogLine::Other;
            msg = TCanMsg{};
            msg.error = true;  // "1 ErrorFrame": no classes, no direction
            direction = 1;
        } else {
            if (count < 5 || !readDirection(words[3]))
                return TLogLine::Bad;
            uint32_t dlc = 0;
            // The size test guards the access to the digit, and dlc is assigned only once that
            // digit is known to be valid. Without a DLC word it stays 0.
            if (equalsNoCase(words[4], "r")) {
                // a remote frame, with its DLC or (older tools) without
                if (count >= 6 && (words[5].size() != 1 || hexDigit(words[5][0]) < 0 ||
                                   (dlc = uint32_t(hexDigit(words[5][0]))) > 8))
                    return TLogLine::Bad;
                msg.remote = true;
                msg.dlc = uint8_t(dlc);
            } else if (count < 6 || !equalsNoCase(words[4], "d") || words[5].size() != 1 ||
                       hexDigit(words[5][0]) < 0 || (dlc = uint32_t(hexDigit(words[5][0]))) > 8 || !readBytes(6, dlc)) {
                return TLogLine::Bad;
            }
        }
    }
    record.msg = msg;
    record.direction = direction;
    record.timeUs = timeUs;
    record.channel = channelWord;
    return TLogLine::Frame;
}

// Writes the same date in the date line and in the trigger block, so the reader finds the same
// start in either. Base and time stamp mode match what FormatAscLine writes.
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

// Writes one line at out and returns its end, without a terminator or line break; the caller
// provides enough room. An FD frame longer than 8 bytes needs payload, because up to 64 bytes are
// read from it.
char *FormatAscLine(const TCanMsg &msg, int32_t direction, int64_t timeUs, char *out, const uint8_t *payload,
                    std::string_view channel)
{
    if (!payload)
        payload = msg.data;
    out = putFixed(out, timeUs, 6, 11);
    const unsigned number = logtext::ChannelNumber(channel);
    if (msg.error) { // the line names no classes
        *out++ = ' ';
        out = putDecimal(out, number);
        for (char c : std::string_view("  ErrorFrame"))
            *out++ = c;
        return out;
    }
    if (msg.fd) {
        // time CANFD channel dir id brs esi dlc length data... duration bits flags crc and bit timings
        for (char c : std::string_view(" CANFD "))
            *out++ = c;
        out = putDecimal(out, number, 3, ' ');
        std::memcpy(out, direction == 0 ? " Tx " : " Rx ", 4);
        out += 4;
        char *const idStart = out;
        out = putHex(out, msg.id);
        if (msg.ext)
            *out++ = 'x';
        // Pads the identifier to 12 columns, including the x of an extended one.
        while (out - idStart < 12)
            *out++ = ' ';
        *out++ = ' ';
        *out++ = msg.brs ? '1' : '0';
        *out++ = ' ';
        *out++ = msg.esi ? '1' : '0';
        *out++ = ' ';
        *out++ = "0123456789abcdef"[msg.dlc & 15];
        *out++ = ' ';
        const unsigned length = CanFdLength(msg.dlc);
        out = putDecimal(out, length, 2, ' ');
        for (unsigned i = 0; i < length; ++i) {
            *out++ = ' ';
            out = putHexByte(out, payload[i]);
        }
        // These two zeros are the duration and bits columns that the reader skips to reach the
        // flags.
        std::memcpy(out, "        0    0 ", 15);
        out += 15;
        // The bits are those parseTimedLine tests: an FD frame with brs but no esi gets 3000.
        out = putHex(out, 0x1000u | (msg.brs ? 0x2000u : 0u) | (msg.esi ? 0x4000u : 0u), 8, ' ');
        for (char c : std::string_view("        0        0        0        0        0"))
            *out++ = c;
        return out;
    }
    *out++ = ' ';
    out = putDecimal(out, number);
    *out++ = ' ';
    *out++ = ' ';
    char *const idStart = out;
    out = putHex(out, msg.id);
    if (msg.ext)
        *out++ = 'x';
    while (out - idStart < 15)
        *out++ = ' ';
    std::memcpy(out, direction == 0 ? " Tx   " : " Rx   ", 6);
    out += 6;
    *out++ = msg.remote ? 'r' : 'd';
    *out++ = ' ';
    // The cap at 8 keeps the DLC a single digit and the loop within 8 bytes. A remote frame shows
    // its DLC but no data.
    const unsigned bytes = msg.dlc < 8 ? msg.dlc : 8;
    *out++ = char('0' + bytes);
    for (unsigned i = 0; i < (msg.remote ? 0 : bytes); ++i) {
        *out++ = ' ';
        out = putHexByte(out, payload[i]);
    }
    return out;
}
