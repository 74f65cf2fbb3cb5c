#include "trace/tracelogformat.h"

#include "trace/messagelist.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

const std::vector<TLogFormatInfo> &LogFormats()
{
    static const std::vector<TLogFormatInfo> formats{
        {TLogFormat::Trelvano, QStringLiteral("Trelvano Log File (*.log)"), QStringLiteral("log"), &ReadLogFile,
         &WriteLogFile},
    };
    return formats;
}

TLogFormat LogFormatOfFilter(const QString &filter)
{
    for (const TLogFormatInfo &info : LogFormats()) {
        if (info.filter == filter)
            return info.format;
    }
    return LogFormats().front().format;
}

const TLogFormatInfo &LogFormatInfo(TLogFormat format)
{
    for (const TLogFormatInfo &info : LogFormats()) {
        if (info.format == format)
            return info;
    }
    return LogFormats().front();
}

TLogTransferResult ReadTraceLog(TLogFormat format, const QString &fileName, TMessageList &List,
                                const std::function<void()> &clearRows, const TLogProgress &progress)
{
    try {
        return LogFormatInfo(format).read(fileName, List, clearRows, progress) ? TLogTransferResult::Done
                                                               : TLogTransferResult::Failed;
    } catch (const TLogTransferCancelled &) {
        return TLogTransferResult::Cancelled;
    }
}

TLogTransferResult WriteTraceLog(TLogFormat format, const QString &fileName, const TMessageList &List,
                                 int32_t Last, const TLogProgress &progress)
{
    try {
        return LogFormatInfo(format).write(fileName, List, Last, progress) ? TLogTransferResult::Done : TLogTransferResult::Failed;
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
    const int64_t bytesPerLine = std::max<int64_t>(1, head.size() / lineEnds);
    return file.size() / bytesPerLine + 1;
}
