// SPDX-License-Identifier: GPL-3.0-or-later
// The other tools' log formats: round trips through each writer and reader,
// recognition by content, the skipped-line count, and what a reader leaves out.

#include "trace/logformats.h"

#include "filters/messagefilter.h"
#include "trace/asclog.h"
#include "trace/candumplog.h"
#include "trace/logtext.h"
#include "trace/messagelist.h"
#include "trace/trclog.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Round trips put a fixed set of frames into a message list, save it in one format, load the file
// into a second list and compare the two entry by entry. The other tests feed hand-written text to
// the same loader, or single lines to the formatters and parsers, and check which format is
// recognised and which lines become frames, count as bad or are left out. A load fills both a list
// and a report, so the tests look at both. Log files live in a temporary directory that is removed
// when the test ends.
struct Frame {
    uint32_t id;
    bool ext;
    // 1 is a received frame (Rx), 0 a transmitted one (Tx).
    int32_t direction;
    // Microseconds since the start of the trace, not an absolute time.
    int64_t timeUs;
    std::vector<uint8_t> data;
};

// Standard and extended ids at their limits, both directions, every length.
const std::vector<Frame> &sampleFrames()
{
    // The first frame has to stay at time 0: candump keeps only absolute times and its reader
    // makes the first frame time 0, so a later first frame would shift every loaded time and fail
    // the comparison.
    static const std::vector<Frame> frames = {
        {0x123, false, 1, 0, {0x01, 0xFF}},
        {0x18FEF100, true, 0, 1500, {}},
        {0x7FF, false, 0, 250000, {1, 2, 3, 4, 5, 6, 7, 8}},
        {0x0, false, 1, 250100, {0xAA}},
        {0x1FFFFFFF, true, 1, 3600000000, {0, 0, 0}},
        {0x100, false, 1, 3600000700, {9, 8, 7, 6, 5}},
    };
    return frames;
}

void fill(TMessageList &list, int64_t startTime)
{
    // The bytes are copied without a length check, so a sample frame must not hold more than
    // msg.data does.
    for (const Frame &f : sampleFrames()) {
        TCanMsg msg;
        msg.id = f.id;
        msg.ext = f.ext;
        msg.timestamp = f.timeUs;
        msg.dlc = uint8_t(f.data.size());
        for (size_t i = 0; i < f.data.size(); ++i)
            msg.data[i] = f.data[i];
        list.Add(msg, f.direction);
    }
    list.SetStartTime(startTime);
}

// ASSERT_TRUE needs a function returning void, and a failure leaves only this helper, not the test
// that called it. The file is flushed and closed when QFile goes out of scope, so a reader opened
// after the call sees the whole text.
void writeText(const QString &path, const std::string &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), qint64(text.size()));
}

struct RoundTrip {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores, as GoogleTest demands.
    const char *name;
    TLogFormat format;
    const char *fileName;
    int64_t timeResolutionUs;  // what the format keeps of a time
    int64_t startResolutionUs; // what it keeps of the absolute start
};

class LogFormatRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

} // namespace

// Runs once per format. The frames are compared by index, so a reader that dropped, added or
// reordered one would fail here too.
TEST_P(LogFormatRoundTrip, SavedAndLoadedAgainGivesTheSameFrames)
{
    const RoundTrip &c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(c.fileName));
    TMessageList saved;
    // The last three digits are not zero, so a format that keeps milliseconds visibly loses 456 us
    // of the start, which its tolerance of 1000 us allows.
    const int64_t start = 1765800000123456;  // 15 December 2025
    fill(saved, start);
    // The last argument is the index of the last entry to write, not a count: 5 for the six sample
    // frames.
    ASSERT_TRUE(SaveLogFile(c.format, path, saved, saved.Count() - 1));

    TMessageList loaded;
    TLogLoadReport report;
    ASSERT_TRUE(LoadLogFile(path, loaded, report));
    EXPECT_EQ(report.format, c.format == TLogFormat::PeakTrc11 ? TLogFormat::PeakTrc11 : c.format);
    // The header lines that the writers put in front of the frames must not count as bad either.
    EXPECT_EQ(report.badLines, 0);
    // Ends the test on a mismatch, because the loop below would otherwise ask the loaded list for
    // entries it does not have.
    ASSERT_EQ(loaded.Count(), saved.Count());
    for (int32_t i = 0; i < saved.Count(); ++i) {
        const TMsgListEntry &a = *saved.Get(i);
        const TMsgListEntry &b = *loaded.Get(i);
        // The unary plus yields a temporary value, so the macro binds its reference to that and
        // not to the field itself.
        EXPECT_EQ(+b.msg.id, +a.msg.id) << i;
        EXPECT_EQ(b.msg.ext, a.msg.ext) << i;
        EXPECT_EQ(b.msg.dlc, a.msg.dlc) << i;
        // Only the first dlc bytes carry data; for the frame without data this compares nothing
        // and gives 0.
        EXPECT_EQ(0, std::memcmp(a.msg.data, b.msg.data, a.msg.dlc)) << i;
        EXPECT_EQ(b.direction, a.direction) << i;
        // Half a unit demands rounding to the nearest one. In the own format, which keeps
        // milliseconds, 3600000700 may come back as 3600001000, 300 us off; cut down to 3600000000
        // it would be 700 us off and fail. With a resolution of 1 us the time must match exactly.
        EXPECT_NEAR(double(b.msg.timestamp), double(a.msg.timestamp), double(c.timeResolutionUs) / 2) << i;
    }
    // The own format is not held to the absolute start, so the 0 in its row goes unused. The other
    // starts lie below 2^53, where a double still holds every microsecond exactly.
    if (c.format != TLogFormat::Trelvano)
        EXPECT_NEAR(double(loaded.StartTime()), double(start), double(c.startResolutionUs)) << "absolute time kept";
}

// Two formats share .log and two share .trc, so for these loading succeeds only if the content
// decides the reader.
INSTANTIATE_TEST_SUITE_P(
    EveryFormat, LogFormatRoundTrip,
    ::testing::Values(RoundTrip{"own", TLogFormat::Trelvano, "own.log", 1000, 0},
                      RoundTrip{"candump", TLogFormat::Candump, "dump.log", 1, 1},
                      RoundTrip{"asc", TLogFormat::VectorAsc, "trace.asc", 1, 1000},
                      RoundTrip{"trc21", TLogFormat::PeakTrc21, "trace21.trc", 1, 1000},
                      RoundTrip{"trc11", TLogFormat::PeakTrc11, "trace11.trc", 100, 1000},
                      RoundTrip{"blf", TLogFormat::Blf, "trace.blf", 1, 1}),
    [](const auto &info) { return std::string(info.param.name); });

// Detection must work without a header: a single frame line is enough, and blank lines before it
// are passed over. A line in the 1.1 layout with no version line is reported as PeakTrc21, and
// text that no reader knows falls back to the own format.
TEST(LogFormats, AreRecognisedByContentNotByName)
{
    QTemporaryDir dir;
    const struct {
        const char *text;
        TLogFormat format;
    } cases[] = {
        {"(1436509052.249713) can0 123#11223344\n", TLogFormat::Candump},
        {"\n\n(1436509052.249713) vcan1 12345678#R\n", TLogFormat::Candump},
        {"date Tue Dec 15 01:06:18.968 pm 2026\nbase hex  timestamps absolute\n", TLogFormat::VectorAsc},
        {"   0.010000 1  123             Rx   d 1 01\n   0.020000 1  124   Rx   d 0\n", TLogFormat::VectorAsc},
        {";$FILEVERSION=2.1\n;$STARTTIME=46006.5\n", TLogFormat::PeakTrc21},
        {";$FILEVERSION=1.1\n", TLogFormat::PeakTrc11},
        {"     1)      1059.9  Rx         0300  8  00 00 00 00 00 00 00 00\n", TLogFormat::PeakTrc21},
        {"; =================== Trelvano message log ===================\n", TLogFormat::Trelvano},
        {"      1.500  Rx   Std        123   2   01 FF \n", TLogFormat::Trelvano},
        {"nothing that any reader knows\n", TLogFormat::Trelvano},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DetectLogFormat(c.text), c.format) << c.text;

    // A candump file ending in .log loads as candump.
    const QString path = dir.filePath(QStringLiteral("capture.log"));
    // The first time becomes the start of the trace, 1436509052000000 us, and the second frame
    // lies half a second after it, at 500000. The trailing T marks that frame as transmitted,
    // hence direction 0.
    writeText(path, "(1436509052.000000) can0 123#11\n(1436509052.500000) can0 124#22 T\n");
    TMessageList list;
    TLogLoadReport report;
    ASSERT_TRUE(LoadLogFile(path, list, report));
    EXPECT_EQ(report.format, TLogFormat::Candump);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(+list.Get(0)->msg.timestamp, 0) << "the first frame is time 0";
    EXPECT_EQ(+list.Get(1)->msg.timestamp, 500000);
    EXPECT_EQ(list.Get(1)->direction, 0);
    EXPECT_EQ(list.StartTime(), 1436509052000000);

    // Going by the name alone, case does not matter, and a shared extension stands for one fixed
    // format: .trc for 2.1 and .log for the own format.
    EXPECT_EQ(LogFormatForFileName(QStringLiteral("a/b.ASC")), TLogFormat::VectorAsc);
    EXPECT_EQ(LogFormatForFileName(QStringLiteral("b.trc")), TLogFormat::PeakTrc21);
    EXPECT_EQ(LogFormatForFileName(QStringLiteral("b.log")), TLogFormat::Trelvano);
    // Each filter text must lead back to its own format, so formats that share an extension still
    // need different texts.
    for (const TLogFormatInfo &info : LogFormats())
        EXPECT_EQ(LogFormatOfFilter(info.filter), info.format) << info.filter.toStdString();
    EXPECT_EQ(LogFormats().front().filter, QStringLiteral("Trelvano Log File (*.log)"));
}

// Each file mixes good lines with broken ones. The load must still succeed, keep the good frames
// and count the rest.
TEST(LogFormats, MalformedLinesAreSkippedAndCountedFromTheFirst)
{
    const struct {
        const char *name;
        const char *file;
        int frames;
        // Headers and status lines add to neither count: the trc21 text has seven lines but only
        // one frame and three bad ones.
        int bad;
        // Counted from 1 over all lines of the file, headers included. In the asc text four header
        // lines and one good frame come first, so the first bad line is 6.
        int firstBad;
    } cases[] = {
        {"candump",
         "(1.000000) can0 123#11\n"
         "(2.000000) can0 1234#11\n"           // 4-digit id
         "(x) can0 123#11\n"                    // time
         "(3.000000) can0 123#112\n"            // half a byte
         "(4.000000) can0 123#112233445566778899\n"  // 9 bytes
         "(5.000000) can0 800#11\n"             // standard id beyond 7FF
         "(6.000000) can0 123#R\n"              // remote frame
         "(7.000000) can0 20000004#0000000000000000\n"  // error frame
         "(8.000000) can0 123##1112233\n"       // CAN FD frame of 3 bytes
         "(9.000000) can0 123#11 Q\n"           // direction
         "(10.000000) can0 124#\n"
         "(11.000000) can0 123##111223344556677889900\n"  // CAN FD: 10 bytes is no CAN FD length
         "(12.000000) can0 123##1112\n"         // CAN FD: half a byte
         "(13.000000) can0 123##\n"             // CAN FD without flags
         "(14.000000) can0 123#R9\n"            // remote frame of 9 bytes
         "(15.000000) can0 20000004##10000\n",  // error frame as CAN FD
         5, 11, 2},
        {"asc",
         "date Tue Dec 15 01:06:18.968 pm 2026\n"
         "base hex  timestamps absolute\n"
         "Begin Triggerblock Tue Dec 15 01:06:18.968 pm 2026\n"
         "   0.000000 Start of measurement\n"
         "   0.010000 1  123             Rx   d 2 01 02\n"
         "   0.020000 1  123             Rx   d 3 01 02\n"      // too few bytes
         "   0.030000 1  123             Qx   d 1 01\n"         // direction
         "   0.040000 1  123             Rx   d 9 01\n"         // dlc
         "   0.050000 1  ErrorFrame\n"                          // error frame
         "   0.060000 1  7FF             Tx   r 2\n"            // remote frame
         "   0.065000 1  7FF             Tx   r 9\n"            // remote frame of 9 bytes
         "   abc 1  7FF             Tx   d 0\n"                 // time
         "   0.070000 1  1ABx            Tx   d 1 GG\n"         // byte
         "End TriggerBlock\n",
         3, 6, 6},
        {"trc21",
         ";$FILEVERSION=2.1\n"
         ";$COLUMNS=N,O,T,B,I,d,R,L,D\n"
         "      1         1.000 DT  1     0123 Rx -  2    01 02\n"
         "      2         2.000 DT  1     0123 Rx -  2    01\n"      // missing byte
         "      3         3.000 ST  1     0123 Rx -  0\n"          // status: left out
         "      4       4.x00 DT  1     0123 Rx -  0\n"            // time
         "      5         5.000 DT  1 1FFFFFFFF Rx -  0\n",        // id
         1, 3, 4},
        {"trc11",
         ";$FILEVERSION=1.1\n"
         "     1)      1059.9  Rx         0300  8  00 00 00 00 00 00 00 00\n"
         "     2)      1060.0  Warng  00000001  4  00 00 00 04 BUSHEAVY\n"  // status: left out
         "     3)      1061.0  Rx     18FEF100  2  01\n"                    // missing byte
         "     4)      1062.0  Tx         0001  1  RTR\n",                  // a remote frame asking for 1 byte
         2, 1, 4},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        // The names have no extension, so only the content can choose the reader.
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        writeText(path, c.file);
        TMessageList list;
        TLogLoadReport report;
        ASSERT_TRUE(LoadLogFile(path, list, report)) << c.name;
        EXPECT_EQ(list.Count(), c.frames) << c.name;
        EXPECT_EQ(report.badLines, c.bad) << c.name;
        EXPECT_EQ(report.firstBadLine, c.firstBad) << c.name;
    }
    TLogLoadReport report;
    report.badLines = 3;
    report.firstBadLine = 17;
    EXPECT_EQ(report.skippedLinesText(),
              QStringLiteral("Skipped 3 lines of the log file that could not be read (the first is line 17)."));
    // A report without bad lines gives an empty text, so there is no message about 0 skipped
    // lines.
    EXPECT_TRUE(TLogLoadReport{}.skippedLinesText().isEmpty());
}

// A failed load must change neither the entries nor the start time, and must not call the
// callback, which would tell a view to drop its rows while the list still holds them.
TEST(LogFormats, AFileThatCannotBeReadLeavesTheTraceAsItWas)
{
    QTemporaryDir dir;
    TMessageList list;
    fill(list, 42);
    bool rowsCleared = false;
    TLogLoadReport report;
    EXPECT_FALSE(LoadLogFile(dir.path(), list, report, [&] { rowsCleared = true; }));  // a folder
    EXPECT_FALSE(LoadLogFile(dir.filePath(QStringLiteral("missing.asc")), list, report, [&] { rowsCleared = true; }));
    EXPECT_FALSE(rowsCleared);
    EXPECT_EQ(list.Count(), int32_t(sampleFrames().size()));
    EXPECT_EQ(list.StartTime(), 42);
}

// Of the three frames the received 0x123 is stopped, 0x124 matches no filter entry, and the second
// 0x123 is kept because it was transmitted, which leaves two.
TEST(LogFormats, FiltersActOnLoadedReceivedFramesOnly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.log"));
    writeText(path, "(1.0) can0 123#11\n(1.1) can0 124#22\n(1.2) can0 123#33 T\n");
    TMessageFilterManager filters;
    TMessageFilter *stop = filters.Get(filters.Add(QStringLiteral("stop"), 0));  // a stop filter
    stop->AddId(0x123, false);
    TMessageList list;
    // Must come before the load, since the filters act while frames are added. The manager is
    // declared before the list, so it outlives the pointer the list is given here.
    list.SetFilterManager(&filters);
    TLogLoadReport report;
    ASSERT_TRUE(LoadLogFile(path, list, report));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(+list.Get(0)->msg.id, 0x124u);
    EXPECT_EQ(list.Get(1)->direction, 0) << "transmitted frames pass every filter";
}

TEST(LogFormats, WrittenLinesLookAsTheOtherToolsWriteThem)
{
    TCanMsg msg;
    msg.id = 0x18FEF100;
    msg.ext = true;
    msg.dlc = 2;
    msg.data[0] = 0x01;
    msg.data[1] = 0xAB;
    // Takes the absolute time in microseconds, whereas the ASC and TRC formatters below take the
    // time within the trace.
    EXPECT_EQ(CandumpLine(msg, 0, 1436509052249713), "(1436509052.249713) can0 18FEF100#01AB T");
    char line[128];
    // The formatter fills the buffer and returns the length, from which the string is built, so no
    // terminating zero is relied on. 15991 us is written as 0.015991 s, and the x after the id
    // marks it as extended.
    EXPECT_EQ(std::string(line, FormatAscLine(msg, 1, 15991, line)), "   0.015991 1  18FEF100x       Rx   d 2 01 AB");
    EXPECT_EQ(std::string(line, FormatTrcLine(21, 1, msg, 1, 1059900, line)),
              "      1      1059.900 DT  1 18FEF100 Rx -  2    01 AB");
    msg.id = 0x300;
    msg.ext = false;
    // Version 1.1 keeps one decimal of a millisecond, so 1059940 us becomes 1059.9, where 2.1
    // writes three decimals. A standard id is padded to four digits.
    EXPECT_EQ(std::string(line, FormatTrcLine(11, 1, msg, 0, 1059940, line)),
              "     1)      1059.9  Tx          0300  2  01 AB");
    EXPECT_EQ(ParseAscDate("Tue Dec 15 01:06:18.968 pm 2026"), ParseAscDate("Tue Dec 15 13:06:18.968 2026"));
    // The input is a whole number of milliseconds because the ASC date carries no finer part; the
    // TRC start time below keeps single microseconds.
    EXPECT_EQ(ParseAscDate(AscDate(1765800000123000)), 1765800000123000);
    EXPECT_EQ(ParseTrcStartTime(TrcStartTime(1765800000123457)), 1765800000123457) << "to the microsecond";
}

TEST(LogFormats, SaveFollowsATypedExtensionAndLoadOffersEveryFormatFirst)
{
    // A known extension overrides the chosen type only if that type does not use it: x.trc stays
    // 1.1 when 1.1 was chosen, but becomes 2.1 when the own format was. Only the file name counts,
    // not a dot in a folder's name.
    const struct {
        const char *name;
        TLogFormat chosen;
        TLogFormat written;
    } cases[] = {
        {"x.asc", TLogFormat::Trelvano, TLogFormat::VectorAsc},   // typed with the default type left selected
        {"x.ASC", TLogFormat::Trelvano, TLogFormat::VectorAsc},
        {"x.trc", TLogFormat::Trelvano, TLogFormat::PeakTrc21},
        {"x.trc", TLogFormat::PeakTrc11, TLogFormat::PeakTrc11},  // the type chosen has that extension
        {"x.log", TLogFormat::Candump, TLogFormat::Candump},
        {"x.log", TLogFormat::VectorAsc, TLogFormat::Trelvano},
        {"x.asc", TLogFormat::PeakTrc21, TLogFormat::VectorAsc},
        {"x", TLogFormat::PeakTrc21, TLogFormat::PeakTrc21},      // no extension: the dialog adds the type's
        {"x.txt", TLogFormat::Candump, TLogFormat::Candump},      // an unknown one: the type chosen
        {"dir.asc/x", TLogFormat::Candump, TLogFormat::Candump},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SaveLogFormatFor(QString::fromLatin1(c.name), c.chosen), c.written) << c.name;

    const QStringList load = LogFileFilters(true);
    EXPECT_EQ(load.first(), QStringLiteral("All CAN Log Files (*.log *.asc *.trc *.blf)"));
    // One more than the formats, for the combined entry, which is offered for loading only.
    EXPECT_EQ(load.size(), qsizetype(LogFormats().size() + 1));
    const QStringList save = LogFileFilters(false);
    EXPECT_EQ(save.first(), QStringLiteral("Trelvano Log File (*.log)"));
    EXPECT_FALSE(save.contains(AnyLogFileFilter()));
}

TEST(LogFormats, DatesInTheNamesOfCommonLocalesAndTimesTooWideForTheirColumns)
{
    const int64_t dec15 = ParseAscDate("Tue Dec 15 13:06:18.968 2026");
    // 0 is also what the parser returns for a date it cannot read. Without this check the rows
    // below could pass because both sides had failed.
    ASSERT_NE(dec15, 0);
    const int64_t mar11 = ParseAscDate("Wed Mar 11 09:00:00 2026");
    ASSERT_NE(mar11, 0);
    // The expected values come from the same parser, so they hold in whatever time zone the test
    // runs. Dates around the start of 1970 give 0, on either side of midnight, because a zero
    // start time was written as local time.
    const struct {
        const char *text;
        int64_t expected;
    } dates[] = {
        {"Di Dez 15 13:06:18.968 2026", dec15},
        {"Dienstag Dezember 15 01:06:18.968 nachm. 2026", dec15},
        {"Tuesday December 15 01:06:18.968 p.m. 2026", dec15},
        {"Mi M\xC3\xA4r 11 09:00:00 2026", mar11},        // UTF-8
        {"Mi M\xE4r 11 09:00:00 vorm. 2026", mar11},      // Latin-1
        {"Mi Mrz 11 09:00:00 2026", mar11},
        {"Mi M\xC3\xA4rz 11 09:00:00 2026", mar11},
        {"Tue Foo 15 13:06:18.968 2026", 0},             // unknown month
        {"Tue Dec 15 13:06:18.968 4294967295", 0},      // a year beyond any calendar
        {"Tue Dec 15 13:06:18.968 99999999999999", 0},
        {"Thu Jan 01 01:00:00.000 am 1970", 0},          // how a file without a start time is written
        {"Wed Dec 31 19:00:00.000 pm 1969", 0},
        {"Tue Feb 30 13:06:18.968 2026", 0},             // no such day
        {"Tue Dec 15 25:06:18.968 2026", 0},
    };
    for (const auto &d : dates)
        EXPECT_EQ(ParseAscDate(d.text), d.expected) << d.text;
    EXPECT_EQ(ParseTrcStartTime("99999999999.5"), 0) << "a start beyond the calendar";
    EXPECT_EQ(ParseTrcStartTime(TrcStartTime(0)), 0) << "1970 is no start time";

    // TRC 1.1's time column holds 12 characters; a wider time keeps a space
    // after the message number, and every such line reads back.
    TCanMsg msg;
    msg.id = 0x123;
    msg.dlc = 1;
    msg.data[0] = 0xAB;
    char line[128];
    // 10000000000000 us is 10000000000.0 ms, 13 characters and so one more than the column holds.
    // The negative time below is 13 wide as well, with its sign.
    EXPECT_EQ(std::string(line, FormatTrcLine(11, 7, msg, 1, 10000000000000, line)),
              "     7) 10000000000.0  Rx          0123  1  AB");
    EXPECT_EQ(std::string(line, FormatTrcLine(11, 7, msg, 1, -1000000000000, line)),
              "     7) -1000000000.0  Rx          0123  1  AB");
    // The number 999999 fills its own column too. The times must be whole tenths of a millisecond
    // to come back exactly.
    for (const int64_t time : {int64_t(0), int64_t(10000000000000), int64_t(-1000000000000), logtext::MaxLogTimeUs}) {
        // A new reader for each time, given no version line, so the frame line has to be
        // understood by itself.
        TTrcReader reader;
        TLogRecord record;
        const std::string text(line, FormatTrcLine(11, 999999, msg, 0, time, line));
        ASSERT_EQ(reader.parse(text, record), TLogLine::Frame) << text;
        EXPECT_EQ(record.timeUs, time) << text;
        EXPECT_EQ(record.direction, 0);
    }
}
