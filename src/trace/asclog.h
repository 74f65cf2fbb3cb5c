// SPDX-License-Identifier: GPL-3.0-or-later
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
//      0.030000 CANFD   1 Rx        123                      0 0 2  2 01 02   130000  130        0 0 0 0 0 0
//   End TriggerBlock
//
// Times are seconds since their trigger block began ("timestamps relative":
// since the line before); the file's start is its first trigger block's date.
// An "x" marks an extended identifier; "base dec" switches identifiers and
// bytes to decimal. CANFD lines carry classic frames too: their flags tell the
// two apart (flags 1000 CAN FD, 2000 BRS, 4000 ESI, 10 remote). Remote frames
// ("r" and the DLC), error frames ("ErrorFrame", without their classes) and
// CAN FD frames are read; statistics and other events are recognised and left out.

#include "trace/logrecord.h"

#include <string>
#include <string_view>

class TAscReader {
public:
    TLogLine parse(std::string_view line, TLogRecord &record);
    // Wall-clock time of the first trigger block's start (or the file's date),
    // in microseconds since 1970; 0 when the file names none that can be read.
    int64_t startTime() const { return m_startTime; }

private:
    TLogLine parseTimedLine(const std::string_view *words, size_t count, TLogRecord &record);
    void beginTriggerBlock(int64_t date);

    bool m_hex = true;
    bool m_relative = false;     // times since the line before
    bool m_inBlock = false;      // a trigger block has begun
    int64_t m_startTime = 0;
    int64_t m_blockOffset = 0;   // microseconds from the start to the running block's start
    int64_t m_blockTime = 0;     // time of the last timed line within the block (for relative times)
    int64_t m_lastTime = 0;      // time of the last timed line from the start
};

// "Tue Dec 15 01:06:18.968 pm 2026" (12 or 24 hours, fraction optional, the
// day and month names English or German) as local time in microseconds since
// 1970; 0 when it cannot be read or lies outside 1970 to 9999.
int64_t ParseAscDate(std::string_view text);
// The local time of microseconds since 1970 in that form to the millisecond, English names.
std::string AscDate(int64_t timeUs);
// The time that AscDate(timeUs) names: timeUs cut to the millisecond.
int64_t AscDateTime(int64_t timeUs);

// The header lines up to the trigger block's first line, with line ends.
std::string AscHeader(int64_t startTimeUs);
std::string AscFooter();
// A frame at timeUs microseconds since the trigger block began; out needs 400
// bytes. payload: the frame's bytes (nullptr: msg.data); channel: as a log
// names it (ChannelNumber).
char *FormatAscLine(const TCanMsg &msg, int32_t direction, int64_t timeUs, char *out,
                    const uint8_t *payload = nullptr, std::string_view channel = {});
