// SPDX-License-Identifier: GPL-3.0-or-later
// The readers of the other tools' formats on arbitrary text: the first byte
// picks the format, the rest is the file's lines. A frame that a reader
// hands over is within range (identifier, length, time), and the line our
// writer makes of it reads back as the same frame.

#include "trace/asclog.h"
#include "trace/candumplog.h"
#include "trace/logtext.h"
#include "trace/trclog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

enum Format { Candump, Asc, Trc11, Trc21, FormatCount };

[[noreturn]] void fail(const char *what, std::string_view line)
{
    std::fprintf(stderr, "fuzz_logreaders: %s\n  line: \"%.*s\"\n", what, int(line.size()), line.data());
    std::abort();
}

struct Reader {
    explicit Reader(Format format) : format(format)
    {
        if (format == Trc11 || format == Trc21) {
            TLogRecord unused;
            trc.parse(format == Trc11 ? ";$FILEVERSION=1.1" : ";$FILEVERSION=2.1", unused);
        }
    }
    TLogLine parse(std::string_view line, TLogRecord &record)
    {
        switch (format) {
        case Candump:
            return ParseCandumpLine(line, record);
        case Asc:
            return asc.parse(line, record);
        default:
            return trc.parse(line, record);
        }
    }
    Format format;
    TAscReader asc;
    TTrcReader trc;
};

// The line our writer makes of a frame, read by a reader without history.
void checkWrittenLineReadsBack(Format format, const TLogRecord &record, std::string_view source)
{
    char line[512];
    char *end = line;
    int64_t tolerance = 0;
    switch (format) {
    case Candump:
        end = FormatCandumpLine(record.msg, record.direction, record.timeUs, line);
        break;
    case Asc:
        end = FormatAscLine(record.msg, record.direction, record.timeUs, line);
        break;
    case Trc11:
        end = FormatTrcLine(11, 1, record.msg, record.direction, record.timeUs, line);
        tolerance = 50;  // tenths of a millisecond
        break;
    default:
        end = FormatTrcLine(21, 1, record.msg, record.direction, record.timeUs, line);
        break;
    }
    const std::string_view written(line, size_t(end - line));
    Reader fresh(format);
    TLogRecord again;
    if (fresh.parse(written, again) != TLogLine::Frame)
        fail("the written line does not read back", source);
    const TCanMsg &a = record.msg, &b = again.msg;
    if (a.id != b.id || a.ext != b.ext || a.dlc != b.dlc || std::memcmp(a.data, b.data, a.dlc) != 0 ||
        record.direction != again.direction || std::llabs(record.timeUs - again.timeUs) > tolerance)
        fail("the written line reads back as another frame", source);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const Format format = Format(data[0] % FormatCount);
    const std::string_view text(reinterpret_cast<const char *>(data) + 1, size - 1);
    Reader reader(format);
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos)
            eol = text.size();
        const std::string_view line = text.substr(pos, eol - pos);
        pos = eol + 1;
        TLogRecord record;
        if (reader.parse(line, record) != TLogLine::Frame)
            continue;
        const TCanMsg &msg = record.msg;
        if (msg.dlc > 8 || msg.id > (msg.ext ? 0x1FFFFFFFu : 0x7FFu))
            fail("a frame out of range", line);
        if (!logtext::withinLogTime(record.timeUs))
            fail("a time beyond what a log holds", line);
        if (format == Candump && record.timeUs < 0)
            fail("a negative candump time", line);
        checkWrittenLineReadsBack(format, record, line);
    }
    return 0;
}
