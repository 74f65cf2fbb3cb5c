#pragma once
// Vector's ASC log format, as the big analysers and python-can write it:
//
//   date Tue Dec 15 01:06:18.968 pm 2026
//   base hex  timestamps absolute
//   internal events logged
//   Begin Triggerblock Tue Dec 15 01:06:18.968 pm 2026
//      0.000000 Start of measurement
//      0.015991 1  123             Rx   d 3 01 02 FF
//      0.025000 1  18FEF100x       Tx   d 0
//   End TriggerBlock
//
// Times are seconds since the trigger block began; an "x" marks an extended
// identifier; "base dec" switches identifiers and bytes to decimal. Remote
// frames, error frames, statistics and other events are recognised and left out.

#include "trace/logrecord.h"

#include <string>
#include <string_view>

class TAscReader {
public:
    TLogLine parse(std::string_view line, TLogRecord &record);
    // Wall-clock time of the trigger block's start (or the file's date), in
    // microseconds since 1970; 0 when the file names none that can be read.
    int64_t startTime() const { return m_startTime; }

private:
    bool m_hex = true;
    int64_t m_startTime = 0;
};

// "Tue Dec 15 01:06:18.968 pm 2026" (12 or 24 hours, fraction optional) as
// local time in microseconds since 1970; 0 when it cannot be read.
int64_t ParseAscDate(std::string_view text);
// The local time of microseconds since 1970 in that form, English names.
std::string AscDate(int64_t timeUs);

// The header lines up to the trigger block's first line, with line ends.
std::string AscHeader(int64_t startTimeUs);
std::string AscFooter();
// A frame at timeUs microseconds since the trigger block began; out needs 96 bytes.
char *FormatAscLine(const TCanMsg &msg, int32_t direction, int64_t timeUs, char *out);
