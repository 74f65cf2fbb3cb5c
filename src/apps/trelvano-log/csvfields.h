// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fields of the decoded CSV: text quoted as RFC 4180 asks, numbers as the
// shortest text that reads back to the same value. Written into a caller's
// buffer, without allocating.

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

// At most how many bytes putCsvField writes for text.
inline size_t csvFieldSize(std::string_view text)
{
    return 2 * text.size() + 2;
}

// text as one field: in double quotes, with its quotes doubled, when it holds
// a comma, a double quote, a CR or an LF; else as it is.
inline char *putCsvField(char *out, std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        text.copy(out, text.size());
        return out + text.size();
    }
    *out++ = '"';
    for (char c : text) {
        if (c == '"')
            *out++ = '"';
        *out++ = c;
    }
    *out++ = '"';
    return out;
}

inline std::string csvField(std::string_view text)
{
    std::string field(csvFieldSize(text), '\0');
    field.resize(size_t(putCsvField(field.data(), text) - field.data()));
    return field;
}

// The shortest text that reads back to value (at most 32 bytes), exactly as
// std::to_chars writes it; a negative zero is written as 0.
inline char *putShortest(char *out, double value)
{
    if (value == 0) {
        *out++ = '0';  // -0 too
        return out;
    }
    // An integer below 2^53 has its own digits as its shortest digits; they are
    // written as they are unless the exponent form is shorter (many trailing
    // zeros), as std::to_chars chooses. This spares the general algorithm for
    // the many signals with whole values.
    constexpr double Exact = 9007199254740992.0;  // 2^53
    if (value > -Exact && value < Exact) {
        const int64_t whole = static_cast<int64_t>(value);
        if (static_cast<double>(whole) == value) {
            uint64_t magnitude = whole < 0 ? 0 - static_cast<uint64_t>(whole) : static_cast<uint64_t>(whole);
            int digits = 0, trailingZeros = 0;
            for (bool leading = true; magnitude; magnitude /= 10, ++digits) {
                leading = leading && magnitude % 10 == 0;
                trailingZeros += leading ? 1 : 0;
            }
            const int mantissaDigits = digits - trailingZeros;
            const int exponentLength = mantissaDigits + (mantissaDigits > 1 ? 1 : 0) + 4;  // d.ddde+XX
            if (digits <= exponentLength)
                return std::to_chars(out, out + 24, whole).ptr;
        }
    }
    return std::to_chars(out, out + 32, value).ptr;
}

template <typename Integer>
inline char *putInteger(char *out, Integer value)
{
    return std::to_chars(out, out + 24, value).ptr;
}
