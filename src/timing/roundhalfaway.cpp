// SPDX-License-Identifier: GPL-3.0-or-later
#include "timing/roundhalfaway.h"

#include <cmath>
#include <limits>

int64_t RoundHalfAway(long double X)
{
    if (std::isnan(X))
        return 0;
    // 2^63 exactly; anything at or beyond it does not fit.
    constexpr long double limit = 9223372036854775808.0L;
    // Casting a value outside the int64_t range is undefined behaviour, so both ends are settled
    // before the cast below.
    if (X >= limit)
        return std::numeric_limits<int64_t>::max();
    if (X <= -limit)
        return std::numeric_limits<int64_t>::min();
    const long double whole = std::trunc(X);
    const int64_t wholePart = static_cast<int64_t>(whole);
    const int64_t halfStep = static_cast<int64_t>((X - whole) * 2.0L);  // -1, 0 or 1
    // A long double with a 64-bit mantissa can hold 2^63 - 0.5, whose half step would overflow the
    // sum.
    if (halfStep > 0 && wholePart == std::numeric_limits<int64_t>::max())
        return wholePart;
    return wholePart + halfStep;
}
