// SPDX-License-Identifier: GPL-3.0-or-later
#include "infocommand.h"

#include "databaseinfo.h"
#include "loginput.h"
#include "textoutput.h"

#include "trace/blfobjects.h"
#include "trace/logtext.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

namespace {

// Seconds with six decimals.
QString seconds(int64_t us)
{
    // 40 bytes are ample: an int64_t has at most 19 digits, to which a sign and the point are
    // added. 1500000 us gives "1.500000".
    char text[40];
    return QString::fromLatin1(text, int(logtext::putFixed(text, us, 6) - text));
}

// Reads the whole log once, collecting the figures as the frames pass, and writes the summary only
// afterwards. When the log cannot be opened or read, nothing is written to out and the result is
// 1.
int logInfo(const QString &fileName, TTextOutput &out)
{
    TLogInput input;
    if (!input.open(fileName))
        return 1;
    std::unordered_map<uint64_t, int64_t> counts;  // key: id, and bit 32 for an extended one
    int64_t received = 0;
    // Both start at the opposite extreme, so the first frame sets them. Without frames they keep
    // these values, which is why the time line is written only when frames is above 0.
    int64_t first = std::numeric_limits<int64_t>::max();
    int64_t last = std::numeric_limits<int64_t>::min();
    bool absolute = true;
    const bool read = input.forEachFrame([&](const TLogFrame &frame) {
        // Bit 32 keeps a standard and an extended identifier of the same number apart: 0x123
        // counts under 0x123, its extended twin under 0x100000123.
        ++counts[uint64_t(frame.msg.id) | (frame.msg.ext ? uint64_t(1) << 32 : 0)];
        received += frame.direction == 1 ? 1 : 0;
        // Smallest and largest time rather than those of the first and last frame, so the span
        // holds even if the times do not ascend.
        first = std::min(first, frame.timeUs);
        last = std::max(last, frame.timeUs);
        // A single frame without an absolute time is enough to have the span labelled as times of
        // the file.
        absolute = absolute && frame.absoluteTime;
        return true;
    });
    if (!read)
        return 1;

    const int64_t frames = input.reader().frames();
    out.write(fileName + QStringLiteral("\n"));
    out.write(QStringLiteral("  format: %1\n").arg(formatName(input.format())));
    out.write(QStringLiteral("  frames: %1 (%2 Rx, %3 Tx)\n")
                  .arg(QString::number(frames), QString::number(received), QString::number(frames - received)));
    if (frames > 0)
        out.write(QStringLiteral("  time: %1 to %2 s%3, %4 s\n")
                      .arg(seconds(first), seconds(last),
                           absolute ? QStringLiteral(" since 1970") : QStringLiteral(" (times of the file)"),
                           seconds(last - first)));
    // The report pointer is null when there is no BLF report to show; the count of bad lines is
    // then given as skipped lines instead of damaged places.
    if (const TBlfReadReport *blf = input.reader().blfReport()) {
        out.write(QStringLiteral("  objects: %1 in %2 containers\n").arg(blf->objects).arg(blf->containers));
        out.write(QStringLiteral("  skipped objects: %1\n").arg(blf->skippedObjects));
        for (const auto &[type, count] : blf->skippedTypes)
            out.write(QStringLiteral("    type %1%2: %3\n")
                          .arg(type)
                          .arg(blf::ObjectTypeName(type) ? QStringLiteral(" (%1)").arg(QLatin1String(blf::ObjectTypeName(type)))
                                                         : QString())
                          .arg(count));
        out.write(QStringLiteral("  damaged places: %1\n").arg(input.reader().badLines()));
    } else {
        out.write(QStringLiteral("  skipped lines: %1\n").arg(input.reader().badLines()));
    }
    for (const TLogUnheldCount &kind : input.reader().unheld())
        out.write(QStringLiteral("  left out %1: %2\n").arg(QString::fromLatin1(kind.kind), QString::number(kind.count)));
    std::vector<std::pair<uint64_t, int64_t>> ids(counts.begin(), counts.end());
    // Sorting by key lists the standard identifiers first, then the extended ones, each group
    // ascending, because bit 32 outweighs the identifier.
    std::sort(ids.begin(), ids.end());
    out.write(QStringLiteral("  ids: %1\n").arg(ids.size()));
    if (!ids.empty())
        out.write(QStringLiteral("    id        ext  frames\n"));
    for (const auto &[key, count] : ids) {
        // The upper half of the key holds only the extended mark; the cast to uint32_t in the next
        // line drops it again.
        const bool ext = key >> 32;
        const QString id = QString::number(uint32_t(key), 16).toUpper();
        // The negative width aligns the identifier to the left in nine columns, under the heading.
        out.write(QStringLiteral("    %1 %2    %3\n")
                      .arg(id, -9)
                      .arg(ext ? 1 : 0)
                      .arg(count));
    }
    return input.clean() ? 0 : 1;
}

} // namespace

// Goes on after a file that fails and returns the highest code, so one bad file makes the result 1
// while the others are still summarised.
int runInfo(const QStringList &files, TTextOutput &out)
{
    int exitCode = 0;
    for (int i = 0; i < files.size(); ++i) {
        if (i > 0)
            out.write(std::string_view("\n"));
        const int code = looksLikeDatabase(files[i]) ? databaseInfo(files[i], out) : logInfo(files[i], out);
        exitCode = std::max(exitCode, code);
    }
    return exitCode;
}
