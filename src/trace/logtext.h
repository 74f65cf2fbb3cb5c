// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small text scanners shared by the log file readers:
// words, hexadecimal and decimal numbers, and times with a fraction, all on
// string views without allocating.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace logtext {

// The largest time a log line may hold either way, in microseconds (about 317
// years): far beyond any recording, and small enough that sums of a start time
// and a few such times never overflow.
constexpr int64_t MaxLogTimeUs = 10'000'000'000'000'000;
inline bool withinLogTime(int64_t us) { return us >= -MaxLogTimeUs && us <= MaxLogTimeUs; }

// text without the UTF-8 byte-order mark that some editors and tools put first.
inline std::string_view skipBom(std::string_view text)
{
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    return text;
}

inline bool isSpace(char c) { return static_cast<unsigned char>(c) <= 32; }

inline int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Splits line into at most Max words (runs of characters above 32); returns
// how many were found. Words beyond Max are not looked at.
template <size_t Max>
size_t splitWords(std::string_view line, std::string_view (&words)[Max])
{
    size_t count = 0;
    size_t i = 0;
    const size_t n = line.size();
    while (count < Max) {
        while (i < n && isSpace(line[i]))
            ++i;
        if (i == n)
            break;
        const size_t start = i;
        while (i < n && !isSpace(line[i]))
            ++i;
        words[count++] = line.substr(start, i - start);
    }
    return count;
}

// Hexadecimal digits only, at most 8 of them.
inline bool parseHex(std::string_view word, uint32_t &value)
{
    if (word.empty() || word.size() > 8)
        return false;
    uint32_t v = 0;
    for (char c : word) {
        const int d = hexDigit(c);
        if (d < 0)
            return false;
        v = v * 16 + uint32_t(d);
    }
    value = v;
    return true;
}

// Decimal digits only, value within 32 bits.
inline bool parseUnsigned(std::string_view word, uint32_t &value)
{
    if (word.empty() || word.size() > 10)
        return false;
    uint64_t v = 0;
    for (char c : word) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + uint64_t(c - '0');
    }
    if (v > 0xFFFFFFFFu)
        return false;
    value = uint32_t(v);
    return true;
}

// A byte in the given base (16 or 10).
inline bool parseByte(std::string_view word, bool hex, uint8_t &value)
{
    uint32_t v;
    if (!(hex ? parseHex(word, v) : parseUnsigned(word, v)) || v > 255)
        return false;
    value = uint8_t(v);
    return true;
}

// "[-]digits[.digits]" as an exact count of 10^-scaleDigits units (seconds
// with scaleDigits 6 give microseconds, milliseconds with 3 too). Further
// fraction digits are rounded half away from zero.
inline bool parseFixed(std::string_view word, int scaleDigits, int64_t &value)
{
    int64_t scale = 1;
    for (int d = 0; d < scaleDigits; ++d)
        scale *= 10;
    size_t i = 0;
    bool negative = false;
    if (!word.empty() && (word[0] == '-' || word[0] == '+')) {
        negative = word[0] == '-';
        ++i;
    }
    int64_t whole = 0;
    size_t digits = 0;
    for (; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i, ++digits) {
        if (whole > (INT64_MAX / scale - 10) / 10)
            return false;  // beyond any time a log holds
        whole = whole * 10 + (word[i] - '0');
    }
    int64_t fraction = 0;
    int fractionDigits = 0;
    bool roundUp = false;
    if (i < word.size() && word[i] == '.') {
        for (++i; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i, ++digits) {
            if (fractionDigits < scaleDigits) {
                fraction = fraction * 10 + (word[i] - '0');
                ++fractionDigits;
            } else if (fractionDigits == scaleDigits) {
                roundUp = word[i] >= '5';
                ++fractionDigits;
            }
        }
    }
    if (digits == 0 || i != word.size())
        return false;
    for (int d = fractionDigits; d < scaleDigits; ++d)
        fraction *= 10;
    int64_t v = whole * scale + fraction + (roundUp ? 1 : 0);
    value = negative ? -v : v;
    return true;
}

inline bool equalsNoCase(std::string_view word, std::string_view lower)
{
    if (word.size() != lower.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i) {
        char c = word[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != lower[i])
            return false;
    }
    return true;
}

inline bool startsWithNoCase(std::string_view text, std::string_view lowerPrefix)
{
    return text.size() >= lowerPrefix.size() && equalsNoCase(text.substr(0, lowerPrefix.size()), lowerPrefix);
}

// Appends the two upper-case hexadecimal digits of byte.
// The 1-based channel number of a channel's name, as the formats with numbered
// channels write it: "3" is 3, "can2" or "vcan2" is 3 (interfaces count from
// 0); 1 for an empty name, 0, or a name without a number at its end.
inline unsigned ChannelNumber(std::string_view name)
{
    size_t digits = name.size();
    while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9')
        --digits;
    if (digits == name.size() || name.size() - digits > 3)
        return 1;
    unsigned value = 0;
    for (size_t i = digits; i < name.size(); ++i)
        value = value * 10 + unsigned(name[i] - '0');
    if (digits > 0)
        return value + 1;
    return value == 0 ? 1 : value;
}

inline char *putHexByte(char *out, uint8_t byte)
{
    constexpr char digits[] = "0123456789ABCDEF";
    *out++ = digits[byte >> 4];
    *out++ = digits[byte & 0xF];
    return out;
}

// Appends value in decimal, padded on the left with pad to at least width characters.
inline char *putDecimal(char *out, uint64_t value, int width = 0, char pad = '0')
{
    char digits[24];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value);
    for (int i = n; i < width; ++i)
        *out++ = pad;
    while (n)
        *out++ = digits[--n];
    return out;
}

// Appends value in upper-case hexadecimal, padded on the left with pad to at least width characters.
inline char *putHex(char *out, uint32_t value, int width = 0, char pad = '0')
{
    constexpr char hexDigits[] = "0123456789ABCDEF";
    char digits[8];
    int n = 0;
    do {
        digits[n++] = hexDigits[value & 0xF];
        value >>= 4;
    } while (value);
    for (int i = n; i < width; ++i)
        *out++ = pad;
    while (n)
        *out++ = digits[--n];
    return out;
}

// Appends a count of 10^-decimals units as "[-]whole.fraction" with that many
// decimals, the whole part padded with spaces to at least width characters in all.
inline char *putFixed(char *out, int64_t value, int decimals, int width = 0)
{
    const bool negative = value < 0;
    uint64_t magnitude = negative ? 0 - uint64_t(value) : uint64_t(value);
    uint64_t scale = 1;
    for (int d = 0; d < decimals; ++d)
        scale *= 10;
    char text[48];
    char *p = putDecimal(text + (negative ? 1 : 0), magnitude / scale);
    if (negative)
        text[0] = '-';
    if (decimals > 0) {
        *p++ = '.';
        p = putDecimal(p, magnitude % scale, decimals);
    }
    const int length = int(p - text);
    for (int i = length; i < width; ++i)
        *out++ = ' ';
    for (int i = 0; i < length; ++i)
        *out++ = text[i];
    return out;
}

} // namespace logtext
