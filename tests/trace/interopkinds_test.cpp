// SPDX-License-Identifier: GPL-3.0-or-later
// Remote, error and CAN FD frames and their channels travel to and from
// python-can: it reads our candump, ASC and BLF logs frame for frame, and we
// read what it writes from them; and we read them as can-utils' log2long prints them.

#include "trace/logformats.h"
#include "trace/logtext.h"
#include "trace/logwriter.h"
#include "trace/messagelist.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Makes repeatable random frames, saves them in the log formats, and compares frame by frame what
// python-can, log2long and our own loader read from the files. Frame is the form in which
// everything meets: fill turns frames into a list, framesOf turns a loaded list back, and
// readWithPythonCan parses what a script prints. expectSame compares exactly, so where a format or
// a tool keeps less than the list does, the test first cuts the expected frames down to it. The
// tests outside the InteropKinds fixture run without the Python interpreter.
const QString Python = QStringLiteral("/usr/bin/python3");

// The order of the members matters: randomFramesWithErrors and asBlfHoldsThem fill a Frame by
// position, and two bools swapped here would still compile. The defaulted comparison includes time
// and channel.
struct Frame {
    uint32_t id = 0;
    bool ext = false, rx = true, remote = false, error = false, fd = false, brs = false, esi = false;
    int dlc = 0; // a remote frame's requested length; else the data's length
    int64_t timeUs = 0;
    std::string channel;
    std::vector<uint8_t> data;
    bool operator==(const Frame &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Frame &f)
{
    out << std::hex << f.id << (f.ext ? "x" : "") << (f.rx ? " rx" : " tx") << (f.remote ? " remote" : "")
        << (f.error ? " error" : "") << (f.fd ? " fd" : "") << (f.brs ? " brs" : "") << (f.esi ? " esi" : "")
        << std::dec << " dlc " << f.dlc << " " << f.timeUs << " " << f.channel << " [";
    for (uint8_t b : f.data)
        out << int(b) << ' ';
    return out << ']';
}

// Draws remote, CAN FD and classic data frames, about a third each; error frames are added by
// other code. The same seed gives the same frames on each run, as the standard fixes mt19937's
// sequence.
std::vector<Frame> randomFrames(uint32_t seed, int count)
{
    std::mt19937 random(seed);
    // Only lengths that a CAN FD code stands for: one of 9 would be stored as 12 and come back
    // longer. The 11 drawn with below is the size of this table.
    const uint8_t fdLengths[] = {0, 1, 5, 8, 12, 16, 20, 24, 32, 48, 64};
    const char *channels[] = {"can0", "can1", "vcan2"};
    std::vector<Frame> out;
    int64_t time = 0;
    for (int i = 0; i < count; ++i) {
        Frame f;
        f.ext = random() % 2;
        const uint32_t top = f.ext ? 0x1FFFFFFF : 0x7FF;
        f.id = random() % 3 == 0 ? top : uint32_t(random() % (top + 1));
        f.rx = random() % 2;
        f.timeUs = time;
        time += random() % 200000;
        f.channel = channels[random() % 3];
        switch (random() % 3) {
        case 0:
            f.remote = true;
            f.dlc = int(random() % 9);
            break;
        case 1:
            f.fd = true;
            f.brs = random() % 2;
            f.esi = random() % 2;
            f.data.resize(fdLengths[random() % 11]);
            break;
        default:
            f.data.resize(random() % 9);
            break;
        }
        for (uint8_t &b : f.data)
            b = uint8_t(random());
        // Here dlc is a number of bytes even for CAN FD: 64, not code 15. fill and framesOf
        // convert between the two.
        if (!f.remote)
            f.dlc = int(f.data.size());
        out.push_back(f);
    }
    return out;
}

void fill(TMessageList &list, const std::vector<Frame> &frames)
{
    for (const Frame &f : frames) {
        TCanFdMsg msg;
        msg.msg.id = f.id;
        msg.msg.ext = f.ext;
        msg.msg.remote = f.remote;
        msg.msg.error = f.error;
        msg.msg.brs = f.brs;
        msg.msg.esi = f.esi;
        msg.msg.timestamp = f.timeUs;
        std::copy(f.data.begin(), f.data.end(), msg.data);
        const uint8_t channel = list.Channel(f.channel);
        const int32_t direction = f.rx ? dirReceived : dirTransmitted;
        if (f.fd) {
            // 48 bytes become code 14. The fd flag is not set in this function; framesOf expects
            // it on the entry, so it has to come from TCanFdMsg or this Add.
            msg.msg.dlc = CanFdDlcOf(unsigned(f.data.size()));
            list.Add(msg, direction, channel);
        } else {
            msg.msg.dlc = uint8_t(f.dlc);
            // The classic Add gets msg.msg only, so the data must be in its own eight bytes as
            // well; longer data without fd would run past them.
            std::copy(f.data.begin(), f.data.end(), msg.msg.data);
            list.Add(msg.msg, direction, channel);
        }
    }
    list.SetStartTime(1700000000000000);
}

std::vector<Frame> framesOf(const TMessageList &list)
{
    std::vector<Frame> out;
    for (int32_t i = 0; i < list.Count(); ++i) {
        const TMsgListEntry &e = *list.Get(i);
        Frame f;
        f.id = e.msg.id;
        f.ext = e.msg.ext;
        f.rx = e.direction == dirReceived;
        f.remote = e.msg.remote;
        f.error = e.msg.error;
        f.fd = e.msg.fd;
        f.brs = e.msg.brs;
        f.esi = e.msg.esi;
        f.timeUs = e.msg.timestamp;
        // Compared by name, because the number depends on the order in which a list met the
        // channels.
        f.channel = list.ChannelName(e.channel);
        f.data.assign(EntryData(e), EntryData(e) + EntryLength(e));
        // EntryLength is 0 for a remote frame, so the length it asks for is taken from the record;
        // for the others the code becomes bytes, 14 giving 48.
        f.dlc = f.remote ? e.msg.dlc : EntryLength(e);
        out.push_back(f);
    }
    return out;
}

// As randomFrames, with every fifth frame an error frame (received, classes 0x04, eight bytes of
// details) and times up to a minute apart now and then.
std::vector<Frame> randomFramesWithErrors(uint32_t seed, int count)
{
    std::vector<Frame> frames = randomFrames(seed, count);
    // A second generator, so the draws below leave the frames of randomFrames as they are.
    std::mt19937 random(seed);
    int64_t shift = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        Frame &f = frames[i];
        // About one frame in a hundred adds up to a minute. The shift accumulates and applies to
        // all later frames, which keeps the times in order.
        if (random() % 100 == 0)
            shift += int64_t(random() % 60000000);
        f.timeUs += shift;
        // Frames 4, 9, 14 and so on are replaced, keeping only time and channel. The new Frame is
        // complete before it is assigned, so it still reads the old f.timeUs and f.channel.
        if (i % 5 == 4)
            f = Frame{0x04, false, true, false, true, false, false, false, 8, f.timeUs, f.channel, {0, 1, 2, 3, 4, 5, 6, 7}};
    }
    return frames;
}

// The frames as a BLF file holds them: channels numbered from 1, error frames without classes or details.
std::vector<Frame> asBlfHoldsThem(std::vector<Frame> frames)
{
    for (Frame &f : frames) {
        // The number is set first because the error branch copies f.channel into its new Frame.
        f.channel = std::to_string(logtext::ChannelNumber(f.channel));
        if (f.error)
            f = Frame{0, false, true, false, true, false, false, false, 0, f.timeUs, f.channel, {}};
    }
    return frames;
}

// Runs the interpreter and gives its output. A failure is recorded with the script's error text,
// but the output is still returned, so a caller then sees missing frames.
QByteArray run(const QStringList &arguments)
{
    QProcess process;
    process.start(Python, arguments);
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

// python-can reads the frames of from and writes them to to with its writer class writer.
void rewriteWithPythonCan(const char *writer, const QString &from, const QString &to)
{
    // The class name replaces %1, while the paths are passed as arguments and need no quoting in
    // the script. stop() finishes the file, which must happen before it is loaded.
    run({QStringLiteral("-c"),
         QStringLiteral("import sys, can\n"
                        "w = can.%1(sys.argv[2])\n"
                        "for m in can.LogReader(sys.argv[1]): w.on_message_received(m)\n"
                        "w.stop()\n")
             .arg(QLatin1String(writer)),
         from, to});
}

// The frames python-can reads, one line each:
// "id ext rx remote error fd brs esi dlc microseconds-from-the-first channel data-hex".
std::vector<Frame> readWithPythonCan(const QString &path)
{
    // Prints twelve words for each frame, error and remote frames included; a dash stands for no
    // data so that the count stays twelve. Times are floating-point seconds and are rounded after
    // subtracting the first.
    const QString script = QStringLiteral(
        "import sys, can\n"
        "first = None\n"
        "for m in can.LogReader(sys.argv[1]):\n"
        "    first = m.timestamp if first is None else first\n"
        "    print('%x %d %d %d %d %d %d %d %d %d %s %s' % (m.arbitration_id, m.is_extended_id, m.is_rx,\n"
        "          m.is_remote_frame, m.is_error_frame, m.is_fd, m.bitrate_switch, m.error_state_indicator,\n"
        "          m.dlc, round((m.timestamp - first) * 1e6), m.channel, bytes(m.data).hex() or '-'))\n");
    std::vector<Frame> out;
    for (const QByteArray &line : run({QStringLiteral("-c"), script, path}).split('\n')) {
        const QList<QByteArray> w = line.split(' ');
        if (w.size() != 12)
            continue;
        Frame f;
        f.id = w[0].toUInt(nullptr, 16);
        f.ext = w[1] == "1";
        f.rx = w[2] == "1";
        f.remote = w[3] == "1";
        f.error = w[4] == "1";
        f.fd = w[5] == "1";
        f.brs = w[6] == "1";
        f.esi = w[7] == "1";
        f.dlc = w[8].toInt();
        f.timeUs = w[9].toLongLong();
        // Kept as python-can reports it: an interface name from candump, a number counted from 0
        // from ASC and BLF.
        f.channel = w[10].toStdString();
        const QByteArray data = w[11] == "-" ? QByteArray() : QByteArray::fromHex(w[11]);
        f.data.assign(data.begin(), data.end());
        out.push_back(f);
    }
    return out;
}

void expectSame(const std::vector<Frame> &got, const std::vector<Frame> &expected, const std::string &what)
{
    // Checked first because the loop indexes expected by the size of got. There is no tolerance,
    // so times must agree to the microsecond.
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], expected[i]) << what << " frame " << i << ": " << got[i];
}

// Each test gets a fixture and a temporary directory of its own. Without the interpreter SetUp
// fails and the test body is not run.
class InteropKinds : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QFile::exists(Python)) << "scripts/install-deps.sh installs python3-can"; }
    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(InteropKinds, PythonCanReadsOurCandumpFramesOfEveryKind)
{
    const std::vector<Frame> frames = randomFrames(7, 400);
    TMessageList list;
    fill(list, frames);
    ASSERT_TRUE(SaveLogFile(TLogFormat::Candump, path("kinds.log"), list, list.Count() - 1));
    std::vector<Frame> expected = frames;
    for (Frame &f : expected)
        f.data.resize(f.remote ? 0 : f.data.size()); // python-can reads a remote frame's length as its dlc
    expectSame(readWithPythonCan(path("kinds.log")), expected, "python-can");

    TMessageList loaded;
    TLogLoadReport report;
    ASSERT_TRUE(LoadLogFile(path("kinds.log"), loaded, report));
    EXPECT_EQ(report.badLines, 0);
    expectSame(framesOf(loaded), frames, "read back");
}

TEST_F(InteropKinds, WeReadTheFramesPythonCanWritesFromOurs)
{
    const std::vector<Frame> frames = randomFrames(11, 400);
    TMessageList list;
    fill(list, frames);
    ASSERT_TRUE(SaveLogFile(TLogFormat::Candump, path("ours.log"), list, list.Count() - 1));
    // python-can both reads our file and writes the new one, so a loss in either step shows in the
    // comparison below.
    rewriteWithPythonCan("CanutilsLogWriter", path("ours.log"), path("theirs.log"));
    TMessageList loaded;
    TLogLoadReport report;
    ASSERT_TRUE(LoadLogFile(path("theirs.log"), loaded, report));
    EXPECT_EQ(report.badLines, 0);
    std::vector<Frame> expected = frames;
    for (Frame &f : expected)
        f.dlc = f.remote ? 0 : f.dlc; // python-can writes a remote frame without its length
    expectSame(framesOf(loaded), expected, "python-can's file");
}

TEST_F(InteropKinds, AscFramesOfEveryKindBothWays)
{
    // ASC numbers its channels: can0 is channel 1, and python-can reads it as channel 0.
    std::vector<Frame> frames = randomFrames(23, 300);
    for (Frame &f : frames) {
        // can0 and vcan2 both become 1. The names are plain numbers because that is how they come
        // back from an ASC file.
        f.channel = f.channel == "can1" ? "2" : "1";
        if (f.fd && f.data.empty()) // python-can reads a CAN FD line without data as a remote frame
            f.data.push_back(0x5A), f.dlc = 1;
    }
    TMessageList list;
    fill(list, frames);
    ASSERT_TRUE(SaveLogFile(TLogFormat::VectorAsc, path("kinds.asc"), list, list.Count() - 1));
    std::vector<Frame> expected = frames;
    for (Frame &f : expected) {
        f.channel = std::to_string(std::stoi(f.channel) - 1);
        f.data.resize(f.remote ? 0 : f.data.size());
    }
    expectSame(readWithPythonCan(path("kinds.asc")), expected, "python-can");

    TMessageList loaded;
    TLogLoadReport report;
    ASSERT_TRUE(LoadLogFile(path("kinds.asc"), loaded, report));
    EXPECT_EQ(report.badLines, 0);
    expectSame(framesOf(loaded), frames, "read back");

    rewriteWithPythonCan("ASCWriter", path("kinds.asc"), path("theirs.asc"));
    TMessageList theirs;
    ASSERT_TRUE(LoadLogFile(path("theirs.asc"), theirs, report));
    EXPECT_EQ(report.badLines, 0);
    // python-can's ASC writer adds the 1 that its reader took off, so the original channels are
    // expected again.
    expectSame(framesOf(theirs), frames, "python-can's file");
}

TEST_F(InteropKinds, TrcFramesOfEveryKindReadBackAndPythonCanReadsTheDataFrames)
{
    std::vector<Frame> frames = randomFrames(31, 300);
    for (Frame &f : frames)
        f.channel = "1"; // TRC numbers its buses from 1
    TMessageList list;
    fill(list, frames);
    ASSERT_TRUE(SaveLogFile(TLogFormat::PeakTrc21, path("kinds.trc"), list, list.Count() - 1));
    TMessageList loaded;
    TLogLoadReport report;
    ASSERT_TRUE(LoadLogFile(path("kinds.trc"), loaded, report));
    EXPECT_EQ(report.badLines, 0);
    expectSame(framesOf(loaded), frames, "read back");

    // python-can's TRC reader takes data records (DT) only and skips the others.
    std::vector<Frame> classic;
    // randomFrames makes no error frames, so leaving out remote and CAN FD frames leaves just the
    // data records.
    for (const Frame &f : frames)
        if (!f.remote && !f.fd)
            classic.push_back(f);
    std::vector<Frame> theirs = readWithPythonCan(path("kinds.trc"));
    ASSERT_FALSE(classic.empty());
    // readWithPythonCan counts from the first frame it sees, here the first classic data frame. If
    // remote frames came before it and it stands at 150000, it is expected at 0.
    const int64_t first = classic.front().timeUs;
    for (Frame &f : classic)
        f.timeUs -= first;
    expectSame(theirs, classic, "python-can");
}

// can-utils' log2long prints our candump log in candump's screen format: we
// read every kind back from it (it shows no direction and no BRS/ESI flags).
TEST_F(InteropKinds, WeReadCandumpsScreenLinesOfEveryKindAsLog2longPrintsThem)
{
    const QString log2long = QStringLiteral("/usr/bin/log2long");
    ASSERT_TRUE(QFile::exists(log2long)) << "scripts/install-deps.sh installs can-utils";
    std::vector<Frame> frames = randomFrames(41, 400);
    std::mt19937 random(43);
    // Puts error frames at positions 0, 10, up to 390. Each insertion leaves the earlier ones in
    // place, and the new frame takes the time of the one it goes before, so the times stay in
    // order.
    for (int i = 0; i < 40; ++i) { // error frames with their classes and details
        Frame f;
        f.error = true;
        f.id = uint32_t(random() % 0x200) & 0x1FF;
        f.data.resize(8);
        for (uint8_t &b : f.data)
            b = uint8_t(random());
        // Must equal the data's size, since framesOf derives dlc from the loaded length.
        f.dlc = 8;
        f.channel = "can0";
        f.timeUs = frames[size_t(i * 10)].timeUs;
        frames.insert(frames.begin() + i * 10, f);
    }
    TMessageList list;
    fill(list, frames);
    ASSERT_TRUE(SaveLogFile(TLogFormat::Candump, path("ours.log"), list, list.Count() - 1));
    QProcess process;
    process.setStandardInputFile(path("ours.log"));
    process.setStandardOutputFile(path("screen.log"));
    process.start(log2long, {});
    ASSERT_TRUE(process.waitForFinished(30000));
    ASSERT_EQ(process.exitCode(), 0);

    TMessageList loaded;
    TLogLoadReport report;
    ASSERT_TRUE(LoadLogFile(path("screen.log"), loaded, report));
    EXPECT_EQ(report.format, TLogFormat::Candump);
    EXPECT_EQ(report.badLines, 0) << report.firstBadLine;
    EXPECT_TRUE(report.unheld.empty());
    std::vector<Frame> expected = frames;
    for (Frame &f : expected)
        f.rx = true, f.brs = f.esi = false;
    expectSame(framesOf(loaded), expected, "log2long's lines");
}

// TRC 1.1 keeps remote frames as RTR records; CAN FD and error frames it cannot hold.
TEST_F(InteropKinds, Trc11KeepsRemoteFrames)
{
    std::vector<Frame> frames = randomFrames(47, 200);
    std::vector<Frame> held;
    for (Frame &f : frames) {
        f.channel.clear(); // TRC 1.1 names no bus
        // Cut to whole tenths before saving, 12345 to 12300, so the format has nothing to round
        // and the comparison can be exact.
        f.timeUs = f.timeUs / 100 * 100; // tenths of a millisecond
        if (!f.fd)
            held.push_back(f);
    }
    TMessageList list;
    fill(list, frames);
    TLogSaveReport saved;
    ASSERT_TRUE(SaveLogFile(TLogFormat::PeakTrc11, path("kinds.trc"), list, list.Count() - 1, {}, &saved));
    EXPECT_EQ(saved.leftOut, int64_t(frames.size() - held.size()));
    TMessageList loaded;
    TLogLoadReport report;
    ASSERT_TRUE(LoadLogFile(path("kinds.trc"), loaded, report));
    EXPECT_EQ(report.badLines, 0);
    // The loaded times count from the first record in the file. When CAN FD frames stood at the
    // front of the list, that is a later frame than the list's first.
    const int64_t first = held.front().timeUs;
    for (Frame &f : held)
        f.timeUs -= first;
    expectSame(framesOf(loaded), held, "read back");
}

TEST(CandumpKinds, ErrorFramesAndBadLines)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("errors.log"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // 20000000 hexadecimal is the error flag that candump puts in the id; the rest are the
    // classes, so 20000080 gives id 80. A line without R or T counts as received.
    out.write("(1.500000) can0 20000080#0000000000000000\n" // as python-can writes an error frame
              "(1.600000) can1 20000044#0001020304050607 T\n"
              "(1.700000) can0 123##5112233\n"              // a newer candump's FDF flag (4) beside BRS
              "(1.800000) can0 123##G11\n"                  // flags not hexadecimal
              "(1.900000) can0 30000000#00\n");              // bits beyond the error classes
    out.close();
    TMessageList list;
    TLogLoadReport report;
    ASSERT_TRUE(LoadLogFile(file, list, report));
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(report.badLines, 2);
    EXPECT_EQ(report.firstBadLine, 4);
    const TMsgListEntry &bus = *list.Get(0);
    EXPECT_TRUE(bus.msg.error);
    EXPECT_EQ(+bus.msg.id, 0x80u);
    EXPECT_EQ(list.ChannelName(list.Get(1)->channel), "can1");
    EXPECT_EQ(+list.Get(1)->msg.id, 0x44u);
    EXPECT_EQ(list.Get(1)->direction, dirTransmitted);
    EXPECT_EQ(EntryData(*list.Get(1))[7], 7);
    EXPECT_TRUE(list.Get(2)->msg.fd && list.Get(2)->msg.brs);
    EXPECT_EQ(EntryLength(*list.Get(2)), 3);

    // Written back as they came.
    const QString again = dir.filePath(QStringLiteral("again.log"));
    ASSERT_TRUE(SaveLogFile(TLogFormat::Candump, again, list, list.Count() - 1));
    QFile in(again);
    // Opened without the Text flag, which would turn the CR LF pairs into LF and hide the line
    // ends being checked.
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // Times count from the first frame, 1.6 becoming 0.1, each line gets its direction letter, and
    // of the flags 5 only BRS, 1, is written.
    EXPECT_EQ(in.readAll().toStdString(), "(0000000000.000000) can0 20000080#0000000000000000 R\r\n"
                                          "(0000000000.100000) can1 20000044#0001020304050607 T\r\n"
                                          "(0000000000.200000) can0 123##1112233 R\r\n");
}

TEST_F(InteropKinds, PythonCanReadsOurBlfFramesOfEveryKind)
{
    // Several containers, so that objects continue from one into the next.
    const std::vector<Frame> frames = randomFramesWithErrors(41, 6000);
    TMessageList list;
    fill(list, frames);
    ASSERT_TRUE(SaveLogFile(TLogFormat::Blf, path("kinds.blf"), list, list.Count() - 1));
    // python-can numbers the channels from 0 and reads a remote frame's length as its dlc.
    std::vector<Frame> expected = asBlfHoldsThem(frames);
    for (Frame &f : expected)
        f.channel = std::to_string(std::stoi(f.channel) - 1);
    expectSame(readWithPythonCan(path("kinds.blf")), expected, "python-can");

    TMessageList loaded;
    TLogLoadReport report;
    ASSERT_TRUE(LoadLogFile(path("kinds.blf"), loaded, report));
    EXPECT_EQ(report.badLines, 0);
    EXPECT_TRUE(report.texts().isEmpty()) << report.texts().join('\n').toStdString();
    EXPECT_EQ(loaded.StartTime(), list.StartTime()) << "the start time to the microsecond";
    expectSame(framesOf(loaded), asBlfHoldsThem(frames), "read back");
}

TEST_F(InteropKinds, WeReadTheBlfFramesPythonCanWritesFromOurs)
{
    const std::vector<Frame> frames = randomFramesWithErrors(43, 6000);
    TMessageList list;
    fill(list, frames);
    ASSERT_TRUE(SaveLogFile(TLogFormat::Blf, path("ours.blf"), list, list.Count() - 1));
    rewriteWithPythonCan("BLFWriter", path("ours.blf"), path("theirs.blf"));
    TMessageList loaded;
    TLogLoadReport report;
    ASSERT_TRUE(LoadLogFile(path("theirs.blf"), loaded, report));
    EXPECT_EQ(report.badLines, 0);
    EXPECT_TRUE(report.texts().isEmpty()) << report.texts().join('\n').toStdString();
    // python-can's header holds the first frame's time to the millisecond.
    EXPECT_NEAR(double(loaded.StartTime()), double(list.StartTime()), 1000.0);
    expectSame(framesOf(loaded), asBlfHoldsThem(frames), "python-can's file");
}

TEST(BlfKinds, ThroughEveryFormatAndBackToBlf)
{
    QTemporaryDir dir;
    const QString blf = dir.filePath(QStringLiteral("source.blf"));
    TMessageList source;
    fill(source, randomFramesWithErrors(47, 300));
    // The first trip through BLF takes off what BLF cannot hold, such as error classes. frames is
    // then what BLF keeps, and later differences come from the format in the middle.
    ASSERT_TRUE(SaveLogFile(TLogFormat::Blf, blf, source, source.Count() - 1));
    TMessageList original;
    TLogLoadReport report;
    ASSERT_TRUE(LoadLogFile(blf, original, report));
    const std::vector<Frame> frames = framesOf(original);

    // Goes over whatever LogFormats() lists, so a new format is tested as soon as it is listed.
    // back.blf is written anew for each.
    for (const TLogFormatInfo &info : LogFormats()) {
        SCOPED_TRACE(info.name.toStdString());
        const QString middle = dir.filePath(QStringLiteral("middle.") + info.suffix);
        const QString back = dir.filePath(QStringLiteral("back.blf"));
        TLogSaveReport saved;
        ASSERT_TRUE(SaveLogFile(info.format, middle, original, original.Count() - 1, {}, &saved));
        TMessageList through, again;
        ASSERT_TRUE(LoadLogFile(middle, through, report));
        ASSERT_TRUE(SaveLogFile(TLogFormat::Blf, back, through, through.Count() - 1));
        ASSERT_TRUE(LoadLogFile(back, again, report));
        // Compared with the middle file's reading, not the original, since the middle format may
        // keep the start time more coarsely.
        EXPECT_EQ(again.StartTime(), through.StartTime());

        // What the format holds comes back; its channels where it has them, its times as it keeps them.
        const bool channels = info.format == TLogFormat::Candump || info.format == TLogFormat::VectorAsc ||
                              info.format == TLogFormat::Blf;
        const int64_t resolution = info.format == TLogFormat::Trelvano    ? 1000
                                   : info.format == TLogFormat::PeakTrc11 ? 100
                                                                          : 1;
        std::vector<Frame> expected;
        for (int32_t i = 0; i < original.Count(); ++i) {
            if (LogFormatCarries(info.format, original.Get(i)->msg))
                expected.push_back(frames[size_t(i)]);
        }
        EXPECT_EQ(saved.leftOut, int64_t(frames.size() - expected.size()));
        std::vector<Frame> got = framesOf(again);
        ASSERT_EQ(got.size(), expected.size());
        ASSERT_FALSE(got.empty());
        // Each side counts from its own first frame. The two roundings, of the first frame and of
        // frame i, can add up to one whole step: half a millisecond each way makes 1000.
        const int64_t gotFirst = got[0].timeUs, expectedFirst = expected[0].timeUs;
        for (size_t i = 0; i < got.size(); ++i) {
            ASSERT_LE(std::llabs((got[i].timeUs - gotFirst) - (expected[i].timeUs - expectedFirst)), resolution) << i;
            got[i].timeUs = expected[i].timeUs;
            // Without channels in the middle format the expected one is copied, which takes it out
            // of the comparison.
            if (!channels)
                got[i].channel = expected[i].channel;
            ASSERT_EQ(got[i], expected[i]) << i;
        }
    }
}
