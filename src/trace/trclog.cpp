// SPDX-License-Identifier: GPL-3.0-or-later
#include "trace/trclog.h"

#include "trace/logclock.h"
#include "trace/logtext.h"

#include <QDateTime>

#include <cmath>
#include <cstdio>
#include <cstring>

using namespace logtext;

namespace {

// Reads TRC logs line by line and formats the header and frame lines for writing them.
// TTrcReader::parse() carries state between calls: the $ lines set the version, start time and
// column order by which parseVersion1() or parseVersion2() then read the data lines, so lines must
// be passed in file order. The frame in a record counts only when the result is Frame; other lines
// come back as notes, as records that cannot be held or as bad. For writing, TrcHeader() and
// FormatTrcLine() need the same version, as the header announces the layout of the lines: 20 and
// above gives 2.1, anything lower 1.1.
constexpr int64_t DaysFrom1899To1970 = 25569;
constexpr int64_t UsPerDay = int64_t(86400) * 1000000;

// A data byte word list from words[first] on: dlc bytes in hexadecimal.
bool readBytes(const std::string_view *words, size_t count, size_t first, uint8_t dlc, TCanMsg &msg)
{
    // The callers have limited dlc to 8 beforehand, which keeps the writes within msg.data. Words
    // after the last data byte are ignored.
    if (count < first + dlc)
        return false;
    for (uint8_t i = 0; i < dlc; ++i) {
        if (!parseByte(words[first + i], true, msg.data[i]))
            return false;
    }
    return true;
}

bool readId(std::string_view word, TCanMsg &msg)
{
    uint32_t id;
    if (!parseHex(word, id))
        return false;
    // The number of digits, not the value, tells the identifier's kind: "0300" is standard 0x300,
    // "00000300" is extended 0x300. Four digits above 07FF are therefore refused.
    msg.ext = word.size() > 4;
    if (id > (msg.ext ? 0x1FFFFFFFu : 0x7FFu))
        return false;
    msg.id = id;
    return true;
}

bool readDirection(std::string_view word, int32_t &direction)
{
    if (equalsNoCase(word, "rx"))
        direction = 1;
    else if (equalsNoCase(word, "tx"))
        direction = 0;
    else
        return false;
    return true;
}

} // namespace

int64_t ParseTrcStartTime(std::string_view days)
{
    // 11 decimals of a day (0.864 microseconds) place the start to the
    // microsecond; PEAK's tools write 10.
    int64_t units;
    if (!parseFixed(days, 11, units))
        return 0;
    // The count is in days of local wall-clock time. "25569.5" gives 2556950000000000 units, half
    // a day past 1970, so 43200000000 microseconds: noon on 1 January 1970.
    const long double localUs = (static_cast<long double>(units) / 1e11L - DaysFrom1899To1970) * UsPerDay;
    // Keeps the value within int64_t before llround(), whose result would otherwise be
    // unspecified.
    if (!(localUs > -1e18L && localUs < 1e18L))
        return 0;
    const int64_t wallUs = int64_t(std::llround(localUs));
    // The day of slack below zero admits wall-clock times late in 1969 that are already 1970 in
    // UTC, as happens in zones west of Greenwich. 0 is returned for a start that cannot be used.
    if (wallUs < -logclock::UsPerDay || wallUs >= logclock::EndOfYear9999Us)
        return 0;
    // The wall-clock fields of local time, read back through the time zone.
    const QDateTime wall = QDateTime::fromMSecsSinceEpoch(wallUs / 1000, Qt::UTC);
    const QDateTime local(wall.date(), wall.time(), Qt::LocalTime);
    // QDateTime carries only milliseconds, so the remaining microseconds are added back. Division
    // and remainder both round toward zero, so the two parts also add up for negative times.
    return logclock::KnownStartTime(local.toMSecsSinceEpoch() * 1000 + wallUs % 1000);
}

std::string TrcStartTime(int64_t timeUs)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(timeUs / 1000, Qt::LocalTime);
    // The zone's offset at that very moment, daylight saving included, turns the UTC time into the
    // wall-clock time the format counts in. This mirrors ParseTrcStartTime(): 43200000000 at
    // offset 0 becomes "25569.50000000000".
    const int64_t offsetUs = int64_t(local.offsetFromUtc()) * 1000000;
    const long double days = static_cast<long double>(timeUs + offsetUs) / UsPerDay + DaysFrom1899To1970;
    char text[40];
    std::snprintf(text, sizeof text, "%.11Lf", days);
    return text;
}

TLogLine TTrcReader::parse(std::string_view line, TLogRecord &record)
{
    size_t start = 0;
    while (start < line.size() && isSpace(line[start]))
        ++start;
    if (start == line.size())
        return TLogLine::Other;
    if (line[start] == ';') {
        const std::string_view comment = line.substr(start + 1);
        if (startsWithNoCase(comment, "$fileversion=")) {
            const std::string_view v = comment.substr(13);
            // The version becomes a two-digit number: "2.0" gives 20, "2.1" gives 21, "1.3" gives
            // 13. A missing minor digit counts as 1, and 1.x with a minor above 3 is read as 11.
            const int minor = v.size() >= 3 && v[2] >= '0' && v[2] <= '9' ? v[2] - '0' : 1;
            m_version = !v.empty() && v[0] == '2' ? (minor == 0 ? 20 : 21) : (minor <= 3 ? 10 + minor : 11);
            // Presets the column order for 2.0; a $COLUMNS line further down replaces it.
            if (m_version == 20)
                std::strcpy(m_columns, "NOTIdlD");
        } else if (startsWithNoCase(comment, "$starttime=")) {
            std::string_view v = comment.substr(11);
            while (!v.empty() && isSpace(v.back()))
                v.remove_suffix(1);
            m_startTime = ParseTrcStartTime(v);
        } else if (startsWithNoCase(comment, "$columns=")) {
            size_t n = 0;
            for (char c : comment.substr(9)) {
                // Letters keep their case, since L and l or D and d are different columns:
                // "N,O,T,B" is stored as "NOTB". The bound leaves room for the terminator, and
                // columns beyond it are dropped.
                if (c != ',' && !isSpace(c) && n + 1 < sizeof m_columns)
                    m_columns[n++] = c;
            }
            m_columns[n] = 0;
        }
        return TLogLine::Other;
    }
    return m_version >= 20 ? parseVersion2(line, record) : parseVersion1(line, record);
}

// "     1)      1059.9  Rx         0300  8  00 11 ..." (1.1), without the type (1.0),
// with the bus after the time (1.2) and a reserved column after the id (1.3):
// "     1)      1059.900 1  Rx        0300 -  8  00 11 ...".
TLogLine TTrcReader::parseVersion1(std::string_view line, TLogRecord &record) const
{
    std::string_view words[16];
    const size_t count = splitWords(line, words);
    if (count < 4 || words[0].size() < 2 || words[0].back() != ')')
        return TLogLine::Bad;
    int64_t timeUs;
    // Three decimals of a millisecond make microseconds: "1059.9" becomes 1059900.
    if (!parseFixed(words[1], 3, timeUs) || !withinLogTime(timeUs))
        return TLogLine::Bad;
    TCanMsg msg;
    int32_t direction = 1;
    size_t next = m_version >= 12 ? 3 : 2;  // past the bus
    if (next >= count)
        return TLogLine::Bad;
    // Before 1.2 the third word may already be the identifier, as in 1.0, which has no type; the
    // direction then stays at 1, received. "Rx" is not hexadecimal, so a 1.1 line fails readId()
    // and goes on to the direction. From 1.2 on the type is always expected and no identifier is
    // tried.
    if (m_version >= 12 || !readId(words[next], msg)) {
        if (!readDirection(words[next], direction)) {
            // Warng (the bus status), Error and other records of the driver
            record.unheld = equalsNoCase(words[next], "warng")   ? "bus status records"
                            : equalsNoCase(words[next], "error") ? "error records"
                                                                 : "driver records";
            return TLogLine::Unheld;
        }
        if (++next >= count || !readId(words[next], msg))
            return TLogLine::Bad;
    }
    // Now at the length. For 1.1 the index goes from 2 over the type to 3 and on to 4; for 1.3
    // from 3 to 4 and, past the reserved column, to 6.
    next += m_version >= 13 ? 2 : 1;  // past the id and the reserved column
    uint32_t dlc;
    if (count < next + 1 || !parseUnsigned(words[next], dlc) || dlc > 8)
        return TLogLine::Bad;
    msg.dlc = uint8_t(dlc);
    // A remote frame keeps its requested length but carries no bytes, so any word after the marker
    // makes the line bad.
    if (count > next + 1 && equalsNoCase(words[next + 1], "rtr")) {
        if (count > next + 2)
            return TLogLine::Bad;
        msg.remote = true; // a remote request for dlc bytes
    } else if (!readBytes(words, count, next + 1, msg.dlc, msg)) {
        return TLogLine::Bad;
    }
    record.msg = msg;
    record.direction = direction;
    record.timeUs = timeUs;
    record.channel = m_version >= 12 ? words[2] : std::string_view();
    return TLogLine::Frame;
}

// Words in the order of $COLUMNS; the data column takes the rest of the line.
TLogLine TTrcReader::parseVersion2(std::string_view line, TLogRecord &record) const
{
    std::string_view words[90]; // a CAN FD record of 64 bytes has 73
    const size_t count = splitWords(line, words);
    TCanMsg msg;
    bool fd = false, error = false;
    int32_t direction = 1;
    int64_t timeUs = 0;
    bool haveTime = false, haveId = false, haveLength = false;
    uint32_t length = 0;
    std::string_view bus;
    size_t dataWord = 0;
    bool haveData = false;
    const size_t columns = std::strlen(m_columns);
    // Column c belongs to word c until the data column, which ends the matching because it spans a
    // varying number of words. A line too short for the columns before it is bad.
    for (size_t c = 0; c < columns; ++c) {
        if (m_columns[c] == 'D') {
            dataWord = c;
            haveData = true;
            break;
        }
        if (c >= count)
            return TLogLine::Bad;
        const std::string_view word = words[c];
        switch (m_columns[c]) {
        case 'O':
            if (!parseFixed(word, 3, timeUs) || !withinLogTime(timeUs))
                return TLogLine::Bad;
            haveTime = true;
            break;
        case 'T':
            // DT data, RR remote request, ER error; CAN FD: FD, FB with BRS, FE with ESI, BI with both
            if (equalsNoCase(word, "rr")) {
                msg.remote = true;
            } else if (equalsNoCase(word, "er")) {
                error = true;
            } else if (equalsNoCase(word, "fd") || equalsNoCase(word, "fb") || equalsNoCase(word, "fe") ||
                       equalsNoCase(word, "bi")) {
                fd = true;
                msg.brs = equalsNoCase(word, "fb") || equalsNoCase(word, "bi");
                msg.esi = equalsNoCase(word, "fe") || equalsNoCase(word, "bi");
            } else if (equalsNoCase(word, "st") || equalsNoCase(word, "ec")) {
                record.unheld = equalsNoCase(word, "st") ? "bus status records" : "error counter records";
                return TLogLine::Unheld;
            } else if (equalsNoCase(word, "ev")) {
                return TLogLine::Other; // an event: a note, no frame
            } else if (!equalsNoCase(word, "dt")) {
                return TLogLine::Bad;
            }
            break;
        case 'I':
            if (!readId(word, msg))
                return TLogLine::Bad;
            haveId = true;
            break;
        case 'd':
            if (!readDirection(word, direction))
                return TLogLine::Bad;
            break;
        case 'L':
        case 'l':
            // Only stored here. What the number means depends on the type, which may stand in a
            // later column, so the range checks wait until the loop is done.
            if (!parseUnsigned(word, length))
                return TLogLine::Bad;
            haveLength = true;
            break;
        case 'B':
            bus = word;
            break;
        default:  // N number, R reserved
            break;
        }
    }
    if (fd) {
        // the L column holds the DLC code, the l column the length
        const bool lengthColumn = std::strchr(m_columns, 'l') && !std::strchr(m_columns, 'L');
        // Both notations lead to the same code: 15 in an L column and 64 in an l column each give
        // DLC 15 and 64 bytes.
        const uint8_t dlc = lengthColumn ? CanFdDlcOf(length) : uint8_t(length);
        // Converting the code back catches lengths CAN FD does not have: 13 bytes matches no code
        // and the line is refused.
        if (!haveTime || !haveId || !haveLength || dlc > 15 || (lengthColumn && CanFdLength(dlc) != length))
            return TLogLine::Bad;
        const uint8_t bytes = CanFdLength(dlc);
        if (bytes > 0 && (!haveData || count < dataWord + bytes))
            return TLogLine::Bad;
        for (uint8_t i = 0; i < bytes; ++i) {
            if (!parseByte(words[dataWord + i], true, record.fdData[i]))
                return TLogLine::Bad;
        }
        // Clears what an earlier frame may have left behind the payload, and ensures that the 8
        // bytes copied next are defined for shorter frames too.
        std::memset(record.fdData + bytes, 0, sizeof record.fdData - bytes);
        std::memcpy(msg.data, record.fdData, 8);
        msg.fd = true;
        msg.dlc = dlc;
    } else {
        if (!haveTime || !haveId || !haveLength || length > 8)
            return TLogLine::Bad;
        msg.dlc = uint8_t(length);
        // A remote frame needs no data words; its length is what it requests.
        if (!msg.remote && msg.dlc > 0 && (!haveData || !readBytes(words, count, dataWord, msg.dlc, msg)))
            return TLogLine::Bad;
        // The message is rebuilt from scratch, so the identifier, which the line still had to
        // contain, is dropped along with the flags. Only the data bytes are carried over, and the
        // length is set to 8 whatever the line said.
        if (error) { // the record names no classes
            const TCanMsg details = msg;
            msg = TCanMsg{};
            msg.error = true;
            msg.dlc = 8;
            std::memcpy(msg.data, details.data, 8);
        }
    }
    record.msg = msg;
    record.direction = direction;
    record.timeUs = timeUs;
    record.channel = bus;
    return TLogLine::Frame;
}

std::string TrcHeader(int version, int64_t startTimeUs, const std::string &fileName)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(startTimeUs / 1000, Qt::LocalTime);
    // Appends tenths of a millisecond after the milliseconds: a start whose seconds part is
    // 1234567 microseconds ends in "01.234.5".
    const std::string started =
        local.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss.zzz")).toStdString() + "." +
        std::to_string((startTimeUs / 100) % 10);
    std::string h;
    if (version >= 20) {
        h += ";$FILEVERSION=2.1\r\n;$STARTTIME=" + TrcStartTime(startTimeUs) + "\r\n";
        // This order has to match what FormatTrcLine() writes for version 20 and above, because
        // readers assign the words by it.
        h += ";$COLUMNS=N,O,T,B,I,d,R,L,D\r\n;\r\n";
        h += ";   " + fileName + "\r\n;\r\n;   Start time: " + started + "\r\n";
        h += ";   Generated by Trelvano\r\n";
        h += ";-------------------------------------------------------------------------------\r\n";
        h += ";   Message   Time    Type ID     Rx/Tx\r\n";
        h += ";   Number    Offset  |    [hex]  |  Data Length\r\n";
        h += ";   |         [ms]    |    |      |  |  Data [hex] ...\r\n";
        h += ";   |         |       |    |      |  |  |\r\n";
        h += ";---+-- ------+------ +- +- --+----- +- +- +--- +- -- -- -- -- -- -- --\r\n";
    } else {
        h += ";$FILEVERSION=1.1\r\n;$STARTTIME=" + TrcStartTime(startTimeUs) + "\r\n;\r\n";
        h += ";   " + fileName + "\r\n;\r\n;   Start time: " + started + "\r\n";
        h += ";   Generated by Trelvano\r\n";
        h += ";-------------------------------------------------------------------------------\r\n";
        h += ";   Message Number\r\n;   |         Time Offset (ms)\r\n;   |         |        Type\r\n";
        h += ";   |         |        |        ID (hex)\r\n;   |         |        |        |     Data Length Code\r\n";
        h += ";   |         |        |        |     |   Data Bytes (hex) ...\r\n";
        h += ";   |         |        |        |     |   |\r\n";
        h += ";---+--   ----+----  --+--  ----+---  +  -+ -- -- -- -- -- -- --\r\n";
    }
    return h;
}

// Writes at out without a bounds check and returns the position after the last character, with
// neither a terminator nor a line end. The buffer needs three characters per data byte, 192 for 64
// bytes, besides the leading columns. A CAN FD frame longer than 8 bytes needs payload, since
// msg.data does not hold the rest.
char *FormatTrcLine(int version, uint32_t number, const TCanMsg &msg, int32_t direction, int64_t timeUs, char *out,
                    const uint8_t *payload)
{
    if (!payload)
        payload = msg.data;
    const uint32_t id = msg.ext ? msg.id & 0x1FFFFFFF : msg.id & 0x7FF;
    unsigned bytes = msg.fd ? CanFdLength(msg.dlc) : msg.remote ? 0 : msg.dlc < 8 ? msg.dlc : 8;
    if (version >= 20) {
        out = putDecimal(out, number, 7, ' ');
        *out++ = ' ';
        out = putFixed(out, timeUs, 3, 13);
        // Each text is exactly 7 characters, the count copied below, and fills the type and bus
        // columns; the bus is always written as 1.
        const char *type = msg.remote ? " RR  1 "
                           : !msg.fd  ? " DT  1 "
                           : msg.brs  ? (msg.esi ? " BI  1 " : " FB  1 ")
                                      : (msg.esi ? " FE  1 " : " FD  1 ");
        std::memcpy(out, type, 7);
        out += 7;
        out = putHex(out, id, msg.ext ? 8 : 4);  // 4 digits tell a standard identifier
        *out++ = ' ';
        std::memcpy(out, direction == 0 ? "Tx -  " : "Rx -  ", 6);
        out += 6;
        // the DLC: a CAN FD frame's code, a remote frame's requested length
        const unsigned dlc = msg.fd ? msg.dlc : msg.dlc < 8 ? msg.dlc : 8;
        // A two-digit code is followed by one space fewer, so the data bytes start in the same
        // column for 8 and for 15.
        if (dlc >= 10)
            *out++ = char('0' + dlc / 10);
        *out++ = char('0' + dlc % 10);
        std::memcpy(out, dlc >= 10 ? "  " : "   ", dlc >= 10 ? 2 : 3);
        out += dlc >= 10 ? 2 : 3;
    } else {
        out = putDecimal(out, number, 6, ' ');
        *out++ = ')';
        // Tenths of a millisecond in 12 columns; a wider time keeps a space after the ")".
        char timeText[32];
        // Rounds microseconds to tenths of a millisecond: 1059949 gives 1059.9 and 1059950 gives
        // 1060.0. Negative times subtract 50 because integer division cuts toward zero.
        const char *const timeEnd = putFixed(timeText, (timeUs >= 0 ? timeUs + 50 : timeUs - 50) / 100, 1, 12);
        // A first character other than a space means the number fills all 12 columns. Without the
        // extra space it would run into the ")" and readers that split at spaces would see one
        // word.
        if (timeText[0] != ' ')
            *out++ = ' ';
        std::memcpy(out, timeText, size_t(timeEnd - timeText));
        out += timeEnd - timeText;
        std::memcpy(out, direction == 0 ? "  Tx  " : "  Rx  ", 6);
        out += 6;
        char idText[8];
        char *idEnd = putHex(idText, id, msg.ext ? 8 : 4);
        // Right-aligns the identifier in 12 columns: 8 spaces before 4 digits, 4 before 8. The
        // digit count must survive, as readId() tells extended identifiers by it.
        for (long i = idEnd - idText; i < 12; ++i)
            *out++ = ' ';
        std::memcpy(out, idText, size_t(idEnd - idText));
        out += idEnd - idText;
        *out++ = ' ';
        *out++ = ' ';
        *out++ = char('0' + (msg.remote ? (msg.dlc < 8 ? msg.dlc : 8) : bytes)); // a remote frame's requested length
        *out++ = ' ';
        if (msg.remote) {
            // Takes the place of the data bytes; parseVersion1() recognises the word in this
            // position.
            std::memcpy(out, " RTR", 4);
            return out + 4;
        }
    }
    for (unsigned i = 0; i < bytes; ++i) {
        *out++ = ' ';
        out = putHexByte(out, payload[i]);
    }
    return out;
}
