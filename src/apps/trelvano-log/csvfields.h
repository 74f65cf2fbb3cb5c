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

// The shortest text that reads back to value (at most 32 bytes); a negative
// zero is written as 0.
inline char *putShortest(char *out, double value)
{
    if (value == 0)
        value = 0;  // -0 as 0
    return std::to_chars(out, out + 32, value).ptr;
}

template <typename Integer>
inline char *putInteger(char *out, Integer value)
{
    return std::to_chars(out, out + 24, value).ptr;
}
