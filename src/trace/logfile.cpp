// SPDX-License-Identifier: GPL-3.0-or-later
#include "trace/logfile.h"

#include "timing/roundhalfaway.h"
#include "timing/timeofdaytext.h"
#include "trace/linereader.h"
#include "trace/logformats.h"
#include "trace/logtext.h"
#include "trace/messagelist.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Converts between recorded messages and the lines of the text log, and loads such a log into a
// message list. formatLine builds a line by hand in the caller's buffer, with formatTime for the
// first column. ParseLogLine goes the other way: it splits the line at blanks, reads the fields
// with the small parsers here and hands over its results only when the whole line is valid.
// ReadLogFile feeds it line by line and swaps the finished list in at the end, while saving is
// passed on to SaveLogFile.
constexpr char HexDigits[] = "0123456789ABCDEF";
constexpr size_t MaxLineLength = 300; // longest message line (64 bytes of CAN FD), line end included
constexpr double MaxLogSeconds = double(logtext::MaxLogTimeUs) / 1000000.0;

// "%11.3f" of timestamp / 1000000.0, as printf formats it, without going
// through the slow floating-point formatter for ordinary time stamps.
char* formatTime(int64_t timestamp, char* out)
{
    const bool negative = timestamp < 0;
    // Negating as unsigned also works for the smallest int64_t, whose magnitude has no signed
    // counterpart.
    const uint64_t magnitude = negative ? 0 - uint64_t(timestamp) : uint64_t(timestamp);
    if (magnitude >= 1000000000000000ull) {
        // Beyond 31 years the double no longer decides the last digit safely here.
        char buf[64];
        const int n = std::snprintf(buf, sizeof buf, "%11.3f", double(timestamp) / 1000000.0);
        std::memcpy(out, buf, size_t(n));
        return out + n;
    }
    // From here on the number is whole milliseconds and a rest: 1500400 gives ms 1500 and rest
    // 400, so the text is 1.500.
    uint64_t ms = magnitude / 1000;
    const uint32_t rest = uint32_t(magnitude % 1000);
    if (rest > 500) {
        ++ms;
    } else if (rest == 500) {
        // A decimal half: printf rounds the double's exact value, which may lie
        // on either side of it, or on it (then to even).
        const double seconds = double(magnitude) / 1000000.0;
        // fma rounds only once, so the sign of error tells on which side of the half the double
        // lies. 62500 is exactly 0.0625: error is 0 and the even 62 stays, giving 0.062. 187500 is
        // exactly 0.1875, and the odd 187 becomes 188.
        const double error = std::fma(seconds, 1000000.0, -double(magnitude));
        if (error > 0 || (error == 0 && (ms & 1)))
            ++ms;
    }
    char digits[32];
    char* p = digits + sizeof digits;
    uint64_t whole = ms / 1000;
    uint32_t frac = uint32_t(ms % 1000);
    for (int i = 0; i < 3; ++i) {
        *--p = char('0' + frac % 10);
        frac /= 10;
    }
    *--p = '.';
    do {
        *--p = char('0' + whole % 10);
        whole /= 10;
    } while (whole);
    if (negative)
        *--p = '-';
    const size_t length = size_t(digits + sizeof digits - p);
    // Pads to 11 characters. A longer number widens the line instead of being cut, which
    // ParseLogLine can read because it goes by words, not columns.
    for (size_t i = length; i < 11; ++i)
        *out++ = ' ';
    std::memcpy(out, p, length);
    return out + length;
}

// One message line without the line end; out needs MaxLineLength bytes.
char* formatLine(const TCanMsg& msg, int32_t direction, char* out, const uint8_t* payload)
{
    // msg.data holds 8 bytes, so a CAN FD frame longer than that needs payload.
    if (!payload)
        payload = msg.data;
    out = formatTime(msg.timestamp, out);
    std::memcpy(out, direction == dirReceived ? "  Rx   " : "  Tx   ", 7);
    out += 7;
    if (msg.error || msg.remote || msg.fd) { // the type of the other frame kinds, after which the columns go on
        // An error frame is Err whatever its other flags say. Of the rest, one without fd must be
        // remote, or the outer test would not have let it in.
        const std::string_view type = msg.error                 ? std::string_view("Err")
                                      : !msg.fd                 ? (msg.ext ? "Ext-R" : "Std-R")
                                      : msg.brs && msg.esi      ? (msg.ext ? "Ext-FD-BRS-ESI" : "Std-FD-BRS-ESI")
                                      : msg.brs                 ? (msg.ext ? "Ext-FD-BRS" : "Std-FD-BRS")
                                      : msg.esi                 ? (msg.ext ? "Ext-FD-ESI" : "Std-FD-ESI")
                                                                : (msg.ext ? "Ext-FD" : "Std-FD");
        std::memcpy(out, type.data(), type.size());
        out += type.size();
        *out++ = ' ';
    } else {
        std::memcpy(out, msg.ext ? "Ext   " : "Std   ", 6);
        out += 6;
    }
    // "%8X"
    char* idField = out;
    // The id is written from the right over blanks: 123 leaves five in front, and 32 bits need no
    // more than these 8 places. An id of 0 still gets one digit.
    std::memset(idField, ' ', 8);
    uint32_t id = msg.id;
    char* p = idField + 8;
    do {
        *--p = HexDigits[id & 0xF];
        id >>= 4;
    } while (id);
    out += 8;
    std::memcpy(out, "   ", 3);
    out += 3;
    // In a CAN FD frame the dlc is a code, and the column shows the length it stands for: code 9
    // is written as 12.
    const unsigned dlc = msg.fd ? CanFdLength(msg.dlc) : msg.dlc;
    if (dlc >= 100)
        *out++ = char('0' + dlc / 100);
    if (dlc >= 10)
        *out++ = char('0' + dlc / 10 % 10);
    *out++ = char('0' + dlc % 10);
    std::memcpy(out, "   ", 3);
    out += 3;
    // The record holds 8 bytes; a larger DLC writes those 8.
    const unsigned bytes = msg.remote ? 0 : msg.fd ? dlc : dlc < 8 ? dlc : 8;
    for (unsigned i = 0; i < bytes; ++i) {
        *out++ = HexDigits[payload[i] >> 4];
        *out++ = HexDigits[payload[i] & 0xF];
        *out++ = ' ';
    }
    return out;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal floating-point number: [sign] digits [. digits] [e [sign] digits],
// with at least one digit before the exponent.
bool parseFloat(std::string_view word, double& value)
{
    // The form is checked by hand first, because from_chars would also take words such as inf and
    // nan.
    size_t i = 0;
    const size_t n = word.size();
    if (i < n && (word[i] == '+' || word[i] == '-'))
        ++i;
    size_t digits = 0;
    while (i < n && isDigit(word[i]))
        ++i, ++digits;
    if (i < n && word[i] == '.') {
        ++i;
        while (i < n && isDigit(word[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    if (i < n && (word[i] == 'e' || word[i] == 'E')) {
        ++i;
        if (i < n && (word[i] == '+' || word[i] == '-'))
            ++i;
        if (i == n || !isDigit(word[i]))
            return false;
        while (i < n && isDigit(word[i]))
            ++i;
    }
    if (i != n)
        return false;
    const char* begin = word.data();
    const char* end = begin + n;
    // from_chars takes a minus sign but no plus.
    if (*begin == '+')
        ++begin;
    // A well-formed number can still fail here, such as 1e999, which no double can hold.
    const auto result = std::from_chars(begin, end, value, std::chars_format::general);
    return result.ec == std::errc() && result.ptr == end;
}

// Hexadecimal digits only, value within 32 bits (leading zeros allowed).
bool parseHex(std::string_view word, uint32_t& value)
{
    if (word.empty())
        return false;
    uint64_t v = 0;
    for (char c : word) {
        const int d = logtext::hexDigit(c);
        if (d < 0)
            return false;
        v = v * 16 + unsigned(d);
        // Checked after each digit, so v cannot overflow its 64 bits however long the word is.
        if (v > 0xFFFFFFFFu)
            return false;
    }
    value = uint32_t(v);
    return true;
}

// A signed decimal integer within 32 bits.
bool parseDecimal(std::string_view word, int32_t& value)
{
    size_t i = 0;
    bool negative = false;
    if (!word.empty() && (word[0] == '+' || word[0] == '-')) {
        negative = word[0] == '-';
        ++i;
    }
    if (i == word.size())
        return false;
    int64_t v = 0;
    for (; i < word.size(); ++i) {
        if (!isDigit(word[i]))
            return false;
        v = v * 10 + (word[i] - '0');
        // The magnitude may reach 2147483648 here, since -2147483648 is valid; the check after the
        // sign refuses it as a positive number.
        if (v > int64_t(INT32_MAX) + 1)
            return false;
    }
    if (negative)
        v = -v;
    if (v > INT32_MAX)
        return false;
    value = int32_t(v);
    return true;
}

} // namespace

// Each header line starts with a semicolon, which is what makes ParseLogLine pass over it when the
// file is loaded.
std::string LogFileHeader(const QString& fileName)
{
    const QLocale locale = QLocale::system();
    const QDateTime now = QDateTime::currentDateTime();
    const QString dateTime =
        locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') + LongTimeText(now.time(), locale);
    std::string text;
    text += "; =================== Trelvano message log ===================\r\n";
    text += ";\r\n";
    text += "; File: " + fileName.toLocal8Bit().toStdString() + "\r\n";
    text += ";\r\n";
    text += "; Date and time: " + dateTime.toLocal8Bit().toStdString() + "\r\n";
    text += ";\r\n";
    text += ";Time (sec)  Dir  Type  Id (hex)  Dlc  Data (hex)\r\n";
    text += ";----------  ---  ----  --------  ---  -----------------------\r\n";
    return text;
}

char* FormatLogFileLine(const TCanMsg& msg, int32_t direction, char* out, const uint8_t* payload)
{
    return formatLine(msg, direction, out, payload);
}

std::string LogFileLine(const TCanMsg& msg, int32_t direction, const uint8_t* payload)
{
    char buf[MaxLineLength];
    return std::string(buf, formatLine(msg, direction, buf, payload));
}

bool WriteLogFile(const QString& FileName, const TMessageList& List, int32_t Last, const TLogProgress& processEvents)
{
    return SaveLogFile(TLogFormat::Trelvano, FileName, List, Last, processEvents);
}

bool ParseLogLine(std::string_view Line, TCanMsg& Msg, int32_t& Direction, uint8_t* fdData)
{
    // A semicolon anywhere rules the line out, even behind an otherwise complete message.
    if (Line.find(';') != std::string_view::npos)
        return false;

    // Words are runs of characters above 32; five fields and up to 64 data bytes.
    constexpr size_t MaxWords = 69;
    std::array<std::string_view, MaxWords> words;
    size_t wordCount = 0;
    const size_t n = Line.size();
    // Stops after 69 words and ignores what follows them. Blanks at the end of the line add no
    // empty word.
    for (size_t i = 0; i < n && wordCount < MaxWords;) {
        while (i < n && static_cast<unsigned char>(Line[i]) <= 32)
            ++i;
        const size_t start = i;
        while (i < n && static_cast<unsigned char>(Line[i]) > 32)
            ++i;
        if (i > start)
            words[wordCount++] = Line.substr(start, i - start);
    }
    if (wordCount < 5)
        return false;

    // Filled in place of Msg, so that the caller's record stays untouched when a later field
    // fails.
    TCanMsg msg;
    double seconds;
    // Beyond about 317 years a time is no time of a recording, and its
    // microseconds would not fit the record.
    if (!parseFloat(words[0], seconds) || !(std::fabs(seconds) <= MaxLogSeconds))
        return false;
    // 1.500 becomes 1500000. Rounding instead of cutting keeps a product just below a whole
    // microsecond from losing one.
    msg.timestamp = RoundHalfAway(seconds * 1000000.0);

    int32_t direction;
    if (logtext::equalsNoCase(words[1], "rx"))
        direction = dirReceived;
    else if (logtext::equalsNoCase(words[1], "tx"))
        direction = dirTransmitted;
    else
        return false;

    std::string_view type = words[2];
    if (logtext::equalsNoCase(type, "err")) {
        msg.error = true;
    } else {
        if (logtext::startsWithNoCase(type, "ext"))
            msg.ext = true;
        else if (!logtext::startsWithNoCase(type, "std"))
            return false;
        // Both names have three letters, so the suffix is left: Ext-FD-BRS-ESI is cut to
        // -FD-BRS-ESI, -BRS-ESI, -ESI and then nothing. The order is fixed; with -ESI in front of
        // -BRS a rest remains and the line is refused.
        type.remove_prefix(3);
        if (logtext::equalsNoCase(type, "-r")) {
            msg.remote = true;
        } else if (!type.empty()) {
            if (!logtext::startsWithNoCase(type, "-fd") || !fdData)
                return false;
            msg.fd = true;
            type.remove_prefix(3);
            if (logtext::startsWithNoCase(type, "-brs")) {
                msg.brs = true;
                type.remove_prefix(4);
            }
            if (logtext::equalsNoCase(type, "-esi")) {
                msg.esi = true;
                type = {};
            }
            if (!type.empty())
                return false;
        }
    }

    uint32_t id; // parsed apart: no reference into the packed record
    if (!parseHex(words[3], id))
        return false;
    msg.id = id;

    int32_t dlc;
    if (!parseDecimal(words[4], dlc))
        return false;
    if (msg.fd) {
        // Turning the length into a code and back refuses lengths that CAN FD does not have: 12
        // comes back as 12, while no code stands for 9.
        if (dlc < 0 || dlc > 64 || CanFdLength(CanFdDlcOf(unsigned(dlc))) != dlc || wordCount < 5u + unsigned(dlc))
            return false;
        uint8_t payload[64] = {};
        for (int i = 0; i < dlc; ++i) {
            uint32_t byte;
            if (!parseHex(words[5 + size_t(i)], byte) || byte > 0xFF)
                return false;
            payload[i] = uint8_t(byte);
        }
        // Copied only after all bytes have parsed, so fdData too is untouched on false. All 64
        // bytes go over, with zeros behind the length.
        std::memcpy(fdData, payload, sizeof payload);
        std::memcpy(msg.data, payload, 8);
        msg.dlc = CanFdDlcOf(unsigned(dlc));
        Msg = msg;
        Direction = direction;
        return true;
    }
    msg.dlc = uint8_t(uint32_t(dlc) & 0xFF);
    // A remote frame's dlc is the length it requests, so no data words are asked for.
    if (msg.dlc > 8 || (!msg.remote && wordCount < 5u + msg.dlc))
        return false;
    for (unsigned i = 0; i < (msg.remote ? 0u : msg.dlc); ++i) {
        uint32_t byte;
        if (!parseHex(words[5 + i], byte))
            return false;
        msg.data[i] = uint8_t(byte & 0xFF);
    }

    Msg = msg;
    Direction = direction;
    return true;
}

// Passes no fdData, so this overload refuses CAN FD lines.
bool ParseLogLine(const QString& Line, TCanMsg& Msg, int32_t& Direction)
{
    const QByteArray bytes = Line.toLocal8Bit();
    return ParseLogLine(std::string_view(bytes.constData(), size_t(bytes.size())), Msg, Direction);
}

bool ReadLogFile(const QString& FileName, TMessageList& List, const std::function<void()>& clearRows,
                 const TLogProgress& processEvents)
{
    if (!QFileInfo::exists(FileName))
        return false;
    QFile file(FileName);
    // Unbuffered, as ForEachLine already reads in large blocks of its own.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;

    TMessageList loaded;
    // Set before the first Add, so that the filters are in place when the messages come in.
    loaded.SetFilterManager(List.FilterManager());
    auto handleLine = [&](std::string_view line) {
        // Pending events may run here in the middle of the load; List still holds its old entries,
        // as only loaded is being filled.
        if (processEvents)
            processEvents();
        TCanFdMsg msg;
        int32_t direction;
        // Lines that do not parse, the header among them, are skipped and do not fail the load.
        if (ParseLogLine(line, msg.msg, direction, msg.data)) {
            if (msg.msg.fd)
                loaded.Add(msg, direction);
            else
                loaded.Add(msg.msg, direction);
        }
    };

    const bool read = ForEachLine(file, [&](std::string_view line) {
        if (!line.empty())
            handleLine(line);
        return true;
    });
    // After a read error the entries gathered so far go with loaded; neither List nor the rows
    // have been touched yet.
    if (!read)
        return false;

    if (clearRows)
        clearRows();
    List.Swap(loaded); // the old entries go with `loaded`, after the rows let go of them
    return true;
}
