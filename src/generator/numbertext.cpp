// SPDX-License-Identifier: GPL-3.0-or-later
#include "generator/numbertext.h"

#include <limits>

// Strict readers for typed numbers: each walks the text once, digit by digit, into an unsigned
// accumulator and gives up at the first character it does not accept. An empty result means
// refused text, so a typed 0 stays distinct from a wrong entry.
std::optional<int64_t> readHexText(QStringView text)
{
    if (text.isEmpty() || text.size() > 16)
        return std::nullopt;
    uint64_t value = 0;
    for (QChar c : text) {
        const int digit = c.isDigit() && c.unicode() < 128 ? c.unicode() - '0'
                          : (c >= u'a' && c <= u'f')       ? c.unicode() - 'a' + 10
                          : (c >= u'A' && c <= u'F')       ? c.unicode() - 'A' + 10
                                                           : -1;
        if (digit < 0)
            return std::nullopt;
        value = value << 4 | uint64_t(digit);
    }
    return int64_t(value);
}

std::optional<int64_t> readDecimalText(QStringView text)
{
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    const uint64_t limit = negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1
                                    : uint64_t(std::numeric_limits<int64_t>::max());
    uint64_t value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const uint64_t digit = c.unicode() - '0';
        // Tested before multiplying, so the accumulator cannot wrap. With a limit of
        // 9223372036854775807, 922337203685477580 may still take a 7 but not an 8.
        if (value > (limit - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    // Negated while unsigned, since 9223372036854775808 has no positive int64_t.
    return negative ? int64_t(0 - value) : int64_t(value);
}
