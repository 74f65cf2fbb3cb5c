// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The candump formats of can-utils. The log format, as `candump -l` writes
// and canplayer reads it, one frame per line:
//
//   (1436509052.249713) can0 123#11223344
//   (1436509052.249800) can0 18FEF100#0102 T
//
// Standard identifiers have 3 hexadecimal digits, extended ones 8. A trailing
// R or T tells the direction where the writer knew it (python-can writes it,
// and so do we); without it a frame counts as received.
//
// The screen format, as candump prints frames to the terminal (and log2long
// converts logs to), with a time in front where it was asked for (-ta, -tA,
// -tz) and the direction and flags after the interface with -x:
//
//    (1436509052.249713)  can0  123   [2]  01 02            '..'
//    (2015-07-10 08:17:32.249713)  can0  RX - -  18FEF100   [0]
//     can0  123   [2]  01 02
//
// The log format also holds remote frames (123#R, 123#R4 with the length
// they request), error frames (the error flag 20000000 in an 8-digit id with
// the classes) and CAN FD frames (123##<flags digit: 1 BRS, 2 ESI><bytes>);
// in the screen format remote, error and CAN FD frames are recognised and
// left out.

#include "trace/logrecord.h"

#include <string>
#include <string_view>

TLogLine ParseCandumpLine(std::string_view line, TLogRecord &record);

// The line of a frame at timeUs microseconds since 1970 (or since the start of
// a log without a start time), without line end. payload: the frame's bytes
// (nullptr: msg.data); channel: the interface it names, "can0" when empty or
// a number.
std::string CandumpLine(const TCanMsg &msg, int32_t direction, int64_t timeUs, const uint8_t *payload = nullptr,
                        std::string_view channel = {});
// Writes it into out (at least 200 bytes); returns the end.
char *FormatCandumpLine(const TCanMsg &msg, int32_t direction, int64_t timeUs, char *out,
                        const uint8_t *payload = nullptr, std::string_view channel = {});
