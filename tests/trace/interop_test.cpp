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

#include <string>
#include <vector>

namespace {

// Debian's interpreter, which has python3-can (another python on the PATH may not).
const QString Python = QStringLiteral("/usr/bin/python3");

// The defaulted comparison covers all members, so a single EXPECT_EQ on two vectors checks ids,
// kinds, directions, times, data, order and count together. Times are in microseconds.
struct Frame {
    uint32_t id;
    bool ext;
    bool rx;
    int64_t timeUs;
    std::vector<uint8_t> data;
    bool operator==(const Frame &) const = default;
};

// gtest finds this operator through the argument's type, so it has to stay in the namespace of
// Frame. The id is hexadecimal and everything after it decimal: the first entry of frames() prints
// as "123 rx 0 [1 2 255 ]".
std::ostream &operator<<(std::ostream &out, const Frame &f)
{
    out << std::hex << f.id << (f.ext ? "x" : "") << (f.rx ? " rx " : " tx ") << std::dec << f.timeUs << " [";
    for (uint8_t b : f.data)
        out << int(b) << ' ';
    return out << ']';
}

// The reference for both directions. Times count from the first frame, which therefore has to be
// at 0: the script in readWithPythonCan subtracts the first timestamp. 500125 shows up a lost
// microsecond digit, and 61000000 lies beyond a full minute.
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

std::vector<Frame> framesOf(const TMessageList &list)
{
    std::vector<Frame> out;
    for (int32_t i = 0; i < list.Count(); ++i) {
        const TMsgListEntry &e = *list.Get(i);
        // The first dlc bytes are the data; what lies behind them in the record does not enter the
        // comparison. The record holds 8 bytes, so dlc has to be 8 or less here.
        out.push_back({e.msg.id, e.msg.ext, e.direction == dirReceived, e.msg.timestamp,
                       std::vector<uint8_t>(e.msg.data, e.msg.data + e.msg.dlc)});
    }
    return out;
}

void fill(TMessageList &list)
{
    for (const Frame &f : frames()) {
        TCanMsg msg;
        msg.id = f.id;
        msg.ext = f.ext;
        msg.timestamp = f.timeUs;
        msg.dlc = uint8_t(f.data.size());
        std::copy(f.data.begin(), f.data.end(), msg.data);
        list.Add(msg, f.rx ? dirReceived : dirTransmitted);
    }
    // 1700000000 s in microseconds, the moment of the first message in the script of
    // WeReadWhatPythonCanWrites. The frame times stay relative to it.
    list.SetStartTime(1700000000000000);
}

// Runs a program; its standard output, or a failed test when it does not end well.
QByteArray run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // EXPECT, not ASSERT: ASSERT leaves with a plain return, which a function with a result cannot
    // do. After a failure the caller goes on with whatever output there was.
    EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

// The frames python-can reads from a file, one line each:
// "id ext rx microseconds-from-the-first-frame data-hex".
std::vector<Frame> readWithPythonCan(const QString &path)
{
    // Seconds since 1970 in a double are exact to about a quarter of a microsecond, so the
    // difference is rounded to get the whole microsecond back. A frame without data prints "-",
    // which keeps the line at five words.
    const QString script = QStringLiteral(
        "import sys, can\n"
        "first = None\n"
        "for m in can.LogReader(sys.argv[1]):\n"
        "    if m.is_error_frame or m.is_remote_frame: continue\n"
        "    first = m.timestamp if first is None else first\n"
        "    print('%x %d %d %d %s' % (m.arbitration_id, m.is_extended_id, m.is_rx,\n"
        "          round((m.timestamp - first) * 1e6), bytes(m.data).hex() or '-'))\n");
    std::vector<Frame> out;
    for (const QByteArray &line : run(Python, {QStringLiteral("-c"), script, path}).split('\n')) {
        const QList<QByteArray> w = line.split(' ');
        // The output ends with a line break, so split() leaves an empty last piece, which is one
        // word and is dropped here.
        if (w.size() != 5)
            continue;
        const QByteArray data = w[4] == "-" ? QByteArray() : QByteArray::fromHex(w[4]);
        out.push_back({w[0].toUInt(nullptr, 16), w[1] == "1", w[2] == "1", w[3].toLongLong(),
                       std::vector<uint8_t>(data.begin(), data.end())});
    }
    return out;
}

std::vector<Frame> load(const QString &path, TLogFormat expected)
{
    TMessageList list;
    TLogLoadReport report;
    // These checks let the test run on, so a failure here is followed by the comparison of
    // whatever frames were loaded.
    EXPECT_TRUE(LoadLogFile(path, list, report)) << path.toStdString();
    EXPECT_EQ(report.format, expected) << path.toStdString();
    EXPECT_EQ(report.badLines, 0) << path.toStdString() << " line " << report.firstBadLine;
    return framesOf(list);
}

class Interop : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so a missing tool is reported
        // once with its package. log2asc stands for can-utils as a whole.
        ASSERT_TRUE(QFile::exists(Python)) << "scripts/install-deps.sh installs python3-can";
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("log2asc")).isEmpty())
            << "scripts/install-deps.sh installs can-utils";
    }
    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    // gtest makes a new fixture object for each test, so "ours.asc" in one test never meets the
    // file of the same name in another. The folder goes when the object is destroyed.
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
        // The last argument is the index of the last message to write, not a count.
        ASSERT_TRUE(SaveLogFile(c.format, path(c.name), list, list.Count() - 1));
        std::vector<Frame> expected = frames();
        if (c.format == TLogFormat::PeakTrc11) {
            // Rounds to the nearest 100 microseconds: 500125 becomes 500175 / 100 * 100 = 500100,
            // while the other times are already multiples of 100.
            for (Frame &f : expected)
                f.timeUs = (f.timeUs + 50) / 100 * 100;  // tenths of a millisecond
        }
        EXPECT_EQ(readWithPythonCan(path(c.name)), expected) << c.name;
    }
}

TEST_F(Interop, WeReadWhatPythonCanWrites)
{
    // These are the entries of frames() shifted by 1700000000 s and must be changed together with
    // them. is_rx is true by default in python-can, so only the transmitted frame names it.
    // can.Logger picks the writer from the file extension, and stop() closes the file.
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
    // can0 names the interface whose frames log2asc converts, so it has to be the one our candump
    // writer puts on its lines.
    run(QStringLiteral("log2asc"), {QStringLiteral("-I"), path("ours.log"), QStringLiteral("-O"), path("converted.asc"),
                                    QStringLiteral("can0")});
    EXPECT_EQ(load(path("converted.asc"), TLogFormat::VectorAsc), frames());

    ASSERT_TRUE(SaveLogFile(TLogFormat::VectorAsc, path("ours.asc"), list, list.Count() - 1));
    run(QStringLiteral("asc2log"), {QStringLiteral("-I"), path("ours.asc"), QStringLiteral("-O"), path("converted.log")});
    // The reference is our own reading of the file that asc2log was given, so the ASC reader and
    // the candump reader have to agree with each other.
    EXPECT_EQ(load(path("converted.log"), TLogFormat::Candump), load(path("ours.asc"), TLogFormat::VectorAsc));
}
