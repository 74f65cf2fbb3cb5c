// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The log file: a recorded trace as text. Eight comment lines of header, then
// one line per message, fixed columns, lines ending with CR LF:
//
//   "      1.500  Rx   Std        123   2   01 FF "
//
// Time stamps are stored in seconds with three decimals, so a trace that is
// saved and loaded again has its times rounded to whole milliseconds. Count and
// cycle time are not stored; the message list computes them again on loading.

#include "can/canmsg.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class TMessageList;

// Called once per message or line so that a window can handle pending events
// during a long file; may be empty.
using TLogProgress = std::function<void()>;

// Writes the header and the entries 0 to Last of List (Last is lowered to the
// last entry; an empty list or a negative Last writes the header only). An
// existing file is replaced. False when the file cannot be created or a write
// fails; a partly written file may remain.
bool WriteLogFile(const QString& FileName, const TMessageList& List, int32_t Last,
                  const TLogProgress& processEvents = {});

// Loads the message lines of a log file into List (filters apply to received
// messages as for live frames) and returns true, also when no line was valid.
// False when the file does not exist, cannot be opened or fails while being
// read: then List and the trace rows are left exactly as they were.
//
// The file is read into a list of its own first. Only when the whole file has
// been read is clearRows called (the trace window empties its rows, which
// point into List) and List takes over the new entries; the old ones are freed
// after that. So no row ever refers to a freed entry, and a failed load
// changes nothing.
bool ReadLogFile(const QString& FileName, TMessageList& List, const std::function<void()>& clearRows = {},
                 const TLogProgress& processEvents = {});

// True when Line is a valid message line (a time beyond 10^10 seconds either
// way is none: it would not fit the record); then Msg and Direction hold its
// contents (data bytes beyond the DLC are 0). On false they are untouched.
//
// Besides the types "Std" and "Ext" of classic data frames, a line's type
// may be "Std-R"/"Ext-R" (a remote frame: the DLC it requests, no data),
// "Err" (an error frame: the id its classes, 8 bytes) or "Std-FD"/"Ext-FD"
// with "-BRS" and "-ESI" after it as set (a CAN FD frame: the length, 0 to
// 64, in the DLC column). A CAN FD line is valid only with fdData (64 bytes,
// filled with the payload; Msg.data its first 8 bytes).
bool ParseLogLine(std::string_view Line, TCanMsg& Msg, int32_t& Direction, uint8_t* fdData = nullptr);
bool ParseLogLine(const QString& Line, TCanMsg& Msg, int32_t& Direction);

// The message line of one message, without the line end; payload: the bytes
// (nullptr: msg.data).
std::string LogFileLine(const TCanMsg& msg, int32_t direction, const uint8_t* payload = nullptr);
// Writes it into out (at least 300 bytes); returns the end.
char* FormatLogFileLine(const TCanMsg& msg, int32_t direction, char* out, const uint8_t* payload = nullptr);
// The eight header lines naming FileName and the current date, with line ends.
std::string LogFileHeader(const QString& FileName);
