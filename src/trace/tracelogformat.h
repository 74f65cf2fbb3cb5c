#pragma once
// The Load Log File and Save Log File flows without the window: which log
// formats are offered and which reader or writer serves each. Today there is
// one format, the program's own text log; others plug in here.

#include "trace/logfile.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class TMessageList;

enum class TLogFormat { Trelvano };

using TLogReader = bool (*)(const QString &fileName, TMessageList &List, const std::function<void()> &clearRows,
                            const TLogProgress &progress);
using TLogWriter = bool (*)(const QString &fileName, const TMessageList &List, int32_t Last,
                            const TLogProgress &progress);

struct TLogFormatInfo {
    TLogFormat format;
    QString filter; // file dialog filter, "Name (*.ext)"
    QString suffix; // default extension without the dot
    TLogReader read;
    TLogWriter write;
};

// The formats in the order the file dialogs offer them.
const std::vector<TLogFormatInfo> &LogFormats();
// The format of a dialog filter; the first format for an unknown filter.
TLogFormat LogFormatOfFilter(const QString &filter);
const TLogFormatInfo &LogFormatInfo(TLogFormat format);

enum class TLogTransferResult { Done, Failed, Cancelled };

// Thrown from a progress callback to abandon a transfer.
struct TLogTransferCancelled {};

// Reads a log file into List: clearRows runs once the file has been read, just
// before List takes over the new messages. Failed or cancelled: List and the
// rows are untouched.
TLogTransferResult ReadTraceLog(TLogFormat format, const QString &fileName, TMessageList &List,
                                const std::function<void()> &clearRows, const TLogProgress &progress);
// Writes the entries 0 to Last of List. A cancelled save removes the partial file.
TLogTransferResult WriteTraceLog(TLogFormat format, const QString &fileName, const TMessageList &List,
                                 int32_t Last, const TLogProgress &progress);

// About how many lines a text file holds, from its size and its first lines.
int64_t EstimateLogLines(const QString &fileName);
