// SPDX-License-Identifier: GPL-3.0-or-later
#include "trace/logfile.h"

#include "filters/messagefilter.h"
#include "timing/roundhalfaway.h"
#include "timing/timeofdaytext.h"
#include "trace/messagelist.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// The dlc follows from the number of bytes given, while at most eight of them are copied. Tests
// that need a dlc that disagrees with the data set it afterwards.
TCanMsg frame(uint32_t id, bool ext, int64_t timestamp, std::vector<uint8_t> data)
{
    TCanMsg msg;
    msg.id = id;
    msg.ext = ext;
    msg.timestamp = timestamp;
    msg.dlc = uint8_t(data.size());
    for (size_t i = 0; i < data.size() && i < 8; ++i)
        msg.data[i] = data[i];
    return msg;
}

// The file is opened without text translation, so carriage returns stay in the result and tests
// can check the line ends byte by byte.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// The line as the C library formats it, for comparison.
std::string referenceLine(const TCanMsg& msg, int32_t direction)
{
    char buf[256];
    // The width of 11 is a minimum: a longer time pushes the later columns right instead of being
    // cut. The division comes first, so a decimal half rounds by the binary value of the quotient,
    // and LogFileLine has to agree with that too.
    int n = std::snprintf(buf, sizeof buf, "%11.3f  %s   %s   %8X   %u   ", double(msg.timestamp) / 1000000.0,
                          direction == 1 ? "Rx" : "Tx", msg.ext ? "Ext" : "Std", msg.id, unsigned(msg.dlc));
    for (unsigned i = 0; i < msg.dlc && i < 8; ++i)
        n += std::snprintf(buf + n, sizeof buf - size_t(n), "%.2X ", msg.data[i]);
    // The length n has grown with each snprintf call, so the trailing space after the last byte,
    // or after the dlc when there is no data, belongs to the result.
    return std::string(buf, size_t(n));
}

// The size of data also stands for the expected dlc, so one entry describes a message whose dlc is
// at most eight.
struct Expected {
    int64_t timestamp;
    int32_t direction;
    bool ext;
    uint32_t id;
    std::vector<uint8_t> data;
};

// A fatal check ends this helper only, and the calling test goes on. The dlc is compared before
// the bytes, so the loop runs only once both lengths are known to agree.
void expectEntry(const TMsgListEntry* e, const Expected& x)
{
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(int64_t(e->msg.timestamp), x.timestamp);
    EXPECT_EQ(e->direction, x.direction);
    EXPECT_EQ(e->msg.ext, x.ext);
    EXPECT_EQ(uint32_t(e->msg.id), x.id);
    ASSERT_EQ(e->msg.dlc, x.data.size());
    for (size_t i = 0; i < x.data.size(); ++i)
        EXPECT_EQ(e->msg.data[i], x.data[i]) << i;
}

} // namespace

TEST(LogFile, WritesHeaderAndFixedColumns)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.log");
    TMessageList list;
    // The three messages cover a padded time, one that rounds up (1234567 us gives 1.235) and one
    // too wide for its column, along with both directions, both id types and an empty data field.
    list.Add(frame(0x123, false, 1500000, {0x01, 0xFF}), dirReceived);
    list.Add(frame(0x18FEF100, true, 1234567, {}), dirTransmitted);
    list.Add(frame(0, false, 10000000000000, {0x0A}), dirReceived); // 10000000 s: wider than 11

    int events = 0;
    // The header carries the time of writing, which lies somewhere between these two clock
    // readings. The clock may move on during the write, so the date line may match either one.
    const QDateTime before = QDateTime::currentDateTime();
    ASSERT_TRUE(WriteLogFile(path, list, 100, [&] { ++events; }));
    const QDateTime after = QDateTime::currentDateTime();
    EXPECT_EQ(events, 3);

    // Splitting at the line feed leaves the carriage return on each line and an empty last
    // element: 8 + 3 + 1 = 12.
    const QList<QByteArray> lines = readAll(path).split('\n');
    ASSERT_EQ(lines.size(), 12); // 8 header lines, 3 messages, nothing after the last line end
    EXPECT_EQ(lines.last(), "");
    for (int i = 0; i < 11; ++i)
        EXPECT_TRUE(lines[i].endsWith('\r')) << i;
    EXPECT_EQ(lines[0], "; =================== Trelvano message log ===================\r");
    EXPECT_EQ(lines[1], ";\r");
    EXPECT_EQ(lines[2], "; File: " + path.toLocal8Bit() + "\r");
    EXPECT_EQ(lines[3], ";\r");
    // The same long time without a zone as the measurement's start and end lines.
    auto dateAndTime = [](const QDateTime &t) {
        const QLocale locale = QLocale::system();
        return ("; Date and time: " + locale.toString(t.date(), QLocale::ShortFormat) + ' ' +
                LongTimeText(t.time(), locale))
                   .toLocal8Bit() +
               '\r';
    };
    EXPECT_TRUE(lines[4] == dateAndTime(before) || lines[4] == dateAndTime(after)) << lines[4].constData();
    EXPECT_EQ(lines[5], ";\r");
    EXPECT_EQ(lines[6], ";Time (sec)  Dir  Type  Id (hex)  Dlc  Data (hex)\r");
    EXPECT_EQ(lines[7], ";----------  ---  ----  --------  ---  -----------------------\r");
    // The carriage return is still part of the line, so one is taken off before the width is
    // compared.
    EXPECT_EQ(lines[0].size() - 1, 62);
    EXPECT_EQ(lines[6].size() - 1, 49);
    EXPECT_EQ(lines[7].size() - 1, 62);
    EXPECT_EQ(lines[8], "      1.500  Rx   Std        123   2   01 FF \r");
    EXPECT_EQ(lines[9], "      1.235  Tx   Ext   18FEF100   0   \r");
    // 10000000.000 has 12 characters, one more than the column, so the rest of this line sits one
    // place further right than in the two above.
    EXPECT_EQ(lines[10], "10000000.000  Rx   Std          0   1   0A \r");
    // The data start under the header's "Data".
    EXPECT_EQ(lines[6].indexOf("Data"), 39);
}

TEST(LogFile, LastLimitsTheLinesWritten)
{
    QTemporaryDir dir;
    TMessageList list;
    for (int i = 0; i < 5; ++i)
        list.Add(frame(uint32_t(i), false, i * 1000, {}), dirReceived);
    // The limit is the index of the last message to write, not a count: -1 writes none, 0 writes
    // one, 2 writes three, and 1000 stops at the end of the five-message list.
    const struct {
        int32_t last;
        int lines;
    } cases[] = {{-1, 0}, {0, 1}, {2, 3}, {4, 5}, {1000, 5}};
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString("last%1.log").arg(c.last));
        ASSERT_TRUE(WriteLogFile(path, list, c.last));
        // Header and message lines all end in a line feed, so counting those gives 8 plus the
        // messages written.
        EXPECT_EQ(readAll(path).count('\n'), 8 + c.lines) << c.last;
    }
    TMessageList empty;
    const QString path = dir.filePath("empty.log");
    ASSERT_TRUE(WriteLogFile(path, empty, 10));
    EXPECT_EQ(readAll(path).count('\n'), 8);
}

// The callback empties the list at its fourth call, while the index passed in still says 9. The
// writer has to notice that its entries are gone after a callback and give up with false.
TEST(LogFile, ListClearedWhileWritingFailsInsteadOfReadingFreedEntries)
{
    QTemporaryDir dir;
    TMessageList list;
    for (int i = 0; i < 10; ++i)
        list.Add(frame(1, false, i, {}), dirReceived);
    int events = 0;
    EXPECT_FALSE(WriteLogFile(dir.filePath("cleared.log"), list, list.Count() - 1, [&] {
        if (++events == 4)
            list.Clear(); // e.g. a measurement started from the event loop
    }));
}

TEST(LogFile, WriteFailuresReturnFalse)
{
    TMessageList list;
    for (int i = 0; i < 20000; ++i) // more than one write block
        list.Add(frame(1, false, i, {1, 2, 3, 4, 5, 6, 7, 8}), dirReceived);
    // The folder doesn't exist, so this failure comes from opening the file. The device below can
    // be opened and fails only when data are written, which tests the other path; it is left out
    // where the system has no such device.
    EXPECT_FALSE(WriteLogFile("/nonexistent-folder/out.log", list, list.Count() - 1));
    if (QFile::exists("/dev/full")) // every write fails with "no space left"
        EXPECT_FALSE(WriteLogFile("/dev/full", list, list.Count() - 1));
}

TEST(LogFile, LineMatchesTheFormatterOfTheCLibrary)
{
    // The fixed seed repeats the same messages on each run, so a failing time stamp can be
    // reproduced.
    std::mt19937_64 rng(99);
    // Hand-picked edges: -400 must keep its sign as -0.000, 999999999 carries into a new digit as
    // 1000.000, and 62500 and 187500 are exact halves in binary, which go to the even digit as
    // 0.062 and 0.188. The two int64_t limits check that no step overflows.
    std::vector<int64_t> stamps = {0, -1, -400, -500, -600, 62500, 187500, 1234500, 999999999, 1000000000499,
                                   999999999999999, 1000000000000000, -1000000000000500, INT64_MAX, INT64_MIN};
    for (int i = 0; i < 20000; ++i) {
        int64_t t = int64_t(rng() % 100000000000ull);
        // Replacing the last three digits with 500, as in 1234567 to 1234500, puts a third of the
        // random times on a decimal half, where rounding is most likely to differ.
        if (i % 3 == 0)
            t = t / 1000 * 1000 + 500; // decimal halves
        if (i % 7 == 0)
            t = -t;
        stamps.push_back(t);
    }
    for (size_t i = 0; i < stamps.size(); ++i) {
        TCanMsg msg = frame(uint32_t(rng()), i % 2, stamps[i], {});
        msg.dlc = uint8_t(rng() % 9);
        // All eight bytes are filled whatever the dlc, so a formatter that wrote bytes beyond it
        // would be caught.
        for (auto& b : msg.data)
            b = uint8_t(rng());
        const int32_t direction = int32_t(i % 3 == 0);
        ASSERT_EQ(LogFileLine(msg, direction), referenceLine(msg, direction)) << stamps[i];
    }
}

// The dlc is printed as it stands, 15, but the data stop at the eight bytes the record can hold.
// The second digit also moves the data one column to the right.
TEST(LogFile, DlcAboveEightWritesTheEightBytesOfTheRecord)
{
    TCanMsg msg = frame(0x10, false, 0, {1, 2, 3, 4, 5, 6, 7, 8});
    msg.dlc = 15;
    EXPECT_EQ(LogFileLine(msg, dirReceived), "      0.000  Rx   Std         10   15   01 02 03 04 05 06 07 08 ");
}

TEST(LogFile, ParseLogLine)
{
    struct Case {
        const char* name;
        const char* line;
        bool valid;
        Expected expected;
    };
    // Lenient and strict rules stand side by side. Numbers may be cut to their low 8 bits: a dlc
    // of 264 becomes 8, and a data word 1FF becomes FF. A time of 0.0000015 s is 1.5 us and rounds
    // to 2. A semicolon anywhere rejects the line, even after complete fields, while other surplus
    // words are ignored.
    const Case cases[] = {
        {"canonical line", "      1.500  Rx   Std        123   2   01 FF ", true, {1500000, 1, false, 0x123, {0x01, 0xFF}}},
        {"any case, lower-case hex", "1.5 RX eXt 18fef100 1 ab", true, {1500000, 1, true, 0x18FEF100, {0xAB}}},
        {"tabs and no trailing space", "2\ttx\tSTD\t7ff\t0", true, {2000000, 0, false, 0x7FF, {}}},
        {"words after the data ignored", "0.001 Tx Std 1 1 02 03 zz", true, {1000, 0, false, 1, {0x02}}},
        {"time rounds half away to microseconds", "0.0000015 Rx Std 1 0", true, {2, 1, false, 1, {}}},
        {"negative time", "-1.25 Rx Std 1 0", true, {-1250000, 1, false, 1, {}}},
        {"exponent", "1e-3 Rx Std 1 0", true, {1000, 1, false, 1, {}}},
        {"leading zeros in hex", "0 Rx Std 000000000123 1 00000FF", true, {0, 1, false, 0x123, {0xFF}}},
        {"ids are not range-checked", "0 Rx Std FFFFFFFF 0", true, {0, 1, false, 0xFFFFFFFF, {}}},
        {"dlc is the low 8 bits", "0 Rx Std 1 264 01 02 03 04 05 06 07 08", true, {0, 1, false, 1, {1, 2, 3, 4, 5, 6, 7, 8}}},
        {"data word takes its low 8 bits", "0 Rx Std 1 1 1FF", true, {0, 1, false, 1, {0xFF}}},
        {"dlc 9", "0 Rx Std 1 9 01 02 03 04 05 06 07 08 09", false, {}},
        {"four words", "0 Rx Std 1", false, {}},
        {"dlc 4 with three data words", "0 Rx Std 1 4 01 02 03", false, {}},
        {"semicolon after valid fields", "0 Rx Std 1 1 01 ;", false, {}},
        {"header line", ";Time (sec)  Dir  Type  Id (hex)  Dlc  Data (hex)", false, {}},
        {"empty", "", false, {}},
        {"direction", "0 Rc Std 1 0", false, {}},
        {"type", "0 Rx Xtd 1 0", false, {}},
        {"comma as decimal separator", "0,5 Rx Std 1 0", false, {}},
        {"time not a number", "inf Rx Std 1 0", false, {}},
        {"time without digits", ". Rx Std 1 0", false, {}},
        {"id not hexadecimal", "0 Rx Std 0x12 0", false, {}},
        {"id beyond 32 bits", "0 Rx Std 100000000 0", false, {}},
        {"dlc not decimal", "0 Rx Std 1 A", false, {}},
        {"data byte not hexadecimal", "0 Rx Std 1 1 G1", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // These start values occur in no expected result, so a rejected line that had already
        // stored its id or direction would show.
        TCanMsg msg = frame(0xABC, false, 77, {});
        int32_t direction = 42;
        ASSERT_EQ(ParseLogLine(std::string_view(c.line), msg, direction), c.valid);
        if (!c.valid) { // outputs untouched
            EXPECT_EQ(uint32_t(msg.id), 0xABCu);
            EXPECT_EQ(direction, 42);
            continue;
        }
        // The parsed message is wrapped in a list entry only so that expectEntry can check it.
        TMsgListEntry e{uint8_t(direction), 0, msg, 1, 0};
        expectEntry(&e, c.expected);
        // Bytes beyond the dlc must be zero after parsing, not left over from the line or the
        // earlier message.
        for (size_t i = c.expected.data.size(); i < 8; ++i)
            EXPECT_EQ(msg.data[i], 0) << i;
    }
    TCanMsg msg;
    int32_t direction;
    // This goes through the QString argument, where the table above used string views.
    EXPECT_TRUE(ParseLogLine(QString("1.000 Tx Std 5 0"), msg, direction));
    EXPECT_EQ(direction, 0);
}

TEST(LogFile, ReadsTheValidLinesOfAFixture)
{
    TMessageList list;
    list.Add(frame(0x999, false, 0, {}), dirReceived); // replaced by the file
    int clears = 0;
    int events = 0;
    // The first callback runs once, just before the old entries go, so that a view can drop its
    // rows while they are still valid. The second one reports progress during the load.
    ASSERT_TRUE(ReadLogFile(TEST_DATA_DIR "/logfile_fixture.log", list, [&] {
        ++clears;
        EXPECT_EQ(list.Count(), 1); // rows let go before the old entries are freed
    }, [&] { ++events; }));
    EXPECT_EQ(clears, 1);
    EXPECT_GE(events, 24);

    const Expected expected[] = {
        {1500000, 1, false, 0x123, {0x01, 0xFF}},
        {2000000, 0, true, 0x18FEF100, {1, 2, 3, 4, 5, 6, 7, 8}},
        {3250000, 1, true, 0x1FFFFFFF, {0xAB}},
        {4000000, 1, false, 0x7, {}},
        {5000000, 0, false, 0x100, {0x0A}},
        {6000000, 1, false, 0x200, {0xFF}},
        {8001000, 1, false, 0x123, {}}, // the last line has no line end
    };
    ASSERT_EQ(list.Count(), int32_t(std::size(expected)));
    for (int32_t i = 0; i < list.Count(); ++i) {
        SCOPED_TRACE(i);
        expectEntry(list.Get(i), expected[i]);
    }
    // Count and cycle time follow from the order of the file.
    EXPECT_EQ(list.Get(6)->count, 2u);
    // The first 0x123 came at 1500000 us and this one at 8001000 us, and the difference is
    // 6501000.
    EXPECT_EQ(list.Get(6)->cycleTime, 6501000u);
}

TEST(LogFile, ReadAppliesFiltersToReceivedLinesOnly)
{
    // Declared before the list, the manager is destroyed after it, so the list's pointer to it
    // stays valid throughout.
    TMessageFilterManager filters;
    filters.Get(filters.Add("pass", ftPass))->AddId(0x123, false);
    TMessageList list;
    list.SetFilterManager(&filters);
    ASSERT_TRUE(ReadLogFile(TEST_DATA_DIR "/logfile_fixture.log", list));
    // Of the seven messages in the fixture, the received ids 1FFFFFFF, 7 and 200 are dropped. The
    // transmitted 18FEF100 and 100 stay although the pass filter doesn't name them.
    ASSERT_EQ(list.Count(), 4); // two received 123, two transmitted
    EXPECT_EQ(uint32_t(list.Get(0)->msg.id), 0x123u);
    EXPECT_EQ(list.Get(1)->direction, dirTransmitted);
    EXPECT_EQ(list.Get(2)->direction, dirTransmitted);
    EXPECT_EQ(uint32_t(list.Get(3)->msg.id), 0x123u);
    EXPECT_EQ(list.FilterManager(), &filters);
}

TEST(LogFile, SplitsLinesAtCrLfLfOrCr)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("endings.log");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One file mixes all three line ends. The doubled CR LF makes an empty line, which adds no
    // message, and the last line has no end but still counts.
    file.write("1 Rx Std 1 0\n2 Rx Std 2 0\r3 Rx Std 3 0\r\n\r\n4 Rx Std 4 0");
    file.close();
    TMessageList list;
    ASSERT_TRUE(ReadLogFile(path, list));
    ASSERT_EQ(list.Count(), 4);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(uint32_t(list.Get(i)->msg.id), uint32_t(i + 1));
}

TEST(LogFile, ReadFailuresChangeNothing)
{
    QTemporaryDir dir;
    const QString headerOnly = dir.filePath("header.log");
    TMessageList empty;
    // A last index of -1 writes the header alone, which gives the file without messages used at
    // the end of this test.
    ASSERT_TRUE(WriteLogFile(headerOnly, empty, -1));

    // Missing file, a folder, a file that fails while being read.
    const char* failing[] = {"/nonexistent-folder/x.log", "/", "/proc/self/mem"};
    for (const char* path : failing) {
        // Paths the system doesn't have are skipped, except the first, which is meant to be
        // missing.
        if (!QFile::exists(path) && std::strcmp(path, failing[0]) != 0)
            continue;
        TMessageList list;
        list.Add(frame(0x5, false, 10, {}), dirReceived);
        // The address is kept to show that the very same entry survives, not an equal one built
        // again after a failed load.
        const TMsgListEntry* before = list.Get(0);
        bool cleared = false;
        EXPECT_FALSE(ReadLogFile(path, list, [&] { cleared = true; })) << path;
        EXPECT_FALSE(cleared) << path;
        ASSERT_EQ(list.Count(), 1) << path;
        EXPECT_EQ(list.Get(0), before);
    }

    // A file with no message line is no error: the list becomes empty.
    TMessageList list;
    list.Add(frame(0x5, false, 10, {}), dirReceived);
    EXPECT_TRUE(ReadLogFile(headerOnly, list));
    EXPECT_EQ(list.Count(), 0);
}

TEST(LogFile, SaveAndLoadGiveTheSameMessagesInWholeMilliseconds)
{
    std::mt19937_64 rng(5);
    TMessageList list;
    int64_t time = 0;
    for (int i = 0; i < 3000; ++i) {
        // Steps of 0 to 4999 us never go backwards, and they include equal times and several
        // messages within one millisecond.
        time += int64_t(rng() % 5000);
        // Only eight ids in two types are used, so they repeat often and the counts compared below
        // grow well beyond one.
        TCanMsg msg = frame(uint32_t(rng() % 8), rng() % 2, time, {});
        msg.dlc = uint8_t(rng() % 9);
        for (auto& b : msg.data)
            b = uint8_t(rng());
        list.Add(msg, int32_t(rng() % 2));
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("round.log");
    ASSERT_TRUE(WriteLogFile(path, list, list.Count() - 1));
    TMessageList loaded;
    ASSERT_TRUE(ReadLogFile(path, loaded));
    ASSERT_EQ(loaded.Count(), list.Count());
    for (int32_t i = 0; i < list.Count(); ++i) {
        SCOPED_TRACE(i);
        const TMsgListEntry* a = list.Get(i);
        const TMsgListEntry* b = loaded.Get(i);
        const int64_t rest = a->msg.timestamp % 1000;
        if (rest != 500) // a decimal half depends on the binary value; checked against printf elsewhere
            EXPECT_EQ(int64_t(b->msg.timestamp), (int64_t(a->msg.timestamp) / 1000 + (rest > 500)) * 1000);
        EXPECT_EQ(b->direction, a->direction);
        EXPECT_EQ(uint32_t(b->msg.id), uint32_t(a->msg.id));
        EXPECT_EQ(b->msg.ext, a->msg.ext);
        EXPECT_EQ(b->msg.dlc, a->msg.dlc);
        // Only the bytes within the dlc are compared, since the file doesn't hold the random ones
        // after them.
        EXPECT_EQ(0, std::memcmp(b->msg.data, a->msg.data, a->msg.dlc));
        // The count isn't in the file. Loading works it out again from the order of the messages,
        // so it matches only if none was lost or moved.
        EXPECT_EQ(b->count, a->count);
    }
}
