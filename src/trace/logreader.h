// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads the frames of a log file of any format one at a time, in file order
// and in constant memory, whatever the file's size. The format is recognised
// by the file's content, as Load Log File does.
//
//   TLogFileReader reader;
//   if (!reader.open(fileName))
//       ... reader.errorText() ...
//   reader.forEachFrame([&](const TLogFrame &frame) { ...; return true; });
//   ... reader.badLines(), reader.firstBadLine() ...

#include "trace/blfreader.h"
#include "trace/logformats.h"
#include "trace/linereader.h"
#include "trace/logrecord.h"
#include "trace/logtext.h"
#include "trace/asclog.h"
#include "trace/trclog.h"

#include <QFile>
#include <QString>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One frame as the reader hands it over.
struct TLogFrame {
    TCanMsg msg;               // timestamp: as the trace shows it after loading (microseconds; the own
                               // format's times as written, the other formats' from their first frame)
    int32_t direction = 1;     // 1 received, 0 transmitted
    int64_t timeUs = 0;        // microseconds since 1970 where the file tells (absoluteTime), else the line's own time
    bool absoluteTime = false;
    int64_t lineNumber = 0;    // 1-based line of the file; in a BLF file the 1-based number of the object
    std::string_view channel;  // as the log writes it; empty where the format has none. Valid during the call only
    const uint8_t *fdData = nullptr; // a CAN FD frame's (msg.fd) 64 payload bytes; valid during the call only

    TCanFdMsg fdMsg() const
    {
        TCanFdMsg fd;
        fd.msg = msg;
        std::memcpy(fd.data, fdData, sizeof fd.data);
        return fd;
    }
};

// Parses the lines of one format, keeping what its header lines tell.
class TLogLineReader {
public:
    explicit TLogLineReader(TLogFormat format) : m_format(format) {}
    TLogLine parse(std::string_view line, TLogRecord &record);
    // Wall-clock microseconds of the format's time 0; 0 when unknown.
    int64_t timeBase() const;
    // True when the times read so far can be placed on the wall clock.
    bool absoluteTimes() const;

private:
    TLogFormat m_format;
    TAscReader m_asc;
    TTrcReader m_trc;
};

class TLogFileReader {
public:
    // Opens fileName and recognises its format. False when it is no file or
    // cannot be opened; errorText() then tells why.
    bool open(const QString &fileName);
    // The same for standard input (a pipe is read as it comes).
    bool openStandardInput();
    TLogFormat format() const { return m_format; }
    QString errorText() const { return m_error; }

    // Calls handle(const TLogFrame &) for every frame of the file in order;
    // handle returns false to stop. Lines that do not parse are counted and
    // handed to onBadLine(int64_t lineNumber, std::string_view line) where
    // one is given. A BLF file hands over each damage instead (a container
    // skipped, bytes that are no object, the cut) as onBadLine(byte offset,
    // what was skipped). False when a read fails.
    template <typename Handle>
    bool forEachFrame(Handle &&handle)
    {
        return forEachFrame(handle, [](int64_t, std::string_view) {});
    }
    template <typename Handle, typename OnBadLine>
    bool forEachFrame(Handle &&handle, OnBadLine &&onBadLine);

    int64_t lines() const { return m_lines; }  // a BLF file's: its objects
    int64_t frames() const { return m_frames; }
    // A BLF file's: its damages (see forEachFrame); firstBadLine() the byte offset of the first.
    int64_t badLines() const { return m_badLines; }
    int64_t firstBadLine() const { return m_firstBadLine; }  // 0 when none
    // The first line that did not parse, as written (at most 200 bytes of it); a BLF file's first damage.
    const std::string &firstBadText() const { return m_firstBadText; }
    // The last line had no line end (the file was cut) and held a frame: it
    // was skipped, and counted among the bad lines.
    bool cutLastLine() const { return m_cutLastLine; }
    // Records of the kinds the trace does not hold, by kind in the order met; none in most files.
    const std::vector<TLogUnheldCount> &unheld() const { return m_unheld; }
    // No line is a frame, and either some line did not parse or there is no
    // line at all: the file is no log of its format (after a whole pass).
    bool isNoLog() const { return m_frames == 0 && (m_badLines > 0 || m_knownLines == 0); }
    // What a BLF file skipped and where it stopped, as output-window lines; empty for text files.
    QStringList objectTexts() const { return m_blf ? m_blf->report().texts() : QStringList(); }
    // A BLF file's counts; nullptr for text files.
    const TBlfReadReport *blfReport() const { return m_blf ? &m_blf->report() : nullptr; }

private:
    QFile m_file;
    TLogFormat m_format = TLogFormat::Trelvano;
    QString m_error;
    int64_t m_lines = 0;
    int64_t m_frames = 0;
    int64_t m_badLines = 0;
    int64_t m_firstBadLine = 0;
    int64_t m_knownLines = 0;  // lines that are not blank and parse (frames, headers, events)
    std::string m_firstBadText;
    bool m_cutLastLine = false;
    std::vector<TLogUnheldCount> m_unheld;
    std::unique_ptr<TBlfReader> m_blf;
    bool m_blfHeaderBad = false;
    std::string m_blfHeaderError;

    template <typename Handle, typename OnBadLine>
    bool forEachBlfFrame(Handle &handle, OnBadLine &onBadLine);
    void countBad(std::string_view line);
    void countUnheld(const char *kind);
    void countBadAt(int64_t position, std::string_view text);
    void reset();
    bool opened(bool ok);
};

template <typename Handle, typename OnBadLine>
bool TLogFileReader::forEachBlfFrame(Handle &handle, OnBadLine &onBadLine)
{
    if (m_blfHeaderBad) {
        const std::string text = "no BLF file header: " + m_blfHeaderError;
        countBadAt(0, text);
        onBadLine(0, std::string_view(text));
        return true;
    }
    ++m_knownLines;  // the header
    TBlfReader &blf = *m_blf;
    const int64_t base = blf.startTimeUs();
    int64_t firstTime = 0;
    TLogFrame frame;
    TLogRecord record;
    TBlfDamage damage;
    bool go = true;
    while (go) {
        const bool got = blf.next(record);
        while (blf.takeDamage(damage)) {
            countBadAt(damage.offset, damage.text);
            onBadLine(damage.offset, std::string_view(damage.text));
        }
        m_lines = m_knownLines = blf.report().objects + 1;
        if (!got)
            break;
        if (m_frames++ == 0)
            firstTime = record.timeUs;
        frame.msg = record.msg;
        frame.msg.timestamp = record.timeUs - firstTime;
        frame.direction = record.direction;
        frame.absoluteTime = base != 0;
        frame.timeUs = base + record.timeUs;
        frame.lineNumber = blf.objectNumber();
        frame.channel = record.channel;
        frame.fdData = record.fdData;
        go = bool(handle(static_cast<const TLogFrame &>(frame)));
    }
    if (blf.readFailed()) {
        m_error = m_file.errorString();
        return false;
    }
    return true;
}

template <typename Handle, typename OnBadLine>
bool TLogFileReader::forEachFrame(Handle &&handle, OnBadLine &&onBadLine)
{
    if (m_blf)
        return forEachBlfFrame(handle, onBadLine);
    TLogLineReader reader(m_format);
    const bool relativeToFirst = m_format != TLogFormat::Trelvano;
    int64_t firstTime = 0;
    TLogFrame frame;
    TLogRecord record;
    const auto isBlank = [](std::string_view line) {
        for (char c : line) {
            if (!logtext::isSpace(c))
                return false;
        }
        return true;
    };
    const bool read = ForEachLine(
        m_file,
        [&](std::string_view line) {
            ++m_lines;
            if (isBlank(line))
                return true;
            switch (reader.parse(line, record)) {
            case TLogLine::Frame:
                ++m_knownLines;
                if (m_frames++ == 0)
                    firstTime = relativeToFirst ? record.timeUs : 0;
                frame.msg = record.msg;
                frame.msg.timestamp = record.timeUs - firstTime;
                frame.direction = record.direction;
                frame.absoluteTime = reader.absoluteTimes();
                frame.timeUs = frame.absoluteTime ? reader.timeBase() + record.timeUs : record.timeUs;
                frame.lineNumber = m_lines;
                frame.channel = record.channel;
                frame.fdData = record.fdData;
                return bool(handle(static_cast<const TLogFrame &>(frame)));
            case TLogLine::Bad:
                countBad(line);
                onBadLine(m_lines, line);
                return true;
            case TLogLine::Unheld:
                countUnheld(record.unheld);
                [[fallthrough]];
            case TLogLine::Other:
                ++m_knownLines;
                return true;
            }
            return true;
        },
        [&](std::string_view line) {
            // A frame on a line without its end may have lost bytes: it is not trusted.
            ++m_lines;
            if (isBlank(line))
                return;
            switch (reader.parse(line, record)) {
            case TLogLine::Frame:
                m_cutLastLine = true;
                [[fallthrough]];
            case TLogLine::Bad:
                countBad(line);
                onBadLine(m_lines, line);
                break;
            case TLogLine::Unheld:
                countUnheld(record.unheld);
                [[fallthrough]];
            case TLogLine::Other:
                ++m_knownLines;
                break;
            }
        });
    if (!read)
        m_error = m_file.errorString();
    return read;
}
