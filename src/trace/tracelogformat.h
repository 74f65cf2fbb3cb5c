// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Load Log File and Save Log File flows without the window: a transfer
// that a progress callback may cancel, in any of the log formats.

#include "trace/logformats.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class TMessageList;

enum class TLogTransferResult { Done, Failed, Cancelled };

// Thrown from a progress callback to abandon a transfer.
struct TLogTransferCancelled {};

// Reads a log file of any format (recognised by its content) into List:
// clearRows runs once the file has been read, just before List takes over the
// new messages. Failed or cancelled: List and the rows are untouched. report
// tells the format and the lines skipped.
TLogTransferResult ReadTraceLog(const QString &fileName, TMessageList &List, const std::function<void()> &clearRows,
                                const TLogProgress &progress, TLogLoadReport &report);
// Writes the entries 0 to Last of List; report counts the frames the format
// cannot hold. A cancelled save removes the partial file.
TLogTransferResult WriteTraceLog(TLogFormat format, const QString &fileName, const TMessageList &List,
                                 int32_t Last, const TLogProgress &progress, TLogSaveReport &report);

// About how many lines a text file holds, from its size and its first lines.
int64_t EstimateLogLines(const QString &fileName);
