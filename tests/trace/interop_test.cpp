// SPDX-License-Identifier: GPL-3.0-or-later
// Traces travel to and from the other CAN tools: python-can reads what we
// write in ASC and TRC and we read what it writes, frame for frame; can-utils'
// log2asc and asc2log convert between candump and ASC and we read both sides
// the same. The tools come with the project's dependencies.

#include "trace/logformats.h"
#include "trace/messagelist.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Debian's interpreter, which has python3-can (another python on the PATH may not).
const QString Python = QStringLiteral("/usr/bin/python3");

// The common form in which our frames and the tools' are compared, for classic data frames only:
// the size of data is the length. The defaulted comparison includes timeUs, so a test that allows
// a tolerance must even out the times first.
struct Frame {
    uint32_t id;
    bool ext;
    bool rx;
    int64_t timeUs;
    std::vector<uint8_t> data;
    bool operator==(const Frame &) const = default;
};

// GoogleTest prints a Frame with this when a comparison fails. Bytes go through int because
// uint8_t would come out as characters.
std::ostream &operator<<(std::ostream &out, const Frame &f)
{
    out << std::hex << f.id << (f.ext ? "x" : "") << (f.rx ? " rx " : " tx ") << std::dec << f.timeUs << " [";
    for (uint8_t b : f.data)
        out << int(b) << ' ';
    return out << ']';
}

// Covers both id widths with their highest ids, an empty and a full payload, a time that needs
// single microseconds (500125) and one past a minute. The first time is 0 because the readers
// count from the first frame. WeReadWhatPythonCanWrites spells out the same four frames in its
// script, so change both together.
const std::vector<Frame> &frames()
{
    static const std::vector<Frame> list = {
        {0x123, false, true, 0, {0x01, 0x02, 0xFF}},
        {0x18FEF100, true, false, 250000, {}},
        {0x7FF, false, true, 500125, {1, 2, 3, 4, 5, 6, 7, 8}},
        {0x1FFFFFFF, true, true, 61000000, {0xAA}},
    };
    return list;
}

// Copies dlc bytes straight out of the entry's own record, which works for frames of up to eight
// bytes, the only ones made here.
std::vector<Frame> framesOf(const TMessageList &list)
{
    std::vector<Frame> out;
    for (int32_t i = 0; i < list.Count(); ++i) {
        const TMsgListEntry &e = *list.Get(i);
        out.push_back({e.msg.id, e.msg.ext, e.direction == dirReceived, e.msg.timestamp,
                       std::vector<uint8_t>(e.msg.data, e.msg.data + e.msg.dlc)});
    }
    return out;
}

// source must have no payload above eight bytes, since it is copied into a TCanMsg. Times stay
// relative to the first frame; the start time, in microseconds, gives the 1700000000 seconds that
// the python scripts use as well.
void fill(TMessageList &list, const std::vector<Frame> &source = frames())
{
    for (const Frame &f : source) {
        TCanMsg msg;
        msg.id = f.id;
        msg.ext = f.ext;
        msg.timestamp = f.timeUs;
        msg.dlc = uint8_t(f.data.size());
        std::copy(f.data.begin(), f.data.end(), msg.data);
        list.Add(msg, f.rx ? dirReceived : dirTransmitted);
    }
    list.SetStartTime(1700000000000000);
}

// Runs a program; its standard output, or a failed test when it does not end well.
QByteArray run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // waitForFinished also returns false when the program cannot be started. These are EXPECT and
    // not ASSERT because ASSERT returns without a value and so needs a void function.
    EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

// Frames as the python scripts print them, one line each:
// "id ext rx microseconds data-hex" ("-" for no data).
std::vector<Frame> framesPrinted(const QByteArray &output)
{
    std::vector<Frame> out;
    for (const QByteArray &line : output.split('\n')) {
        const QList<QByteArray> w = line.split(' ');
        // Skips the empty piece after the last newline; a line with other than five words drops
        // out too and shows up as a wrong frame count.
        if (w.size() != 5)
            continue;
        const QByteArray data = w[4] == "-" ? QByteArray() : QByteArray::fromHex(w[4]);
        out.push_back({w[0].toUInt(nullptr, 16), w[1] == "1", w[2] == "1", w[3].toLongLong(),
                       std::vector<uint8_t>(data.begin(), data.end())});
    }
    return out;
}

// The frames python-can reads from a file, one line each:
// "id ext rx microseconds-from-the-first-frame data-hex".
std::vector<Frame> readWithPythonCan(const QString &path)
{
    // Frame has no flag for error and remote frames, so the script passes over them. The times are
    // floating-point seconds of about 1.7e9, exact to roughly a quarter of a microsecond, hence
    // the rounding after the subtraction.
    const QString script = QStringLiteral(
        "import sys, can\n"
        "first = None\n"
        "for m in can.LogReader(sys.argv[1]):\n"
        "    if m.is_error_frame or m.is_remote_frame: continue\n"
        "    first = m.timestamp if first is None else first\n"
        "    print('%x %d %d %d %s' % (m.arbitration_id, m.is_extended_id, m.is_rx,\n"
        "          round((m.timestamp - first) * 1e6), bytes(m.data).hex() or '-'))\n");
    return framesPrinted(run(Python, {QStringLiteral("-c"), script, path}));
}

// Frames with identifiers and lengths at their edges, times apart by up to 2 s.
std::vector<Frame> randomFrames(uint32_t seed, int count)
{
    // The standard fixes the sequence of mt19937, so a seed gives the same frames on each run;
    // adding or dropping a draw changes the ones after it.
    std::mt19937 random(seed);
    std::vector<Frame> out;
    int64_t time = 0;
    for (int i = 0; i < count; ++i) {
        Frame f;
        f.ext = random() % 2;
        const uint32_t top = f.ext ? 0x1FFFFFFF : 0x7FF;
        const uint32_t ids[] = {0, top, uint32_t(random() % (top + 1)), uint32_t(random() % (top + 1))};
        f.id = ids[random() % 4];
        f.rx = random() % 2;
        f.timeUs = time;
        time += random() % 2000000;
        const size_t lengths[] = {0, 8, random() % 9};
        f.data.resize(lengths[random() % 3]);
        for (uint8_t &b : f.data)
            b = uint8_t(random());
        out.push_back(f);
    }
    return out;
}

// Equal frames, times within toleranceUs.
void expectSame(const std::vector<Frame> &got, const std::vector<Frame> &expected, int64_t toleranceUs,
                const std::string &what)
{
    // The sizes must agree before the loop indexes expected. A failed ASSERT leaves only this
    // function, and the calling test goes on.
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        // Works on a copy: once its time is within the tolerance it is set to the expected one, so
        // the whole-frame comparison looks at the rest. With a tolerance of 100, 250060 passes for
        // 250000 and 250101 fails.
        Frame a = got[i];
        ASSERT_LE(std::llabs(a.timeUs - expected[i].timeUs), toleranceUs) << what << " frame " << i << ": " << a;
        a.timeUs = expected[i].timeUs;
        ASSERT_EQ(a, expected[i]) << what << " frame " << i;
    }
}

std::vector<Frame> load(const QString &path, TLogFormat expected)
{
    TMessageList list;
    TLogLoadReport report;
    EXPECT_TRUE(LoadLogFile(path, list, report)) << path.toStdString();
    EXPECT_EQ(report.format, expected) << path.toStdString();
    EXPECT_EQ(report.badLines, 0) << path.toStdString() << " line " << report.firstBadLine;
    return framesOf(list);
}

// GoogleTest makes a new fixture for each test, so each has its own temporary directory, removed
// at the end, and tests can reuse names such as ours.log.
class Interop : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running. log2asc is looked up on behalf of the
    // other can-utils programs.
    void SetUp() override
    {
        ASSERT_TRUE(QFile::exists(Python)) << "scripts/install-deps.sh installs python3-can";
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("log2asc")).isEmpty())
            << "scripts/install-deps.sh installs can-utils";
    }
    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(Interop, PythonCanReadsWhatWeWrite)
{
    TMessageList list;
    fill(list);
    const struct {
        TLogFormat format;
        const char *name;
    } cases[] = {{TLogFormat::VectorAsc, "ours.asc"}, {TLogFormat::PeakTrc21, "ours21.trc"},
                 {TLogFormat::PeakTrc11, "ours11.trc"}, {TLogFormat::Candump, "ours.log"}};
    for (const auto &c : cases) {
        // Count() - 1 is the index of the last frame, so the whole list is written.
        ASSERT_TRUE(SaveLogFile(c.format, path(c.name), list, list.Count() - 1));
        std::vector<Frame> expected = frames();
        // Rounds to the nearest 100 microseconds: 500125 + 50 is 500175, which gives 500100. The
        // other times are whole already.
        if (c.format == TLogFormat::PeakTrc11) {
            for (Frame &f : expected)
                f.timeUs = (f.timeUs + 50) / 100 * 100;  // tenths of a millisecond
        }
        EXPECT_EQ(readWithPythonCan(path(c.name)), expected) << c.name;
    }
}

TEST_F(Interop, WeReadWhatPythonCanWrites)
{
    const QString script = QStringLiteral(
        "import sys, can\n"
        "msgs = [can.Message(timestamp=1700000000.0, arbitration_id=0x123, data=[1, 2, 0xff], is_extended_id=False),\n"
        "        can.Message(timestamp=1700000000.25, arbitration_id=0x18FEF100, data=[], is_extended_id=True, is_rx=False),\n"
        "        can.Message(timestamp=1700000000.500125, arbitration_id=0x7FF, data=[1,2,3,4,5,6,7,8], is_extended_id=False),\n"
        "        can.Message(timestamp=1700000061.0, arbitration_id=0x1FFFFFFF, data=[0xaa], is_extended_id=True)]\n"
        "for name in sys.argv[1:]:\n"
        "    w = can.Logger(name)\n"
        "    for m in msgs: w.on_message_received(m)\n"
        "    w.stop()\n");
    // can.Logger picks the writer by the file's suffix, so the three names decide the formats.
    run(Python, {QStringLiteral("-c"), script, path("py.asc"), path("py.trc"), path("py.log")});
    EXPECT_EQ(load(path("py.asc"), TLogFormat::VectorAsc), frames());
    EXPECT_EQ(load(path("py.trc"), TLogFormat::PeakTrc21), frames());
    EXPECT_EQ(load(path("py.log"), TLogFormat::Candump), frames());
}

TEST_F(Interop, Log2ascAndAsc2logConvertWhatWeReadTheSame)
{
    TMessageList list;
    fill(list);
    ASSERT_TRUE(SaveLogFile(TLogFormat::Candump, path("ours.log"), list, list.Count() - 1));
    // log2asc converts the interfaces named at the end. The frames in the list have no channel, so
    // this relies on the candump file showing them as can0.
    run(QStringLiteral("log2asc"), {QStringLiteral("-I"), path("ours.log"), QStringLiteral("-O"), path("converted.asc"),
                                    QStringLiteral("can0")});
    EXPECT_EQ(load(path("converted.asc"), TLogFormat::VectorAsc), frames());

    ASSERT_TRUE(SaveLogFile(TLogFormat::VectorAsc, path("ours.asc"), list, list.Count() - 1));
    run(QStringLiteral("asc2log"), {QStringLiteral("-I"), path("ours.asc"), QStringLiteral("-O"), path("converted.log")});
    // The reference is our reading of the same ASC file rather than frames(), so only asc2log's
    // step is compared.
    EXPECT_EQ(load(path("converted.log"), TLogFormat::Candump), load(path("ours.asc"), TLogFormat::VectorAsc));
}

TEST_F(Interop, PythonCanReadsOurRandomFramesFrameForFrame)
{
    const std::vector<Frame> source = randomFrames(29, 300);
    TMessageList list;
    fill(list, source);
    // Replaces the start time set by fill with one that has a fraction of a second, .123456, so
    // that absolute times use all six decimals.
    list.SetStartTime(1700000000123456);
    const struct {
        TLogFormat format;
        const char *name;
    } cases[] = {{TLogFormat::VectorAsc, "r.asc"}, {TLogFormat::PeakTrc21, "r21.trc"},
                 {TLogFormat::PeakTrc11, "r11.trc"}, {TLogFormat::Candump, "r.log"}};
    for (const auto &c : cases) {
        ASSERT_TRUE(SaveLogFile(c.format, path(c.name), list, list.Count() - 1));
        // TRC 1.1 keeps tenths of a millisecond, rounded on each side of the first frame.
        expectSame(readWithPythonCan(path(c.name)), source, c.format == TLogFormat::PeakTrc11 ? 100 : 1, c.name);
    }
}

TEST_F(Interop, WeReadRandomFramesThatPythonCanWrites)
{
    // python-can writes the same random frames in three formats and prints them.
    const QString script = QStringLiteral(
        "import sys, can, random\n"
        "random.seed(int(sys.argv[1]))\n"
        "us = 0\n"
        "msgs = []\n"
        "for i in range(300):\n"
        "    ext = random.random() < 0.5\n"
        "    top = 0x1FFFFFFF if ext else 0x7FF\n"
        "    ident = random.choice([0, top, random.randrange(top + 1)])\n"
        "    n = random.choice([0, 8, random.randrange(9)])\n"
        "    data = bytes(random.randrange(256) for _ in range(n))\n"
        "    msgs.append((us, can.Message(timestamp=1700000000 + us / 1e6, arbitration_id=ident,\n"
        "                 is_extended_id=ext, data=data, is_rx=random.random() < 0.5)))\n"
        "    us += random.randrange(2000000)\n"
        "for name in sys.argv[2:]:\n"
        "    w = can.Logger(name)\n"
        "    for _, m in msgs: w.on_message_received(m)\n"
        "    w.stop()\n"
        "for us, m in msgs:\n"
        "    print('%x %d %d %d %s' % (m.arbitration_id, m.is_extended_id, m.is_rx, us, bytes(m.data).hex() or '-'))\n");
    // The script prints the whole microseconds it started from, not times read out of a file, so
    // the expectation is free of rounding. The first argument is the seed and the rest are the
    // files.
    const std::vector<Frame> expected = framesPrinted(
        run(Python, {QStringLiteral("-c"), script, QStringLiteral("7"), path("p.asc"), path("p.trc"), path("p.log")}));
    // framesPrinted drops lines it cannot split, so the count is checked before the list serves as
    // reference.
    ASSERT_EQ(expected.size(), 300u);
    // The script hands over times as floating-point seconds, which may come out one microsecond
    // off.
    expectSame(load(path("p.asc"), TLogFormat::VectorAsc), expected, 1, "asc");
    expectSame(load(path("p.trc"), TLogFormat::PeakTrc21), expected, 1, "trc");
    expectSame(load(path("p.log"), TLogFormat::Candump), expected, 1, "candump");
}

TEST_F(Interop, CanUtilsConversionsOfRandomFramesReadTheSame)
{
    const std::vector<Frame> source = randomFrames(31, 300);
    TMessageList list;
    fill(list, source);
    ASSERT_TRUE(SaveLogFile(TLogFormat::Candump, path("ours.log"), list, list.Count() - 1));
    // log2asc in both forms: classic lines, and (-f) every frame as a CANFD line.
    run(QStringLiteral("log2asc"), {QStringLiteral("-I"), path("ours.log"), QStringLiteral("-O"), path("classic.asc"),
                                    QStringLiteral("can0")});
    run(QStringLiteral("log2asc"), {QStringLiteral("-f"), QStringLiteral("-I"), path("ours.log"), QStringLiteral("-O"),
                                    path("fd.asc"), QStringLiteral("can0")});
    expectSame(load(path("classic.asc"), TLogFormat::VectorAsc), source, 0, "log2asc");
    expectSame(load(path("fd.asc"), TLogFormat::VectorAsc), source, 0, "log2asc -f");

    // log2long writes candump's terminal form, which we read as the log itself;
    // that form has no direction.
    std::vector<Frame> received = source;
    for (Frame &f : received)
        f.rx = true;
    // log2long works from standard input to standard output, so run() with its argument list does
    // not fit.
    QProcess log2long;
    log2long.setStandardInputFile(path("ours.log"));
    log2long.setStandardOutputFile(path("long.log"));
    log2long.start(QStringLiteral("log2long"), {});
    ASSERT_TRUE(log2long.waitForFinished(30000));
    std::vector<Frame> screen = load(path("long.log"), TLogFormat::Candump);
    // Both sides are set to received, which takes the direction out of the comparison.
    for (Frame &f : screen)
        f.rx = true;
    expectSame(screen, received, 0, "log2long");

    ASSERT_TRUE(SaveLogFile(TLogFormat::VectorAsc, path("ours.asc"), list, list.Count() - 1));
    run(QStringLiteral("asc2log"), {QStringLiteral("-I"), path("ours.asc"), QStringLiteral("-O"), path("back.log")});
    expectSame(load(path("back.log"), TLogFormat::Candump), load(path("ours.asc"), TLogFormat::VectorAsc), 0,
               "asc2log");
}
