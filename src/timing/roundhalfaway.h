// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Conversion of a floating value to a 64-bit integer, halves away from zero:
// the integer part plus the integer part of twice the fractional part, both
// taken toward zero (2.5 gives 3, 2.4999 gives 2, -2.5 gives -3, -2.4 gives -2).
// Used for time stamps, bus load, cycle times and log-file times.

#include <cstdint>

// NaN gives 0; values beyond the 64-bit range give its nearest end.
int64_t RoundHalfAway(long double X);
