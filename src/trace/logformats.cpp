// SPDX-License-Identifier: GPL-3.0-or-later
#include "trace/logformats.h"

#include "trace/asclog.h"
#include "trace/candumplog.h"
#include "trace/logclock.h"
#include "trace/logreader.h"
#include "trace/logtext.h"
#include "trace/logwriter.h"
#include "trace/messagelist.h"
#include "trace/trclog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <vector>

namespace {

// How many of the first lines of head isFrame accepts.
template <typename IsFrame>
int countFrames(std::string_view head, IsFrame isFrame)
{
    int frames = 0;
    size_t pos = 0;
    // Lines end at either CR or LF, so a CRLF pair gives the line and then an empty one. Both
    // count towards the limit of 50, which means a head with CRLF ends shows about 25 lines of
    // text to isFrame.
    for (int lines = 0; pos < head.size() && lines < 50; ++lines) {
        size_t end = head.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = head.size();
        frames += isFrame(head.substr(pos, end - pos)) ? 1 : 0;
        // This can land one past the end of head when the last line has no line end. The loop
        // condition tests pos before the next substr, which would throw for such a position.
        pos = end + 1;
    }
    return frames;
}

// The format that finds the most frames in the first lines of head; the own
// format wins a tie.
TLogFormat guessByLines(std::string_view head)
{
    // The own format's count is the score to beat. With 3 own frames and 3 candump frames Trelvano
    // stays chosen; with 3 and 4 the choice is candump. Among the other formats a tie goes to the
    // one tried first.
    int best = countFrames(head, [](std::string_view line) {
        TCanMsg msg;
        int32_t direction;
        return ParseLogLine(line, msg, direction);
    });
    TLogFormat chosen = TLogFormat::Trelvano;
    // TRC 1.1 and BLF are not tried here: DetectLogFormat names them only by their version line
    // and their first bytes.
    for (TLogFormat format : {TLogFormat::Candump, TLogFormat::VectorAsc, TLogFormat::PeakTrc21}) {
        // A reader keeps what header lines tell it, so each format gets a fresh one, and the
        // lambda holds it by reference so that a header line can affect the lines after it.
        TLogLineReader reader(format);
        const int frames = countFrames(head, [&reader](std::string_view line) {
            TLogRecord record;
            return reader.parse(line, record) == TLogLine::Frame;
        });
        if (frames > best) {
            best = frames;
            chosen = format;
        }
    }
    return chosen;
}

} // namespace

// The tests run from the surest to the weakest: the BLF signature, then a telling line among the
// first 20, then a count of the lines that parse as frames. The first test that matches decides.
TLogFormat DetectLogFormat(std::string_view head)
{
    if (head.substr(0, 4) == "LOGG")
        return TLogFormat::Blf;
    // A byte order mark would otherwise sit before the first line's text and keep the prefix tests
    // below from matching it.
    head = logtext::skipBom(head);
    size_t pos = 0;
    for (int lines = 0; pos < head.size() && lines < 20; ++lines) {
        size_t end = head.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = head.size();
        std::string_view line = head.substr(pos, end - pos);
        // Moves on before the line is examined, so that the continue for a blank line cannot
        // repeat the same line.
        pos = end + 1;
        while (!line.empty() && logtext::isSpace(line.front()))
            line.remove_prefix(1);
        if (line.empty())
            continue;
        // The prefix is 14 characters long, so line[14] is the first character of the version:
        // "2.1" gives TRC 2.1, while "1.1" or a missing version gives TRC 1.1.
        if (logtext::startsWithNoCase(line, ";$fileversion="))
            return line.size() > 14 && line[14] == '2' ? TLogFormat::PeakTrc21 : TLogFormat::PeakTrc11;
        if (logtext::startsWithNoCase(line, "; =================== trelvano"))
            return TLogFormat::Trelvano;
        if (logtext::startsWithNoCase(line, "date ") || logtext::startsWithNoCase(line, "base ") ||
            logtext::startsWithNoCase(line, "begin triggerblock"))
            return TLogFormat::VectorAsc;
        // An opening parenthesis alone does not settle it. A line that fails to parse as candump
        // is passed over and the search goes on.
        if (line.front() == '(') {
            TLogRecord record;
            if (ParseCandumpLine(line, record) != TLogLine::Bad)
                return TLogFormat::Candump;
        }
    }
    return guessByLines(head);
}

TLogFormat LogFormatForFileName(const QString &fileName)
{
    return LogFormatOfExtension(fileName).value_or(TLogFormat::Trelvano);
}

std::optional<TLogFormat> LogFormatOfExtension(const QString &fileName)
{
    // suffix() is the part after the last dot, so "run.2.ASC" gives "asc" once it is in lower
    // case.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    // candump files share this extension, but a name alone cannot tell the two apart, so .log
    // means the own format here.
    if (suffix == QLatin1String("log"))
        return TLogFormat::Trelvano;
    if (suffix == QLatin1String("asc"))
        return TLogFormat::VectorAsc;
    if (suffix == QLatin1String("trc"))
        return TLogFormat::PeakTrc21;
    if (suffix == QLatin1String("blf"))
        return TLogFormat::Blf;
    return std::nullopt;
}

QStringList TLogLoadReport::unheldTexts() const
{
    QStringList texts;
    // The arg() overload with several strings fills all places in one pass, so a percent sign
    // inside an inserted text is never taken for a place. The numbers are turned into strings
    // first to use it.
    for (const TLogUnheldCount &kind : unheld)
        texts.append(QStringLiteral("Left out %1 of the log file, which the trace does not hold: %2 (the first is line %3).")
                         .arg(QString::fromLatin1(kind.kind), QString::number(kind.count),
                              QString::number(kind.firstLine)));
    return texts;
}

QStringList TLogLoadReport::texts() const
{
    QStringList lines;
    if (const QString skipped = skippedLinesText(); !skipped.isEmpty())
        lines << skipped;
    return lines + unheldTexts() + objectTexts;
}

QString TLogLoadReport::skippedLinesText() const
{
    // For a BLF file badLines counts damages and firstBadLine is a byte offset, so a sentence
    // about lines would be untrue.
    if (badLines == 0 || format == TLogFormat::Blf)
        return {};
    QString text = QStringLiteral("Skipped ") + QString::number(badLines) +
                   (badLines == 1 ? QStringLiteral(" line") : QStringLiteral(" lines")) +
                   QStringLiteral(" of the log file that could not be read (the first is line ") +
                   QString::number(firstBadLine) + QStringLiteral(").");
    // The cut line is already part of badLines; this sentence explains it and adds nothing to the
    // count.
    if (cutLastLine)
        text += QStringLiteral(" The last line ends without a line end, as in a file cut short, and was skipped.");
    return text;
}

QString TLogSaveReport::leftOutText() const
{
    if (leftOut == 0)
        return {};
    return QStringLiteral("Left out ") + QString::number(leftOut) +
           (leftOut == 1 ? QStringLiteral(" frame") : QStringLiteral(" frames")) +
           QStringLiteral(" that the log format cannot hold: an identifier beyond 11 bits (standard) or 29 bits "
                          "(extended), a remote, error or CAN FD frame where the format has no line for it, or a "
                          "time beyond its range (the first is message ") +
           QString::number(firstLeftOut) + QStringLiteral(").");
}

namespace {

// A line of a file as an error message quotes it: printable, and not too long.
QString quotedLine(const std::string &line)
{
    constexpr size_t MaxShown = 60;
    QString text;
    for (size_t i = 0; i < line.size() && i < MaxShown; ++i) {
        // Plain char may be signed, which would make bytes from 128 up negative. Bytes outside
        // printable ASCII each become a dot, so a two-byte UTF-8 character shows as two dots.
        const unsigned char c = static_cast<unsigned char>(line[i]);
        text += c >= 32 && c < 127 ? QChar(c) : QChar(u'.');
    }
    if (line.size() > MaxShown)
        text += QStringLiteral("...");
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString noLogText(const QString &fileName, const TLogFileReader &reader)
{
    QString text = QDir::toNativeSeparators(fileName) + QStringLiteral(" is not a log file Trelvano can read");
    // A damaged BLF header is counted at offset 0, so 0 is a real position here, whereas for a
    // text file it means that no line was bad.
    if (reader.format() == TLogFormat::Blf)
        text += QStringLiteral(" (byte offset ") + QString::number(reader.firstBadLine()) + QStringLiteral(": ") +
                QString::fromStdString(reader.firstBadText()) + QStringLiteral(").");
    else if (reader.firstBadLine() > 0)
        text += QStringLiteral(" (line ") + QString::number(reader.firstBadLine()) + QStringLiteral(": ") +
                quotedLine(reader.firstBadText()) + QStringLiteral(").");
    else
        text += QStringLiteral(" (it holds no line).");
    return text;
}

} // namespace

bool LoadLogFile(const QString &FileName, TMessageList &List, TLogLoadReport &report,
                 const std::function<void()> &clearRows, const TLogProgress &processEvents)
{
    // Cleared first, so that an early return leaves no counts from a previous load. Both early
    // returns also leave errorText empty, which tells a file that could not be opened from one
    // that was refused.
    report = TLogLoadReport{};
    if (!QFileInfo(FileName).isFile())
        return false;
    TLogFileReader reader;
    if (!reader.open(FileName))
        return false;
    report.format = reader.format();

    // Frames are collected in a separate list and swapped in at the end. A failed read, a refused
    // file or an exception from processEvents therefore leaves List as it was.
    TMessageList loaded;
    // Must come before the first Add, so that the filters of List apply to the loaded messages.
    loaded.SetFilterManager(List.FilterManager());
    int64_t startTime = 0;
    const bool read = reader.forEachFrame([&](const TLogFrame &frame) {
        if (processEvents)
            processEvents();
        // The reader counts a frame before handing it over, so frames() is 1 during the first
        // call. Later frames do not change the start time.
        if (reader.frames() == 1 && frame.absoluteTime)
            startTime = frame.timeUs;
        const uint8_t channel = loaded.Channel(frame.channel);
        // fdMsg() copies 64 bytes from fdData, so it may be called only for a CAN FD frame and
        // only during this call, while the pointer is valid.
        if (frame.msg.fd)
            loaded.Add(frame.fdMsg(), frame.direction, channel);
        else
            loaded.Add(frame.msg, frame.direction, channel);
        return true;
    });
    // Filled in before the failure checks, so the caller also gets the counts of a read that
    // failed or a file that was refused.
    report.badLines = reader.badLines();
    report.firstBadLine = reader.firstBadLine();
    report.cutLastLine = reader.cutLastLine();
    report.unheld = reader.unheld();
    report.objectTexts = reader.objectTexts();
    if (!read)
        return false;
    // isNoLog() judges the counts of a whole pass, so it is asked only after the read has
    // succeeded.
    if (reader.isNoLog()) {
        report.errorText = noLogText(FileName, reader);
        return false;
    }
    loaded.SetStartTime(logclock::KnownStartTime(startTime));
    // Runs only once the load can no longer be refused, so the rows survive each failure above.
    if (clearRows)
        clearRows();
    List.Swap(loaded);  // the old entries go with `loaded`, after the rows let go of them
    return true;
}

bool SaveLogFile(TLogFormat format, const QString &FileName, const TMessageList &List, int32_t Last,
                 const TLogProgress &processEvents, TLogSaveReport *report)
{
    if (report)
        *report = TLogSaveReport{};
    // An empty list makes Last -1: the loop writes nothing, but the file is still opened and
    // closed.
    if (Last > List.Count() - 1)
        Last = List.Count() - 1;
    // Without a start time the formats with absolute times write their "none".
    TLogWriter writer(format);
    if (!writer.open(FileName, List.StartTime()))
        return false;
    for (int32_t i = 0; i <= Last; ++i) {
        if (processEvents)
            processEvents();
        // Fetched after processEvents, because handling events may change the list and leave an
        // earlier pointer dangling.
        const TMsgListEntry *entry = List.Get(i);
        if (!entry)
            return false;  // the list was cleared meanwhile: the file is incomplete
        if (!writer.write(entry->msg, entry->direction, EntryData(*entry), List.ChannelName(entry->channel)))
            return false;
    }
    // Reached only when every entry was passed to the writer; after an earlier return the report
    // stays zeroed.
    if (report) {
        report->leftOut = writer.leftOut();
        report->firstLeftOut = writer.firstLeftOut();
    }
    // The result of closing is the result of the save, so an error that shows only then is not
    // lost.
    return writer.close();
}

const std::vector<TLogFormatInfo> &LogFormats()
{
    // Built once and kept until the program ends, so references into it stay valid. The own format
    // must stay first, because LogFormatInfo falls back to front(). Suffixes repeat (log, trc), so
    // only format, filter and name identify an entry.
    static const std::vector<TLogFormatInfo> formats{
        {TLogFormat::Trelvano, QStringLiteral("Trelvano Log File (*.log)"), QStringLiteral("log"),
         QStringLiteral("trelvano")},
        {TLogFormat::Candump, QStringLiteral("candump Log File (*.log)"), QStringLiteral("log"),
         QStringLiteral("candump")},
        {TLogFormat::VectorAsc, QStringLiteral("Vector ASC Log File (*.asc)"), QStringLiteral("asc"),
         QStringLiteral("asc")},
        {TLogFormat::PeakTrc21, QStringLiteral("PEAK Trace File 2.1 (*.trc)"), QStringLiteral("trc"),
         QStringLiteral("trc21")},
        {TLogFormat::PeakTrc11, QStringLiteral("PEAK Trace File 1.1 (*.trc)"), QStringLiteral("trc"),
         QStringLiteral("trc11")},
        {TLogFormat::Blf, QStringLiteral("Vector BLF Log File (*.blf)"), QStringLiteral("blf"), QStringLiteral("blf")},
    };
    return formats;
}

TLogFormat LogFormatOfFilter(const QString &filter)
{
    // The filter must match exactly. The open dialog's filter for all files is not in the table
    // and so gives the own format.
    for (const TLogFormatInfo &info : LogFormats()) {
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

std::optional<TLogFormat> LogFormatOfName(const QString &name)
{
    for (const TLogFormatInfo &info : LogFormats()) {
        if (info.name.compare(name, Qt::CaseInsensitive) == 0)
            return info.format;
    }
    return std::nullopt;
}

QString LogFormatNames()
{
    QStringList names;
    for (const TLogFormatInfo &info : LogFormats())
        names << info.name;
    return names.join(QStringLiteral(", "));
}

QString AnyLogFileFilter()
{
    // Lists every suffix in LogFormats() by hand, so a format with a new suffix must be added here
    // too.
    return QStringLiteral("All CAN Log Files (*.log *.asc *.trc *.blf)");
}

TLogFormat SaveLogFormatFor(const QString &fileName, TLogFormat chosen)
{
    const std::optional<TLogFormat> named = LogFormatOfExtension(fileName);
    // With candump chosen, "a.log" stays candump because the suffixes agree, and "a.txt" stays
    // candump because its extension names no format. "a.asc" becomes Vector ASC.
    if (!named || QFileInfo(fileName).suffix().compare(LogFormatInfo(chosen).suffix, Qt::CaseInsensitive) == 0)
        return chosen;
    return *named;
}

QStringList LogFileFilters(bool forLoading)
{
    QStringList filters;
    if (forLoading)
        filters.append(AnyLogFileFilter());  // loading recognises the format by the content
    for (const TLogFormatInfo &info : LogFormats())
        filters.append(info.filter);
    return filters;
}
