// SPDX-License-Identifier: GPL-3.0-or-later
#include "trace/tracelogformat.h"

#include "trace/messagelist.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

// Wraps LoadLogFile and SaveLogFile so that a TLogTransferCancelled thrown by the progress
// callback ends here as Cancelled, while a false return becomes Failed; other exceptions pass on
// to the caller. EstimateLogLines stands apart and works out a line count from the start of a
// file.
TLogTransferResult ReadTraceLog(const QString &fileName, TMessageList &List, const std::function<void()> &clearRows,
                                const TLogProgress &progress, TLogLoadReport &report)
{
    try {
        return LoadLogFile(fileName, List, report, clearRows, progress) ? TLogTransferResult::Done
                                                                        : TLogTransferResult::Failed;
    } catch (const TLogTransferCancelled &) {
        return TLogTransferResult::Cancelled;
    }
}

TLogTransferResult WriteTraceLog(TLogFormat format, const QString &fileName, const TMessageList &List,
                                 int32_t Last, const TLogProgress &progress, TLogSaveReport &report)
{
    try {
        return SaveLogFile(format, fileName, List, Last, progress, &report) ? TLogTransferResult::Done
                                                                   : TLogTransferResult::Failed;
    } catch (const TLogTransferCancelled &) {
        QFile::remove(fileName);
        return TLogTransferResult::Cancelled;
    }
}

int64_t EstimateLogLines(const QString &fileName)
{
    QFile file(fileName);
    if (!QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray head = file.read(64 * 1024);
    const int64_t lineEnds = std::max<int64_t>(1, head.count('\n'));
    // A head of 65536 bytes with 1024 line ends gives 64 bytes per line, so 640000 bytes count as
    // 10001 lines. The lower bounds of 1 keep both divisors above zero for a head without line
    // ends or an empty file.
    const int64_t bytesPerLine = std::max<int64_t>(1, head.size() / lineEnds);
    return file.size() / bytesPerLine + 1;
}
