// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// PEAK's TRC trace format, versions 1.1 and 2.1 (1.0, 1.2, 1.3 and 2.0 are read too).
//
//   ;$FILEVERSION=2.1
//   ;$STARTTIME=46371.5012345
//   ;$COLUMNS=N,O,T,B,I,d,R,L,D
//   ...
//         1      1059.900 DT  1     0300 Rx -  8    00 11 22 33 44 55 66 77
//
// Version 1.1 lines: "     1)      1059.9  Rx         0300  8  00 11 ...".
// Times are milliseconds from $STARTTIME (days since 30 December 1899, local
// time; a day near 1 January 1970 means none). Identifiers of more than 4
// digits are extended. Comment lines begin with ";". Version 2 files also
// hold remote (RR), error (ER, without classes) and CAN FD records (FD, FB
// with BRS, FE with ESI, BI with both; the L column their DLC code); status
// records, and version 1 remote frames, are left out.

#include "trace/logrecord.h"

#include <string>
#include <string_view>

class TTrcReader {
public:
    TLogLine parse(std::string_view line, TLogRecord &record);
    // Wall-clock time of $STARTTIME in microseconds since 1970; 0 without one.
    int64_t startTime() const { return m_startTime; }

private:
    TLogLine parseVersion1(std::string_view line, TLogRecord &record) const;
    TLogLine parseVersion2(std::string_view line, TLogRecord &record) const;

    int m_version = 11;          // 10 to 13, 20 or 21
    char m_columns[16] = "NOTBIdRLD";  // the $COLUMNS letters of version 2 files
    int64_t m_startTime = 0;
};

// $STARTTIME of microseconds since 1970: days since 30 December 1899 in local time.
std::string TrcStartTime(int64_t timeUs);
int64_t ParseTrcStartTime(std::string_view days);

// The header lines of a version 11 or 21 file, with line ends.
std::string TrcHeader(int version, int64_t startTimeUs, const std::string &fileName);
// A frame numbered number (from 1) at timeUs microseconds from the start;
// out needs 300 bytes. payload: the frame's bytes (nullptr: msg.data).
char *FormatTrcLine(int version, uint32_t number, const TCanMsg &msg, int32_t direction, int64_t timeUs, char *out,
                    const uint8_t *payload = nullptr);
