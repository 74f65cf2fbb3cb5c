// SPDX-License-Identifier: GPL-3.0-or-later
// The frame-by-frame log reader: what it hands over per frame in each format
// (line, channel as written, times), stopping early, and files it cannot open.

#include "trace/logreader.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Small logs are written to a temporary directory and read back through a callback that receives
// one frame at a time. Each frame is copied into a vector and compared with the expected row for
// its format. The reader has to be opened before its frames can be asked for, and the same object
// then answers for the format, the counts and the error text. Further tests stop the reading
// early, open paths that are no readable file, and look formats up by name and extension.
struct Seen {
    // Counted from 1 over the whole file, so headers and blank lines move it on.
    int64_t line;
    // A copy of its own, so that it remains valid after the callback has returned.
    std::string channel;
    uint32_t id;
    bool ext;
    int32_t direction;
    // Time within the trace, while timeUs below is the time as the file gives it. They differ
    // where the reader makes the first frame time 0.
    int64_t traceTimeUs;
    int64_t timeUs;
    bool absolute;
};

// The caller passes in the reader so that it can ask for the format and the counts afterwards. A
// failed open is recorded but does not end the test here.
std::vector<Seen> readAll(const QString &path, TLogFileReader &reader)
{
    std::vector<Seen> seen;
    EXPECT_TRUE(reader.open(path)) << reader.errorText().toStdString();
    EXPECT_TRUE(reader.forEachFrame([&](const TLogFrame &f) {
        seen.push_back({f.lineNumber, std::string(f.channel), f.msg.id, f.msg.ext, f.direction, f.msg.timestamp,
                        f.timeUs, f.absoluteTime});
        // True asks for the next frame; false would end the reading.
        return true;
    }));
    return seen;
}

void writeText(const QString &path, const std::string &text)
{
    // Opening for writing empties an existing file, so the cases can reuse one path. Without the
    // Text flag the line ends reach the file just as they are given.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), qint64(text.size()));
}

} // namespace

TEST(LogReader, HandsOverEachFrameWithItsLineChannelAndTimes)
{
    struct Case {
        const char *name;
        const char *text;
        TLogFormat format;
        std::vector<Seen> frames;
        int64_t badLines;
    };
    const Case cases[] = {
        {"candump", "(100.000001) vcan3 123#11\n\n(100.500000) can0 18FEF100#0102 T\nnonsense\n",
         TLogFormat::Candump,
         {{1, "vcan3", 0x123, false, 1, 0, 100000001, true}, {3, "can0", 0x18FEF100, true, 0, 499999, 100500000, true}},
         1},
        {"asc without a date",
         "base hex  timestamps absolute\r\n   1.000000 2  123   Rx   d 1 01\r\n   1.250000 1  7FFx  Tx   d 0\r\n",
         TLogFormat::VectorAsc,
         {{2, "2", 0x123, false, 1, 0, 1000000, false}, {3, "1", 0x7FF, true, 0, 250000, 1250000, false}},
         0},
        {"trc 2.1 bus column",
         ";$FILEVERSION=2.1\n;$COLUMNS=N,O,T,B,I,d,R,L,D\n"
         "      1         1.500 DT  4     0123 Rx -  1    AA\n",
         TLogFormat::PeakTrc21,
         {{3, "4", 0x123, false, 1, 0, 1500, false}},
         0},
        {"trc 1.1 has no channel",
         ";$FILEVERSION=1.1\n     1)      1059.9  Rx         0300  1  00\n",
         TLogFormat::PeakTrc11,
         {{2, "", 0x300, false, 1, 0, 1059900, false}},
         0},
        {"own format keeps its times and counts bad lines",
         "; =================== Trelvano message log ===================\r\n"
         "      1.500  Rx   Std        123   1   01 \r\n"
         "      x.500  Rx   Std        123   1   01 \r\n"
         "      2.000  Tx   Ext   18FEF100   0   \r\n",
         TLogFormat::Trelvano,
         {{2, "", 0x123, false, 1, 1500000, 1500000, false}, {4, "", 0x18FEF100, true, 0, 2000000, 2000000, false}},
         1},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("in"));
        writeText(path, c.text);
        TLogFileReader reader;
        const std::vector<Seen> seen = readAll(path, reader);
        EXPECT_EQ(reader.format(), c.format);
        // Stops before the loop, which indexes both vectors by the same number.
        ASSERT_EQ(seen.size(), c.frames.size());
        for (size_t i = 0; i < seen.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(seen[i].line, c.frames[i].line);
            EXPECT_EQ(seen[i].channel, c.frames[i].channel);
            EXPECT_EQ(seen[i].id, c.frames[i].id);
            EXPECT_EQ(seen[i].ext, c.frames[i].ext);
            EXPECT_EQ(seen[i].direction, c.frames[i].direction);
            EXPECT_EQ(seen[i].traceTimeUs, c.frames[i].traceTimeUs);
            EXPECT_EQ(seen[i].timeUs, c.frames[i].timeUs);
            EXPECT_EQ(seen[i].absolute, c.frames[i].absolute);
        }
        EXPECT_EQ(reader.frames(), int64_t(c.frames.size()));
        EXPECT_EQ(reader.badLines(), c.badLines);
    }
}

TEST(LogReader, StopsWhenTheCallerSaysSoAndRefusesWhatIsNoFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.log"));
    writeText(path, "(1.0) can0 123#11\n(2.0) can0 123#22\n(3.0) can0 123#33\n");
    TLogFileReader reader;
    ASSERT_TRUE(reader.open(path));
    int calls = 0;
    // The callback returns true for the first frame (1 < 2) and false for the second, so the third
    // is not handed over. Being stopped by the caller is no failure, hence the result is still
    // true.
    EXPECT_TRUE(reader.forEachFrame([&](const TLogFrame &) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2);

    // The same reader is opened again after a successful read; each refusal has to leave a text
    // that can be shown.
    EXPECT_FALSE(reader.open(dir.path()));
    EXPECT_FALSE(reader.errorText().isEmpty());
    EXPECT_FALSE(reader.open(dir.filePath(QStringLiteral("missing.log"))));
    EXPECT_FALSE(reader.errorText().isEmpty());
}

TEST(LogReader, FormatNamesAndExtensions)
{
    // Every listed name must lead back to its format. Case does not matter, and an unknown name
    // gives no value rather than a default format.
    for (const TLogFormatInfo &info : LogFormats())
        EXPECT_EQ(LogFormatOfName(info.name), info.format) << info.name.toStdString();
    EXPECT_EQ(LogFormatOfName(QStringLiteral("TRC11")), TLogFormat::PeakTrc11);
    EXPECT_EQ(LogFormatOfName(QStringLiteral("BLF")), TLogFormat::Blf);
    EXPECT_EQ(LogFormatOfName(QStringLiteral("mf4")), std::nullopt);
    EXPECT_EQ(LogFormatOfName(QString()), std::nullopt);
    EXPECT_EQ(LogFormatOfExtension(QStringLiteral("a/b.Log")), TLogFormat::Trelvano);
    EXPECT_EQ(LogFormatOfExtension(QStringLiteral("b.asc")), TLogFormat::VectorAsc);
    EXPECT_EQ(LogFormatOfExtension(QStringLiteral("b.trc")), TLogFormat::PeakTrc21);
    EXPECT_EQ(LogFormatOfExtension(QStringLiteral("b.blf")), TLogFormat::Blf);
    EXPECT_EQ(LogFormatOfExtension(QStringLiteral("b.mf4")), std::nullopt);
    // Without a dot this is a bare file name and not an extension.
    EXPECT_EQ(LogFormatOfExtension(QStringLiteral("log")), std::nullopt);
    EXPECT_EQ(LogFormatNames(), QStringLiteral("trelvano, candump, asc, trc21, trc11, blf"));
}
