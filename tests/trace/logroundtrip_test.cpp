// SPDX-License-Identifier: GPL-3.0-or-later
// Every file we write reads back to the same frames, in every format: random
// frames with identifiers, lengths and times at their edges, with and without
// a start time. A frame that a format cannot hold is left out and counted,
// never written as another frame.

#include "trace/logformats.h"
#include "trace/logtext.h"
#include "trace/messagelist.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int64_t Max = logtext::MaxLogTimeUs;

// Random frames, with every edge case among them more often than chance gives.
void fillRandom(TMessageList &list, uint32_t seed, int count)
{
    std::mt19937_64 random(seed);
    const auto pick = [&](auto const &values) { return values[random() % std::size(values)]; };
    const uint32_t standardIds[] = {0, 1, 0x7FF, 0x800, 0xFFFF, 0xFFFFFFFF};
    const uint32_t extendedIds[] = {0, 0x800, 0x1FFFFFFF, 0x20000000, 0xFFFFFFFF};
    const int64_t times[] = {0, 1, -1, 499, 500, 999, 1000, 1500, 86400000000, Max, -Max, Max + 1, -Max - 1,
                             INT64_MAX, INT64_MIN};
    for (int i = 0; i < count; ++i) {
        TCanMsg msg;
        msg.ext = random() % 2;
        const bool edgeId = random() % 3 == 0;
        msg.id = edgeId ? (msg.ext ? pick(extendedIds) : pick(standardIds))
                        : uint32_t(random() % (msg.ext ? 0x20000000u : 0x800u));
        const int lengths[] = {0, 8, int(random() % 9)};
        msg.dlc = uint8_t(pick(lengths));
        for (int b = 0; b < msg.dlc; ++b)
            msg.data[b] = uint8_t(random());
        msg.timestamp = random() % 4 == 0 ? pick(times) : int64_t(random() % 100000000000ull) - 1000000;
        list.Add(msg, int32_t(random() % 2));
    }
}

struct Format {
    TLogFormat format;
    const char *file;
    int64_t toleranceUs;       // between two times, each rounded as the format keeps it
    int64_t startToleranceUs;  // of the start time
    bool anyId;           // carries identifiers beyond 11/29 bits
};

} // namespace

TEST(LogRoundTrip, EveryWrittenFrameReadsBackTheSameOrIsReportedLeftOut)
{
    const Format formats[] = {{TLogFormat::Trelvano, "own.log", 1000, 0, true},
                              {TLogFormat::Candump, "dump.log", 0, 0, false},
                              {TLogFormat::VectorAsc, "trace.asc", 0, 0, false},
                              {TLogFormat::PeakTrc21, "trace21.trc", 0, 0, false},
                              {TLogFormat::PeakTrc11, "trace11.trc", 100, 50, false},
                              {TLogFormat::Blf, "trace.blf", 0, 0, false}};
    // None; one with a fraction of a millisecond; one near the end of the calendar.
    const int64_t starts[] = {0, 1765800000123456, 253402000000987654};
    QTemporaryDir dir;
    uint32_t seed = 1;
    for (const Format &f : formats) {
        for (const int64_t start : starts) {
            SCOPED_TRACE(std::string(f.file) + " start " + std::to_string(start) + " seed " + std::to_string(seed));
            TMessageList saved;
            fillRandom(saved, seed++, 400);
            saved.SetStartTime(start);
            const QString path = dir.filePath(QString::fromLatin1(f.file));
            TLogSaveReport saveReport;
            ASSERT_TRUE(SaveLogFile(f.format, path, saved, saved.Count() - 1, {}, &saveReport));

            TMessageList loaded;
            TLogLoadReport report;
            const bool read = LoadLogFile(path, loaded, report);
            if (saveReport.leftOut == saved.Count() && f.format == TLogFormat::Candump) {
                EXPECT_FALSE(read) << "an empty candump file is no log";
                continue;
            }
            ASSERT_TRUE(read) << report.errorText.toStdString();
            EXPECT_EQ(report.badLines, 0) << "line " << report.firstBadLine;
            EXPECT_EQ(loaded.Count() + saveReport.leftOut, saved.Count());
            EXPECT_EQ(saveReport.leftOut > 0, !saveReport.leftOutText().isEmpty());

            // The loaded frames are the saved ones in order, less those left
            // out; times agree once the first frame has fixed the offset.
            bool haveOffset = false;
            int64_t offset = 0;
            int32_t j = 0;
            int64_t unmatched = 0;
            for (int32_t i = 0; i < saved.Count(); ++i) {
                const TCanMsg &a = saved.Get(i)->msg;
                const TMsgListEntry *b = loaded.Get(j);
                const bool same = b && b->msg.id == a.id && b->msg.ext == a.ext && b->msg.dlc == a.dlc &&
                                  std::memcmp(b->msg.data, a.data, a.dlc) == 0 &&
                                  b->direction == saved.Get(i)->direction &&
                                  (!haveOffset || std::llabs(a.timestamp - offset - b->msg.timestamp) <= f.toleranceUs);
                if (same) {
                    if (!haveOffset) {
                        offset = a.timestamp - b->msg.timestamp;
                        haveOffset = true;
                    }
                    ++j;
                    continue;
                }
                ++unmatched;
                // What every format holds is never left out.
                const bool inRange = f.anyId || a.id <= (a.ext ? 0x1FFFFFFFu : 0x7FFu);
                const bool moderateTime = a.timestamp > -Max / 10 && a.timestamp < Max / 10 &&
                                          (f.format != TLogFormat::Candump || start + a.timestamp >= 0) &&
                                          (f.format != TLogFormat::Candump || start < Max / 2) &&
                                          (f.format != TLogFormat::Blf || a.timestamp >= 0);
                EXPECT_FALSE(inRange && moderateTime) << "frame " << i << " id " << std::hex << a.id << std::dec
                                                      << " time " << a.timestamp << " was lost";
            }
            EXPECT_EQ(j, loaded.Count()) << "a loaded frame that was never saved";
            EXPECT_EQ(unmatched, saveReport.leftOut);

            // The start time survives to the microsecond where the format has one.
            if (loaded.Count() > 0 && f.format != TLogFormat::Trelvano) {
                if (start == 0 && f.format != TLogFormat::Candump)
                    EXPECT_EQ(loaded.StartTime(), 0);
                else if (start != 0)
                    EXPECT_NEAR(double(loaded.StartTime() - start), double(offset), double(f.startToleranceUs));
            }
        }
    }
}
