// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/dbcnumbers.h"

#include <charconv>
#include <cmath>

// Parses complete number texts with std::from_chars, independent of the locale, and returns
// nullopt instead of a partial result. The integer readers try exact integer parsing first, since
// a double cannot hold every 64-bit value, and fall back to this function for spellings such as
// "8.0". A leading '+' is removed because from_chars doesn't accept one.
std::optional<double> parseDbcDouble(std::string_view text)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double v = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc() || p != end || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<uint64_t> parseDbcUnsigned(std::string_view text)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    uint64_t v = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v);
    if (ec == std::errc() && p == end)
        return v;
    const std::optional<double> d = parseDbcDouble(text);
    // The bound is 2^64 itself, excluded because converting it to uint64_t would be undefined.
    if (d && *d >= 0 && *d < 18446744073709551616.0 && std::floor(*d) == *d)
        return uint64_t(*d);
    return std::nullopt;
}

std::optional<int64_t> parseDbcRaw(std::string_view text)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    const char* end = text.data() + text.size();
    int64_t v = 0;
    auto [p, ec] = std::from_chars(text.data(), end, v);
    if (ec == std::errc() && p == end)
        return v;
    // Values above the signed range keep their bits: 18446744073709551615 comes back as -1.
    if (std::optional<uint64_t> u = parseDbcUnsigned(text))
        return int64_t(*u);
    // Reached by negative whole numbers in decimal or exponent form, such as "-5.0"; "-5.5" fails
    // the floor test.
    const std::optional<double> d = parseDbcDouble(text);
    if (d && *d >= -9223372036854775808.0 && *d < 9223372036854775808.0 && std::floor(*d) == *d)
        return int64_t(*d);
    return std::nullopt;
}
