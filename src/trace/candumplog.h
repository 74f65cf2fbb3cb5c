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
// Remote frames (123#R, "remote request"), error frames (the error flag in an
// 8-digit id) and CAN FD frames (123##..., a two-digit length "[03]") are
// recognised and left out.

#include "trace/logrecord.h"

#include <string>
#include <string_view>

TLogLine ParseCandumpLine(std::string_view line, TLogRecord &record);

// The line of a frame at timeUs microseconds since 1970 (or since the start of
// a log without a start time), without line end.
std::string CandumpLine(const TCanMsg &msg, int32_t direction, int64_t timeUs);
// Writes it into out (at least 64 bytes); returns the end.
char *FormatCandumpLine(const TCanMsg &msg, int32_t direction, int64_t timeUs, char *out);
