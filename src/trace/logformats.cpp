/*
 * Chooses, loads and saves the trace's log formats. Loading peeks at the start of the file, lets
 * DetectLogFormat decide by content and leaves the own format to ReadLogFile; other files go line
 * by line through one TForeignReader into a separate list, which is swapped into the caller's list
 * only at the end. Saving picks a header, a line formatter and, for ASC, a footer for writeLines,
 * and leaves the own format to WriteLogFile. The LogFormats table ties each format to its dialog
 * filter and extension.
 */
#include "trace/logformats.h"

#include "trace/asclog.h"
#include "trace/candumplog.h"
#include "trace/linereader.h"
#include "trace/logtext.h"
#include "trace/messagelist.h"
#include "trace/trclog.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <vector>

namespace {

// One reader for every format but the own one.
class TForeignReader {
public:
    explicit TForeignReader(TLogFormat format) : m_format(format) {}
    TLogLine parse(std::string_view line, TLogRecord &record)
    {
        // Both TRC versions take the default branch: the reader is not told which version was
        // detected.
        switch (m_format) {
        case TLogFormat::Candump:
            return ParseCandumpLine(line, record);
        case TLogFormat::VectorAsc:
            return m_asc.parse(line, record);
        default:
            return m_trc.parse(line, record);
        }
    }
    // Wall-clock microseconds of the format's time 0; 0 when unknown.
    int64_t timeBase() const
    {
        // Ask only after the lines have gone through parse(), since the ASC and TRC start times
        // come from the readers that were fed there.
        switch (m_format) {
        case TLogFormat::Candump:
            return 0;  // its times are absolute already
        case TLogFormat::VectorAsc:
            return m_asc.startTime();
        default:
            return m_trc.startTime();
        }
    }
    // A time base of 0 means unknown, so ASC and TRC times count as absolute only with a start
    // time; candump times need none.
    bool absoluteTimes() const { return m_format == TLogFormat::Candump || timeBase() != 0; }

private:
    TLogFormat m_format;
    TAscReader m_asc;
    TTrcReader m_trc;
};

// How many of the first lines of head isFrame accepts.
template <typename IsFrame>
int countFrames(std::string_view head, IsFrame isFrame)
{
    int frames = 0;
    size_t pos = 0;
    // Either character ends a line, so CR LF yields an extra empty line: "a\r\nb" is seen as "a",
    // "" and "b", and 50 rounds cover about 25 lines of such a file.
    for (int lines = 0; pos < head.size() && lines < 50; ++lines) {
        size_t end = head.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = head.size();
        frames += isFrame(head.substr(pos, end - pos)) ? 1 : 0;
        // At the end of head this is one past its size; the loop condition stops before substr
        // could be called with it.
        pos = end + 1;
    }
    return frames;
}

// The format that finds the most frames in the first lines of head; the own
// format wins a tie.
TLogFormat guessByLines(std::string_view head)
{
    int best = countFrames(head, [](std::string_view line) {
        TCanMsg msg;
        int32_t direction;
        return ParseLogLine(line, msg, direction);
    });
    TLogFormat chosen = TLogFormat::Trelvano;
    for (TLogFormat format : {TLogFormat::Candump, TLogFormat::VectorAsc, TLogFormat::PeakTrc21}) {
        // A fresh reader for each candidate, so no state from one attempt reaches the next.
        TForeignReader reader(format);
        const int frames = countFrames(head, [&reader](std::string_view line) {
            TLogRecord record;
            return reader.parse(line, record) == TLogLine::Frame;
        });
        // Strictly more is needed, so a tie keeps the earlier candidate, and text without a single
        // frame ends up as the own format.
        if (frames > best) {
            best = frames;
            chosen = format;
        }
    }
    return chosen;
}

// Writes a header, the lines of entries 0 to Last and a footer in blocks.
template <typename FormatLine>
bool writeLines(const QString &fileName, const std::string &header, const TMessageList &list, int32_t last,
                const TLogProgress &processEvents, FormatLine formatLine, const std::string &footer = {})
{
    // For an empty list this makes last -1: the loop is skipped, but header and footer are still
    // written.
    if (last > list.Count() - 1)
        last = list.Count() - 1;
    QFile file(fileName);
    // Unbuffered because the block below already collects the lines into large writes.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return false;
    if (file.write(header.data(), qint64(header.size())) != qint64(header.size()))
        return false;
    constexpr size_t BlockSize = 256 * 1024;
    constexpr size_t MaxLine = 128;
    std::vector<char> block(BlockSize);
    char *const begin = block.data();
    char *out = begin;
    for (int32_t i = 0; i <= last; ++i) {
        if (processEvents)
            processEvents();
        // Fetched after processEvents, which may have changed the list, so that no pointer is held
        // across the event handling.
        const TMsgListEntry *entry = list.Get(i);
        if (!entry)
            return false;  // the list was cleared meanwhile: the file is incomplete
        out = formatLine(uint32_t(i), *entry, out);
        *out++ = '\r';
        *out++ = '\n';
        // Flushes once more than 262144 - 128 = 262016 bytes are used, which leaves at least 128
        // bytes free for the next line. formatLine does not check the space, so a line and its CR
        // LF must fit in MaxLine; a longer format needs a larger value.
        if (size_t(out - begin) > BlockSize - MaxLine) {
            if (file.write(begin, out - begin) != out - begin)
                return false;
            out = begin;
        }
    }
    if (out != begin && file.write(begin, out - begin) != out - begin)
        return false;
    if (!footer.empty() && file.write(footer.data(), qint64(footer.size())) != qint64(footer.size()))
        return false;
    // Closing can fail as well, so the error state is read afterwards.
    file.close();
    return file.error() == QFileDevice::NoError;
}

} // namespace

TLogFormat DetectLogFormat(std::string_view head)
{
    size_t pos = 0;
    // The first line with a known signature decides. Blank lines use up some of the 20 rounds, and
    // without any signature the frames are counted instead.
    for (int lines = 0; pos < head.size() && lines < 20; ++lines) {
        size_t end = head.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = head.size();
        std::string_view line = head.substr(pos, end - pos);
        pos = end + 1;
        while (!line.empty() && logtext::isSpace(line.front()))
            line.remove_prefix(1);
        if (line.empty())
            continue;
        // The prefix has 14 characters, so line[14] is the first digit of the version: "2.1" gives
        // TRC 2.1, while "1.1", any other digit or a missing one gives TRC 1.1.
        if (logtext::startsWithNoCase(line, ";$fileversion="))
            return line.size() > 14 && line[14] == '2' ? TLogFormat::PeakTrc21 : TLogFormat::PeakTrc11;
        if (logtext::startsWithNoCase(line, "; =================== trelvano"))
            return TLogFormat::Trelvano;
        if (logtext::startsWithNoCase(line, "date ") || logtext::startsWithNoCase(line, "base ") ||
            logtext::startsWithNoCase(line, "begin triggerblock"))
            return TLogFormat::VectorAsc;
        if (line.front() == '(') {
            TLogRecord record;
            // Other is accepted too: a log that starts with a remote or CAN FD frame is still a
            // candump log.
            if (ParseCandumpLine(line, record) != TLogLine::Bad)
                return TLogFormat::Candump;
        }
    }
    return guessByLines(head);
}

TLogFormat LogFormatForFileName(const QString &fileName)
{
    // Only the part after the last dot counts, in any case: "run.1.TRC" gives "trc". Since .log is
    // shared with candump, it falls through to the own format.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("asc"))
        return TLogFormat::VectorAsc;
    if (suffix == QLatin1String("trc"))
        return TLogFormat::PeakTrc21;
    return TLogFormat::Trelvano;
}

QString TLogLoadReport::skippedLinesText() const
{
    if (badLines == 0)
        return {};
    return QStringLiteral("Skipped ") + QString::number(badLines) +
           (badLines == 1 ? QStringLiteral(" line") : QStringLiteral(" lines")) +
           QStringLiteral(" of the log file that could not be read (the first is line ") +
           QString::number(firstBadLine) + QStringLiteral(").");
}

bool LoadLogFile(const QString &FileName, TMessageList &List, TLogLoadReport &report,
                 const std::function<void()> &clearRows, const TLogProgress &processEvents)
{
    report = TLogLoadReport{};
    if (!QFileInfo(FileName).isFile())
        return false;
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // peek leaves the read position at the start, so the line loop below sees these bytes again.
    const QByteArray head = file.peek(64 * 1024);
    report.format = DetectLogFormat(std::string_view(head.constData(), size_t(head.size())));
    if (report.format == TLogFormat::Trelvano) {
        // ReadLogFile opens the file itself by name. The report then keeps its zero counts, as bad
        // lines are counted only for the other formats.
        file.close();
        return ReadLogFile(FileName, List, clearRows, processEvents);
    }

    TMessageList loaded;
    // Needed twice: Add filters with it, and Swap exchanges the filter managers as well, so
    // without this line List would lose its own.
    loaded.SetFilterManager(List.FilterManager());
    TForeignReader reader(report.format);
    int64_t lineNumber = 0;
    int64_t firstTime = 0;
    bool haveFirst = false;
    const bool read = ForEachLine(file, [&](std::string_view line) {
        if (processEvents)
            processEvents();
        // Counts headers and comments too, so that firstBadLine matches the line number in a text
        // editor.
        ++lineNumber;
        TLogRecord record;
        switch (reader.parse(line, record)) {
        case TLogLine::Frame:
            // The first frame parsed sets time 0 even when the filter then rejects it. With frames
            // at 5000000 and 5250000 us the stored times are 0 and 250000; a frame dated before
            // the first gets a negative time.
            if (!haveFirst) {
                firstTime = record.timeUs;
                haveFirst = true;
            }
            record.msg.timestamp = record.timeUs - firstTime;
            loaded.Add(record.msg, record.direction);
            break;
        case TLogLine::Bad:
            if (report.badLines++ == 0)
                report.firstBadLine = lineNumber;
            break;
        case TLogLine::Other:
            break;
        }
        return true;
    });
    // Up to here List is untouched, so a read error, or an exception thrown by processEvents to
    // cancel, leaves it and the rows as they were.
    if (!read)
        return false;
    // For candump the base is 0 and firstTime is already wall-clock time; for the others firstTime
    // is an offset from the file's start. Without absolute times the start time stays 0, unknown.
    if (haveFirst && reader.absoluteTimes())
        loaded.SetStartTime(reader.timeBase() + firstTime);
    if (clearRows)
        clearRows();
    List.Swap(loaded);  // the old entries go with `loaded`, after the rows let go of them
    return true;
}

bool SaveLogFile(TLogFormat format, const QString &FileName, const TMessageList &List, int32_t Last,
                 const TLogProgress &processEvents)
{
    // Wall-clock microseconds of time 0. A list without a start time is saved as if it had started
    // now.
    const int64_t start = List.StartTime() ? List.StartTime() : QDateTime::currentMSecsSinceEpoch() * 1000;
    switch (format) {
    case TLogFormat::Trelvano:
        break;
    case TLogFormat::Candump:
        return writeLines(FileName, {}, List, Last, processEvents,
                          [start](uint32_t, const TMsgListEntry &e, char *out) {
                              // candump lines carry absolute times, hence the added start; the ASC
                              // and TRC lines below stay relative and their headers receive start
                              // instead.
                              return FormatCandumpLine(e.msg, e.direction, start + e.msg.timestamp, out);
                          });
    case TLogFormat::VectorAsc:
        return writeLines(FileName, AscHeader(start), List, Last, processEvents,
                          [](uint32_t, const TMsgListEntry &e, char *out) {
                              return FormatAscLine(e.msg, e.direction, e.msg.timestamp, out);
                          },
                          AscFooter());
    case TLogFormat::PeakTrc11:
    case TLogFormat::PeakTrc21: {
        const int version = format == TLogFormat::PeakTrc11 ? 11 : 21;
        return writeLines(FileName, TrcHeader(version, start, FileName.toStdString()), List, Last, processEvents,
                          [version](uint32_t i, const TMsgListEntry &e, char *out) {
                              // TRC messages are numbered from 1, list entries from 0.
                              return FormatTrcLine(version, i + 1, e.msg, e.direction, e.msg.timestamp, out);
                          });
    }
    }
    return WriteLogFile(FileName, List, Last, processEvents);
}

const std::vector<TLogFormatInfo> &LogFormats()
{
    // Built on the first call and kept until the program ends, so the references handed out by
    // LogFormatInfo stay valid. The own format must stay first, as it is the fallback there.
    static const std::vector<TLogFormatInfo> formats{
        {TLogFormat::Trelvano, QStringLiteral("Trelvano Log File (*.log)"), QStringLiteral("log")},
        {TLogFormat::Candump, QStringLiteral("candump Log File (*.log)"), QStringLiteral("log")},
        {TLogFormat::VectorAsc, QStringLiteral("Vector ASC Log File (*.asc)"), QStringLiteral("asc")},
        {TLogFormat::PeakTrc21, QStringLiteral("PEAK Trace File 2.1 (*.trc)"), QStringLiteral("trc")},
        {TLogFormat::PeakTrc11, QStringLiteral("PEAK Trace File 1.1 (*.trc)"), QStringLiteral("trc")},
    };
    return formats;
}

TLogFormat LogFormatOfFilter(const QString &filter)
{
    for (const TLogFormatInfo &info : LogFormats()) {
        // The whole text is compared, so each filter must be unique; the two *.log formats differ
        // only in their names.
        if (info.filter == filter)
            return info.format;
    }
    return TLogFormat::Trelvano;
}

const TLogFormatInfo &LogFormatInfo(TLogFormat format)
{
    for (const TLogFormatInfo &info : LogFormats()) {
        if (info.format == format)
            return info;
    }
    return LogFormats().front();
}

QString AnyLogFileFilter()
{
    // Must name every suffix in LogFormats(); a format with a new extension has to be added here
    // too.
    return QStringLiteral("All CAN Log Files (*.log *.asc *.trc)");
}
