// SPDX-License-Identifier: GPL-3.0-or-later
// trelvano-log as a user runs it: conversions between every pair of formats
// (and, where they are installed, read back by can-utils and python-can),
// log summaries, decoding against a small signal database in several log
// formats, wrong command lines and bad input.

#include "trace/logreader.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// Runs the trelvano-log program in a temporary directory and checks its exit code, output,
// messages and written files. Most tests follow one path: writeText() lays down an input, run()
// starts the program there, and readFrames() or fileContents() reads the result back. Exit code 0
// means done, 1 a problem with the data or files, 2 a wrong command line. Conversions are checked
// through the project's own TLogFileReader, so the comparison with can-utils and python-can guards
// against errors that the writer and the reader share.
const QString LogBinary = QStringLiteral(TRELVANO_LOG_PATH);
const QString FixtureDir = QStringLiteral(TRELVANO_LOG_FIXTURES);

struct Result {
    // Stays distinct from the codes 0, 1 and 2 the tests expect; a crash is reported this way.
    int exitCode = -1;
    QByteArray out;
    QStringList err;  // standard error, one entry per line
};

Result runProgram(const QString &program, const QStringList &args, const QString &workingDir,
                  const QByteArray &input = {})
{
    QProcess process;
    // The fixtures' ASC and TRC dates are local times written in UTC.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingDir);
    process.start(program, args);
    process.write(input);
    // The channel closes once the bytes just written have gone out, so a program reading "-" gets
    // all of the input and then its end.
    process.closeWriteChannel();
    if (!process.waitForFinished(30000))
        process.kill();
    Result result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // Standard output stays raw bytes, so it can be compared with files byte for byte.
    result.out = process.readAllStandardOutput();
    // Dropping empty parts keeps the final line end from counting as a message; the tests rely on
    // err.size() being the number of lines.
    result.err = QString::fromUtf8(process.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    return result;
}

// A frame as the tests compare it.
struct Frame {
    uint32_t id = 0;
    bool ext = false;
    // 1 is received, 0 is sent, as in describe().
    int32_t direction = 1;
    int64_t timeUs = 0;  // since the first frame
    std::vector<uint8_t> data;
    // Compares each member, the payload included; a member added to Frame joins the comparison by
    // itself.
    bool operator==(const Frame &) const = default;
};

// Puts a frame into one line for failure messages, for example "1000 s291 Rx 17 34" for a standard
// frame 0x123 one millisecond after the first.
std::string describe(const Frame &f)
{
    std::string s = std::to_string(f.timeUs) + (f.ext ? " x" : " s") + std::to_string(f.id) + (f.direction ? " Rx" : " Tx");
    for (uint8_t b : f.data)
        s += " " + std::to_string(b);
    return s;
}

// Random frames with ids and lengths at their edges, both directions, in time order.
std::vector<Frame> randomFrames(size_t count, uint32_t seed)
{
    // The sequence of std::mt19937 is fixed by the C++ standard, so a seed gives the same frames
    // in every run and a failure can be repeated.
    std::mt19937 random(seed);
    std::vector<Frame> frames;
    int64_t time = 0;
    for (size_t i = 0; i < count; ++i) {
        Frame f;
        f.ext = random() % 2;
        const uint32_t limit = f.ext ? 0x1FFFFFFF : 0x7FF;
        // A quarter of the frames get id 0 and a quarter the highest id of their kind; the rest
        // are spread over the whole range, for standard frames random() % 2048.
        switch (random() % 4) {
        case 0: f.id = 0; break;
        case 1: f.id = limit; break;
        default: f.id = random() % (limit + 1);
        }
        f.direction = int32_t(random() % 2);
        // The first frame is empty and the second full, so both lengths occur whatever the seed;
        // later ones have 0 to 8 bytes.
        const size_t length = i < 2 ? (i == 0 ? 0 : 8) : random() % 9;
        for (size_t b = 0; b < length; ++b)
            f.data.push_back(uint8_t(random()));
        // The time is stored before it advances, so the first frame stands at 0. A step may be 0,
        // which gives neighbouring frames the same time, and their order then has to survive the
        // conversion.
        f.timeUs = time;
        time += 1000 * int64_t(random() % 5000);  // whole milliseconds: every format keeps them
        frames.push_back(f);
    }
    return frames;
}

// The frames as candump writes them, starting at startUs since 1970.
std::string candumpText(const std::vector<Frame> &frames, int64_t startUs)
{
    std::string text;
    // The longest line, an extended id with 8 bytes and a ten-digit second, takes 53 characters.
    char line[128];
    for (const Frame &f : frames) {
        const int64_t t = startUs + f.timeUs;
        // The number of id digits carries the frame kind: id 5 is written 005 for a standard frame
        // and 00000005 for an extended one. Microseconds are padded to six digits, since .5 would
        // be read as half a second.
        int n = std::snprintf(line, sizeof line, "(%lld.%06lld) can0 %0*X#", static_cast<long long>(t / 1000000),
                              static_cast<long long>(t % 1000000), f.ext ? 8 : 3, f.id);
        for (uint8_t b : f.data)
            n += std::snprintf(line + n, sizeof line - size_t(n), "%02X", b);
        std::snprintf(line + n, sizeof line - size_t(n), " %c\n", f.direction ? 'R' : 'T');
        text += line;
    }
    return text;
}

// The frames of a log as our reader sees them, times from the first frame.
std::vector<Frame> readFrames(const QString &path)
{
    std::vector<Frame> frames;
    TLogFileReader reader;
    // A file that cannot be opened gives no frames, which the size comparisons of the callers then
    // report.
    if (!reader.open(path))
        return frames;
    reader.forEachFrame([&](const TLogFrame &frame) {
        Frame f;
        f.id = frame.msg.id;
        f.ext = frame.msg.ext;
        f.direction = frame.direction;
        // Taken over as the reader delivers it: the tests expect 0 for the first frame in every
        // format, whatever time base the file itself uses.
        f.timeUs = frame.msg.timestamp;
        // dlc serves as the byte count, which fits the classic CAN frames used here, with 8 bytes
        // at most.
        f.data.assign(frame.msg.data, frame.msg.data + frame.msg.dlc);
        frames.push_back(f);
        return true;
    });
    return frames;
}

void writeText(const QString &path, const std::string &text)
{
    QFile file(path);
    // An ASSERT leaves just this helper; the calling test goes on and fails later for want of the
    // file. The data is flushed when file is destroyed at the end, before the program is started.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), qint64(text.size()));
}

void expectSameFrames(const std::vector<Frame> &got, const std::vector<Frame> &expected, bool directions = true)
{
    // Stops here on different counts, because the loop indexes both lists with the same i.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        Frame g = got[i], e = expected[i];
        // For tools that drop the direction, both copies are set to the same value and the other
        // members are still compared.
        if (!directions)
            g.direction = e.direction = 1;
        EXPECT_EQ(g, e) << "frame " << i << ": " << describe(g) << " instead of " << describe(e);
    }
}

// The Python that has python-can, or an empty string.
QString pythonWithCan()
{
    for (const QString &python : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess process;
        // Importing the module is the test: the exit code is 0 when python-can is there, and a
        // missing interpreter fails to finish normally as a started process would.
        process.start(python, {QStringLiteral("-c"), QStringLiteral("import can")});
        if (process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
            return python;
    }
    return {};
}

QByteArray fileContents(const QString &path)
{
    QFile file(path);
    // An unreadable file gives a text instead of nothing, so it cannot equal an output that
    // happens to be empty, and the failure message names the path.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("cannot read ") + path.toUtf8();
}

// GoogleTest builds a new fixture object for each test, so each one starts in an empty directory
// of its own that is removed with its contents afterwards.
struct TrelvanoLog : ::testing::Test {
    Result run(const QStringList &args, const QByteArray &input = {})
    {
        return runProgram(LogBinary, args, dir.path(), input);
    }
    // The child process runs inside dir and may use bare names; the test process does not, so its
    // own file access has to go through here.
    QString path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(TrelvanoLog, ConvertsBetweenEveryPairOfFormatsFrameForFrame)
{
    const std::vector<Frame> frames = randomFrames(300, 7);
    writeText(path("source.log"), candumpText(frames, 1767225600000000));
    // The order has to match the TLogFormat enumeration, because the reader's format is used as an
    // index into this array below.
    const char *formats[] = {"trelvano", "candump", "asc", "trc11", "trc21", "blf"};
    for (const char *from : formats) {
        // The name has no extension, so the second conversion has to recognise the format from the
        // contents.
        const QString first = path("first");
        ASSERT_EQ(run({"convert", path("source.log"), first, "--format", from}).exitCode, 0) << from;
        for (const char *to : formats) {
            SCOPED_TRACE(std::string(from) + " to " + to);
            const QString second = path("second");
            // The first conversion passes the format as a separate argument, this one after an
            // equals sign, so both spellings are exercised.
            const Result r = run({"convert", first, second, "--format=" + QString::fromLatin1(to)});
            ASSERT_EQ(r.exitCode, 0) << r.err.join('\n').toStdString();
            EXPECT_TRUE(r.out.isEmpty());
            EXPECT_TRUE(r.err.isEmpty()) << r.err.join('\n').toStdString();
            // Compared with the original frames and not with the first conversion, so a loss in
            // either step shows. Each format is also converted to itself.
            expectSameFrames(readFrames(second), frames);
            TLogFileReader reader;
            ASSERT_TRUE(reader.open(second));
            EXPECT_EQ(formats[int(reader.format())], std::string(to)) << "enum order of the names";
        }
    }
}

TEST_F(TrelvanoLog, TheExtensionNamesTheFormatWithoutFormatOption)
{
    writeText(path("in.log"), "(1.000000) can0 123#01\n");
    struct Case {
        const char *out;
        TLogFormat format;
    };
    // Upper-case extensions count too, and .log means the program's own format although the input,
    // also a .log file, is in candump's.
    for (const Case &c : {Case{"out.asc", TLogFormat::VectorAsc}, Case{"OUT.TRC", TLogFormat::PeakTrc21},
                          Case{"out.log", TLogFormat::Trelvano}}) {
        ASSERT_EQ(run({"convert", "in.log", c.out}).exitCode, 0) << c.out;
        TLogFileReader reader;
        ASSERT_TRUE(reader.open(path(c.out)));
        EXPECT_EQ(reader.format(), c.format) << c.out;
    }
}

TEST_F(TrelvanoLog, WhatCanUtilsAndPythonCanReadBackAndWrite)
{
    const std::vector<Frame> frames = randomFrames(200, 11);
    writeText(path("source.log"), candumpText(frames, 1767225600000000));
    // Counts the tools found; the test is marked as skipped just when there is none, and with one
    // of them it still checks that half.
    int oracles = 0;

    if (!QStandardPaths::findExecutable(QStringLiteral("asc2log")).isEmpty()) {
        ++oracles;
        // Our ASC read by asc2log, and log2asc's ASC read by us.
        ASSERT_EQ(run({"convert", "source.log", "ours.asc"}).exitCode, 0);
        const Result back = runProgram(QStringLiteral("asc2log"), {"-I", path("ours.asc"), "-O", path("back.log")},
                                       dir.path());
        ASSERT_EQ(back.exitCode, 0) << back.err.join('\n').toStdString();
        expectSameFrames(readFrames(path("back.log")), frames, false);  // asc2log writes no direction
        // log2asc numbers its channels by the interface names given at the end, so can0 has to be
        // named.
        const Result theirs = runProgram(QStringLiteral("log2asc"), {"-I", path("source.log"), "-O", path("theirs.asc"), "can0"},
                                         dir.path());
        ASSERT_EQ(theirs.exitCode, 0) << theirs.err.join('\n').toStdString();
        ASSERT_EQ(run({"convert", "theirs.asc", "theirs.log", "--format", "candump"}).exitCode, 0);
        // These frames have passed through the foreign writer and then through our reader and
        // candump writer.
        expectSameFrames(readFrames(path("theirs.log")), frames, false);
    }

    const QString python = pythonWithCan();
    if (!python.isEmpty()) {
        ++oracles;
        // Every file we write in a format python-can reads, frame for frame.
        const QString script = QStringLiteral(
            "import can, sys\n"
            "for m in can.LogReader(sys.argv[1]):\n"
            "    print('%d %d %X %d %s' % (round(m.timestamp * 1000), m.is_extended_id, m.arbitration_id,\n"
            "          0 if m.is_rx else 1, m.data.hex().upper()))\n");
        // python-can chooses its reader by the file extension, so each output needs the right one
        // besides the format name.
        const char *outputs[][2] = {{"py.asc", "asc"}, {"py.trc", "trc21"}, {"py.log", "candump"}};
        for (const auto &output : outputs) {
            SCOPED_TRACE(output[0]);
            ASSERT_EQ(run({"convert", "source.log", output[0], "--format", output[1]}).exitCode, 0);
            const Result r = runProgram(python, {"-c", script, path(output[0])}, dir.path());
            ASSERT_EQ(r.exitCode, 0) << r.err.join('\n').toStdString();
            const QStringList lines = QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts);
            ASSERT_EQ(lines.size(), qsizetype(frames.size()));
            // The formats differ in whether they hold absolute times, so times are compared as
            // distances from the first frame.
            const int64_t t0 = lines[0].section(' ', 0, 0).toLongLong();
            for (size_t i = 0; i < frames.size(); ++i) {
                const Frame &f = frames[i];
                QString data;
                for (uint8_t b : f.data)
                    data += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
                const QStringList w = lines[qsizetype(i)].split(' ');
                // A frame without data ends in a space, which split() turns into an empty fifth
                // part; the count of 5 holds for it as well.
                ASSERT_EQ(w.size(), 5) << lines[qsizetype(i)].toStdString();
                // The frame times are whole milliseconds, so dividing by 1000 loses nothing.
                EXPECT_EQ(w[0].toLongLong() - t0, f.timeUs / 1000) << i;
                EXPECT_EQ(w[1] == "1", f.ext) << i;
                EXPECT_EQ(w[2].toUInt(nullptr, 16), f.id) << i;
                if (QString::fromLatin1(output[1]) != "candump")  // python-can 4.1 reads candump's T as received
                    EXPECT_EQ(w[3].toInt(), 1 - f.direction) << i;
                // The script prints upper-case hexadecimal, which is why data was built with
                // toUpper().
                EXPECT_EQ(w[4], data) << i;
            }
        }
        // A log python-can writes, read by us.
        const QString writer = QStringLiteral(
            "import can, sys\n"
            "with can.Logger(sys.argv[1]) as log:\n"
            "    for i in range(50):\n"
            "        log.on_message_received(can.Message(timestamp=1767225600 + i * 0.001, arbitration_id=i * 37,\n"
            "            is_extended_id=i % 2 == 1, data=bytes(range(i % 9)), channel=0))\n");
        // Identifiers go up to 49 * 37 = 1813, below the 11-bit limit of 2047, so the
        // even-numbered frames are valid standard frames. Lengths run through 0 to 8 and odd
        // frames are extended.
        for (const char *name : {"pywrote.asc", "pywrote.log", "pywrote.trc"}) {
            SCOPED_TRACE(name);
            const Result w = runProgram(python, {"-c", writer, path(name)}, dir.path());
            ASSERT_EQ(w.exitCode, 0) << w.err.join('\n').toStdString();
            const Result r = run({"convert", name, "back.log", "--format", "candump"});
            EXPECT_EQ(r.exitCode, 0) << r.err.join('\n').toStdString();
            const std::vector<Frame> back = readFrames(path("back.log"));
            ASSERT_EQ(back.size(), 50u);
            for (size_t i = 0; i < back.size(); ++i) {
                EXPECT_EQ(back[i].id, i * 37);
                EXPECT_EQ(back[i].ext, i % 2 == 1);
                EXPECT_EQ(back[i].data.size(), i % 9);
                // The writer spaces its messages 0.001 s apart, so frame i stands i * 1000
                // microseconds after the first.
                EXPECT_EQ(back[i].timeUs, int64_t(i) * 1000);
            }
        }
    }
    if (oracles == 0)
        GTEST_SKIP() << "neither can-utils nor python-can is installed";
}

TEST_F(TrelvanoLog, InfoTellsFormatFramesTimeSpanAndIds)
{
    // Microsecond times, both id widths and a repeated id in three lines. The lines without a
    // direction letter count as received, so the T on the second gives 2 Rx and 1 Tx.
    writeText(path("a.log"), "(1436509052.249713) can0 123#11223344\n"
                             "(1436509052.249800) can1 18FEF100#0102 T\n"
                             "(1436509053.000000) can0 123#55\n");
    const Result r = run({"info", "a.log"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.err.isEmpty()) << r.err.join('\n').toStdString();
    // The whole report is compared, spacing included. The span is 53.000000 - 52.249713 = 0.750287
    // s, and the two frames of id 123 share one row.
    EXPECT_EQ(r.out.toStdString(), "a.log\n"
                                   "  format: candump\n"
                                   "  frames: 3 (2 Rx, 1 Tx)\n"
                                   "  time: 1436509052.249713 to 1436509053.000000 s since 1970, 0.750287 s\n"
                                   "  skipped lines: 0\n"
                                   "  ids: 2\n"
                                   "    id        ext  frames\n"
                                   "    123       0    2\n"
                                   "    18FEF100  1    1\n");

    // The ASC text has no date, so its times are reported as those of the file. The second file
    // has a header and no frame: its format is known, and the time line is left out.
    writeText(path("b.asc"), "base hex  timestamps absolute\n   2.500000 1  7FF   Rx   d 0\n");
    writeText(path("empty.log"), "; =================== Trelvano message log ===================\r\n");
    const Result two = run({"info", "b.asc", "empty.log"});
    // A log without frames is no error as long as its format is recognised; a file without any
    // line is one, as a later test shows.
    EXPECT_EQ(two.exitCode, 0) << two.err.join('\n').toStdString();
    EXPECT_EQ(two.out.toStdString(), "b.asc\n"
                                     "  format: asc\n"
                                     "  frames: 1 (1 Rx, 0 Tx)\n"
                                     "  time: 2.500000 to 2.500000 s (times of the file), 0.000000 s\n"
                                     "  skipped lines: 0\n"
                                     "  ids: 1\n"
                                     "    id        ext  frames\n"
                                     "    7FF       0    1\n"
                                     "\n"
                                     "empty.log\n"
                                     "  format: trelvano\n"
                                     "  frames: 0 (0 Rx, 0 Tx)\n"
                                     "  skipped lines: 0\n"
                                     "  ids: 0\n");
}

TEST_F(TrelvanoLog, WrongCommandLinesExitWithTwoAndTheUsage)
{
    writeText(path("in.log"), "(1.000000) can0 123#01\n");
    // Neither a.dbc nor x.log exists, so exit code 2 instead of 1 shows that the arguments are
    // judged before these files are opened. Writing over an input is refused for logs and
    // databases alike, also when the same file is spelled differently, as with "./in.log".
    const QStringList cases[] = {
        {},
        {"frob"},
        {"info"},
        {"convert", "in.log"},
        {"convert", "in.log", "a.asc", "b.asc"},
        {"convert", "in.log", "out.mf4"},
        {"convert", "in.log", "out"},
        {"convert", "in.log", "out.asc", "--format", "mf4"},
        {"convert", "in.log", "out.asc", "--format"},
        {"convert", "in.log", "out.asc", "--format", "asc", "--format", "asc"},
        {"convert", "in.log", "in.log"},
        {"convert", "in.log", "./in.log", "--format", "asc"},
        {"decode", "in.log"},
        {"decode", "--db", "a.dbc"},
        {"decode", "--db", "a.dbc", "in.log", "in.log"},
        {"decode", "--db", "a.dbc", "in.log", "-o"},
        {"decode", "--db", "a.dbc", "in.log", "-o", "x.csv", "-o", "y.csv"},
        {"decode", "--db=", "in.log"},
        {"info", "in.log", "--format", "asc"},
        {"decode", "--db", "a.dbc", "in.log", "--verbose"},
        {"decode", "--db", "a.dbc", "in.log", "-o", "in.log"},
        {"decode", "--db", "in.log", "x.log", "-o", "./in.log"},
    };
    for (const QStringList &args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const Result r = run(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.out.isEmpty());
        ASSERT_FALSE(r.err.isEmpty());
        // The first line says what is wrong under the program's name, the last points to the help.
        EXPECT_TRUE(r.err[0].startsWith("trelvano-log: ")) << r.err[0].toStdString();
        EXPECT_TRUE(r.err.last().contains("--help")) << r.err.last().toStdString();
    }
    // Opening the output for writing would already have emptied the log, so its contents are read
    // back.
    QFile in(path("in.log"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), "(1.000000) can0 123#01\n") << "converting a file onto itself leaves it alone";
    EXPECT_FALSE(QFile::exists(path("out.mf4")));
}

TEST_F(TrelvanoLog, ABlfFileCutShortIsReadToTheCutAndReportedByItsOffset)
{
    const std::vector<Frame> frames = randomFrames(6000, 9);  // three containers
    writeText(path("source.log"), candumpText(frames, 1767225600000000));
    ASSERT_EQ(run({"convert", path("source.log"), path("whole.blf")}).exitCode, 0);
    QByteArray bytes = fileContents(path("whole.blf"));
    // Cutting 1000 bytes off the end leaves the last container with a header that promises more
    // than the file holds.
    bytes.chop(1000);
    writeText(path("cut.blf"), bytes.toStdString());
    const Result r = run({"info", path("cut.blf")});
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_EQ(r.err.size(), 1) << r.err.join('\n').toStdString();
    // The offset depends on how well zlib packed the containers before it, so any number is
    // accepted.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(": byte offset \\d+: skipped: the file ends within this log container$"))
                    .match(r.err[0])
                    .hasMatch())
        << r.err[0].toStdString();
    EXPECT_TRUE(r.out.contains("  damaged places: 1\n")) << r.out.toStdString();
    // Exit code 1 does not mean there is no output: what could be read is still written.
    const Result converted = run({"convert", path("cut.blf"), path("cut.log"), "--format", "candump"});
    EXPECT_EQ(converted.exitCode, 1);
    const std::vector<Frame> read = readFrames(path("cut.log"));
    // The two bounds show that the whole containers came through and that the cut one did not
    // count as complete.
    EXPECT_GT(read.size(), 4000u) << "the frames before the cut";
    ASSERT_LT(read.size(), frames.size());
    // Only the beginning can be compared; a frame that was lost or moved within it would still
    // show.
    expectSameFrames(read, std::vector<Frame>(frames.begin(), frames.begin() + ptrdiff_t(read.size())));
}

TEST_F(TrelvanoLog, BadInputIsReportedWithFileAndLineAndExitsWithOne)
{
    // The second line has an id of two digits, which is neither a standard id of three nor an
    // extended one of eight.
    writeText(path("mixed.log"), "(1.000000) can0 123#01\n(2.000000) can0 12#01\n(3.000000) can0 124#02\n");
    writeText(path("text.log"), "hello\nworld\n");
    std::string many;
    // Half a byte of data makes each of these 14 lines unreadable, while the line added after them
    // is a good frame.
    for (int i = 0; i < 14; ++i)
        many += "(1.0) can0 123#0\n";
    many += "(1.0) can0 123#00\n";
    writeText(path("many.log"), many);

    // Lines skipped: everything else is still written.
    const Result mixed = run({"convert", "mixed.log", "mixed.asc"});
    EXPECT_EQ(mixed.exitCode, 1);
    EXPECT_EQ(mixed.err, QStringList{"mixed.log:2: skipped: not a frame of the candump format"});
    EXPECT_EQ(readFrames(path("mixed.asc")).size(), 2u);
    const Result info = run({"info", "mixed.log"});
    EXPECT_EQ(info.exitCode, 1);
    EXPECT_TRUE(info.out.contains("frames: 2 (2 Rx, 0 Tx)"));
    EXPECT_TRUE(info.out.contains("skipped lines: 1"));

    const Result counted = run({"info", "many.log"});
    EXPECT_EQ(counted.exitCode, 1);
    ASSERT_EQ(counted.err.size(), 11);
    EXPECT_EQ(counted.err[9], "many.log:10: skipped: not a frame of the candump format");
    EXPECT_EQ(counted.err[10], "many.log: 14 lines skipped in all (the first 10 are shown)");

    // Nothing readable: no output file at all.
    const Result text = run({"convert", "text.log", "text.asc"});
    EXPECT_EQ(text.exitCode, 1);
    ASSERT_FALSE(text.err.isEmpty());
    // With no line that fits any format the file is refused as a whole, so there is one verdict
    // instead of a list of skipped lines.
    EXPECT_EQ(text.err.last(), "text.log:1: not a log file trelvano-log can read");
    // The output may be created just once the input has been recognised, or an empty file would
    // stay behind.
    EXPECT_FALSE(QFile::exists(path("text.asc")));

    // A cut last line, an empty file, a frame the target format cannot hold.
    writeText(path("cut.log"), "(1.000000) can0 123#01\n(2.000000) can0 123#0102");
    const Result cut = run({"convert", "cut.log", "cut.asc"});
    EXPECT_EQ(cut.exitCode, 1);
    EXPECT_EQ(cut.err, QStringList{"cut.log:2: skipped: the last line has no line end (the file was cut)"});
    EXPECT_EQ(readFrames(path("cut.asc")).size(), 1u);
    writeText(path("empty.log"), "");
    const Result empty = run({"info", "empty.log"});
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_EQ(empty.err, QStringList{"empty.log: not a log file trelvano-log can read (no line in it)"});
    // 3FFFFFFF is above 1FFFFFFF, the largest 29-bit id. The source format can carry it, so the
    // loss is reported on writing and against the output file.
    writeText(path("wide.log"), "      1.000  Rx   Std        123   0   \r\n      2.000  Rx   Ext   3FFFFFFF   0   \r\n");
    const Result wide = run({"convert", "wide.log", "wide.trc"});
    EXPECT_EQ(wide.exitCode, 1);
    EXPECT_EQ(wide.err, QStringList{"wide.trc: 1 frames left out that the trc21 format cannot hold (the first is frame 2 of wide.log)"});
    EXPECT_EQ(readFrames(path("wide.trc")).size(), 1u);

    // Records of a kind the trace does not hold: named and counted, and the frames still go through.
    writeText(path("status.trc"), ";$FILEVERSION=1.1\n"
                                  "     1)      1059.9  Rx         0300  2  00 11\n"
                                  "     2)      1060.0  Warng  00000001  4  00 00 00 04 BUSHEAVY\n"
                                  "     3)      1061.0  Warng  00000001  4  00 00 00 08 BUSOFF\n");
    const Result status = run({"convert", "status.trc", "status.asc"});
    // Leaving out record kinds the trace does not know is a notice and no failure, unlike a
    // skipped line. The message gives the line of the first such record and the number of all.
    EXPECT_EQ(status.exitCode, 0);
    EXPECT_EQ(status.err,
              QStringList{"status.trc:3: left out bus status records, which the trace does not hold: 2 in all"});
    EXPECT_EQ(readFrames(path("status.asc")).size(), 1u);
    EXPECT_TRUE(run({"info", "status.trc"}).out.contains("  left out bus status records: 2\n"));

    const Result missing = run({"info", "missing.log"});
    EXPECT_EQ(missing.exitCode, 1);
    ASSERT_EQ(missing.err.size(), 1);
    EXPECT_TRUE(missing.err[0].startsWith("missing.log: cannot be read: ")) << missing.err[0].toStdString();
    // A directory exists but is no log, which is a different failure from the missing file above.
    const Result folder = run({"convert", dir.path(), "x.asc"});
    EXPECT_EQ(folder.exitCode, 1);

    const Result unwritable = run({"convert", "mixed.log", "no/such/folder/x.asc"});
    // A good input is not enough: the missing output folder gives exit code 1, with the message
    // naming the output.
    EXPECT_EQ(unwritable.exitCode, 1);
    ASSERT_FALSE(unwritable.err.isEmpty());
    EXPECT_TRUE(unwritable.err.last().startsWith("no/such/folder/x.asc: cannot be written: "))
        << unwritable.err.last().toStdString();
    // On Linux this device can be opened, but writing to it fails as on a full disk, so the error
    // comes up while writing or closing and not when opening.
    if (QFile::exists(QStringLiteral("/dev/full"))) {
        const Result full = run({"convert", "mixed.log", "/dev/full", "--format", "asc"});
        EXPECT_EQ(full.exitCode, 1) << "a failed write is no success";
    }
}

TEST_F(TrelvanoLog, DecodesTheFixtureLogsOfEveryFormatToTheExpectedCsv)
{
    // The same frames in four formats: times absolute where the format has
    // them, channels as each writes them, rows in file and database order.
    const QString db = FixtureDir + "/vehicle.dbc";
    for (const char *name : {"drive.log", "drive.asc", "drive.trc", "drive-own.log"}) {
        SCOPED_TRACE(name);
        const QString log = FixtureDir + '/' + QString::fromLatin1(name);
        // Each log is decoded three ways, to standard output, to a file and from standard input,
        // and the three results must be the same bytes as the expected CSV beside the log.
        const Result r = run({"decode", "--db", db, log});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_TRUE(r.err.isEmpty()) << r.err.join('\n').toStdString();
        // Compared as std::string so that a failure prints readable text with the differing lines.
        EXPECT_EQ(r.out.toStdString(), fileContents(log + ".csv").toStdString());
        const Result toFile = run({"decode", "--db=" + db, log, "-o", "out.csv"});
        EXPECT_EQ(toFile.exitCode, 0);
        EXPECT_TRUE(toFile.out.isEmpty());
        EXPECT_EQ(fileContents(path("out.csv")), r.out);
        // "-" brings no file name, so the format has to be recognised from the contents alone.
        const Result piped = run({"decode", "--db", db, "-"}, fileContents(log));
        EXPECT_EQ(piped.exitCode, 0);
        EXPECT_EQ(piped.out, r.out) << "the log read from standard input";
    }
    // A BLF file of the ASC fixture's frames decodes to the same rows, from a file and from standard input.
    ASSERT_EQ(run({"convert", FixtureDir + "/drive.asc", path("drive.blf")}).exitCode, 0);
    // The empty array stands for the run that reads the file by its path; the other passes the
    // same bytes through standard input.
    for (const QByteArray &input : {QByteArray(), fileContents(path("drive.blf"))}) {
        const Result blf = run({"decode", "--db", db, input.isEmpty() ? path("drive.blf") : QStringLiteral("-")}, input);
        EXPECT_EQ(blf.exitCode, 0);
        EXPECT_TRUE(blf.err.isEmpty()) << blf.err.join('\n').toStdString();
        EXPECT_EQ(blf.out.toStdString(), fileContents(FixtureDir + "/drive.asc.csv").toStdString());
    }
    const Result pipedBad = run({"info", "-"}, "(1.0) can0 123#01\nnonsense\n");
    EXPECT_EQ(pipedBad.exitCode, 1);
    // Messages call the source "standard input" and count its lines as in a file.
    EXPECT_EQ(pipedBad.err, QStringList{"standard input:2: skipped: not a frame of the candump format"});
}

TEST_F(TrelvanoLog, DecodedNumbersReadBackToTheExactValues)
{
    // Random payloads of the Engine message: every raw value and every value
    // text against the signal's definition, computed here.
    std::mt19937 random(5);
    std::string log;
    std::vector<std::array<uint8_t, 8>> payloads;
    for (int i = 0; i < 300; ++i) {
        std::array<uint8_t, 8> data;
        for (uint8_t &b : data)
            b = uint8_t(random());
        payloads.push_back(data);
        char line[80];
        // The second 1000 + i ties each row of the output to its payload.
        int n = std::snprintf(line, sizeof line, "(%d.000000) can0 123#", 1000 + i);
        for (uint8_t b : data)
            n += std::snprintf(line + n, sizeof line - size_t(n), "%02X", b);
        log += std::string(line) + "\n";
    }
    writeText(path("random.log"), log);
    const Result r = run({"decode", "--db", FixtureDir + "/vehicle.dbc", "random.log"});
    ASSERT_EQ(r.exitCode, 0) << r.err.join('\n').toStdString();
    const QStringList rows = QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts);
    // One header row, then five signal rows for each frame, 1501 in all; the index 1 + i * 5 + s
    // below rests on this.
    ASSERT_EQ(rows.size(), 1 + 300 * 5);
    for (int i = 0; i < 300; ++i) {
        const std::array<uint8_t, 8> &d = payloads[size_t(i)];
        // The fourth is a 12-bit big-endian signal: bytes 0x12 and 0x34 give 0x120 | 0x3 = 0x123 =
        // 291. The first is little-endian, and the second is signed, so 0xFF is -1 and becomes -41
        // after the offset.
        const int64_t raws[] = {d[0] | d[1] << 8, int8_t(d[2]), d[3] & 7, d[4] << 4 | d[5] >> 4, d[6] & 3};
        const double values[] = {double(raws[0]) * 0.125, double(raws[1]) * 1 + -40, double(raws[2]),
                                 double(raws[3]) * 0.1, double(raws[4])};
        for (int s = 0; s < 5; ++s) {
            const QString &row = rows[1 + i * 5 + s];
            SCOPED_TRACE(row.toStdString());
            const QStringList f = row.split(',');
            // A plain row splits into 11 parts. The unit "bar,abs" holds a comma itself and gives
            // one more, but the raw value and the value stand before it, so their indexes 7 and 8
            // hold.
            ASSERT_GE(f.size(), 11);
            EXPECT_EQ(f[0], QString::number(1000 + i) + ".000000");
            EXPECT_EQ(f[7].toLongLong(), raws[s]);
            const std::string text = f[8].toStdString();
            // Exact equality is meant: the text has to read back to the same double, not to a near
            // one.
            EXPECT_EQ(std::strtod(text.c_str(), nullptr), values[s]);
            char shortest[40];
            // Adding 0.0 turns a negative zero into a plain one, matching the output, which writes
            // 0 for both.
            EXPECT_EQ(text, std::string(shortest, std::to_chars(shortest, shortest + 40, values[s] + 0.0).ptr));
        }
    }
}

TEST_F(TrelvanoLog, SeveralDatabasesTheFirstWinsAndProblemsAreReported)
{
    writeText(path("second.dbc"), "VERSION \"\"\n\nNS_ :\n\nBS_:\n\nBU_: X\n\n"
                                  "BO_ 291 Other: 8 X\n SG_ Whole : 0|64@1+ (1,0) [0|0] \"\" X\n\n"
                                  "BO_ 2047 Last: 2 X\n SG_ Tenths : 0|16@1+ (0.1,0.5) [0|0] \"\" X\n"
                                  " SG_ Broken 16|8@1+ (1,0) [0|0] \"\" X\n");
    writeText(path("in.log"), "(1.000000) can0 123#0000000000000000\n(2.000000) can0 7FF#0300\n");
    const Result r = run({"decode", "--db", FixtureDir + "/vehicle.dbc", "--db", "second.dbc", "in.log"});
    EXPECT_EQ(r.exitCode, 1) << "a statement of a database was not loaded";
    ASSERT_EQ(r.err.size(), 2) << r.err.join('\n').toStdString();
    EXPECT_TRUE(r.err[0].startsWith("second.dbc:14:")) << r.err[0].toStdString();
    EXPECT_TRUE(r.err[0].contains("error")) << r.err[0].toStdString();
    EXPECT_TRUE(r.err[1].contains("second.dbc") && r.err[1].contains("vehicle.dbc")) << r.err[1].toStdString();
    const QStringList rows = QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts);
    // The header, five Engine rows and one Tenths row: neither Other nor the broken signal adds
    // any, and the rest is decoded in spite of exit code 1.
    ASSERT_EQ(rows.size(), 1 + 5 + 1);
    EXPECT_TRUE(rows[1].startsWith("1.000000,can0,123,0,Rx,Engine,EngineSpeed,0,0,rpm,")) << "the first database wins";
    // The bytes 03 00 are 3 in little-endian order, and 3 * 0.1 + 0.5 gives 0.8.
    EXPECT_EQ(rows[6], "2.000000,can0,7FF,0,Rx,Last,Tenths,3,0.8,,");

    // A 64-bit raw value stays exact.
    writeText(path("wide.log"), "(1.000000) can0 123#FFFFFFFFFFFFFFFF\n");
    const Result wide = run({"decode", "--db", "second.dbc", "wide.log"});
    // The raw column keeps the integer 2^64 - 1. The value column is a double, which cannot hold
    // it and rounds to 2^64, so the two differ in the last digit.
    EXPECT_TRUE(wide.out.endsWith("\n1.000000,can0,123,0,Rx,Other,Whole,18446744073709551615,18446744073709551616,,\n"))
        << wide.out.toStdString();

    // Databases that cannot be read: no output at all.
    writeText(path("text.dbc"), "just some text\n");
    for (const char *db : {"missing.dbc", "text.dbc"}) {
        SCOPED_TRACE(db);
        // The log is good here, so the refusal comes from the database, and the output file must
        // not have been created before it was read.
        const Result bad = run({"decode", "--db", db, "in.log", "-o", "none.csv"});
        EXPECT_EQ(bad.exitCode, 1);
        ASSERT_FALSE(bad.err.isEmpty());
        EXPECT_TRUE(bad.err[0].startsWith(QString::fromLatin1(db) + ":")) << bad.err[0].toStdString();
        EXPECT_FALSE(QFile::exists(path("none.csv")));
    }
    const Result badLog = run({"decode", "--db", "second.dbc", "missing.log"});
    EXPECT_EQ(badLog.exitCode, 1);
    EXPECT_TRUE(badLog.out.isEmpty());
}

TEST_F(TrelvanoLog, InfoListsADatabasesMessagesSignalsAndProblems)
{
    const Result r = run({"info", FixtureDir + "/vehicle.dbc"});
    EXPECT_EQ(r.exitCode, 0) << r.err.join('\n').toStdString();
    const QString out = QString::fromUtf8(r.out);
    // Spot checks on the report: the totals, a standard and an extended message, both byte orders,
    // a float signal and a multiplexed one.
    for (const char *line : {"  messages: 3, signals: 10, nodes: 2\n", "  problems: 0 (0 errors, 0 warnings)\n",
                             "  123 std Engine: 8 bytes, from ECU, 5 signals\n",
                             "    Pressure: 39|12@0+ (0.1,0) [0|409.5] \"bar,abs\" Tester\n",
                             "  18FF5000 ext Battery: 8 bytes, from ECU, 4 signals\n",
                             "    Voltage: 0|32@1- (1,0) [0|0] \"V\" Tester, float\n",
                             "    CellB m2: 40|16@0- (1,0) [0|0] \"mA\" Tester\n"})
        EXPECT_TRUE(out.contains(QString::fromUtf8(line))) << line << out.toStdString();

    writeText(path("broken.dbc"), "VERSION \"\"\n\nBU_: X\n\nBO_ 1 A: 1 X\n SG_ S : 4|8@1+ (1,0) [0|0] \"\" X\n"
                                  " SG_ T 0|4@1+ (1,0) [0|0] \"\" X\n");
    const Result broken = run({"info", "broken.dbc"});
    EXPECT_EQ(broken.exitCode, 1);
    const QString brokenOut = QString::fromUtf8(broken.out);
    EXPECT_TRUE(brokenOut.contains("(1 errors, 1 warnings)")) << brokenOut.toStdString();
    EXPECT_TRUE(brokenOut.contains("    broken.dbc:7:")) << brokenOut.toStdString();
    EXPECT_TRUE(brokenOut.contains("    broken.dbc:6:")) << "the signal past the message's end" << brokenOut.toStdString();
}

namespace {

// Width and height from a PNG's header; 0x0 for no PNG.
std::pair<quint32, quint32> pngSize(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {0, 0};
    // A PNG starts with 8 signature bytes, then the length and the name of its first chunk, 4
    // bytes each; width and height follow at offsets 16 and 20, so 24 bytes are enough.
    const QByteArray head = f.read(24);
    if (head.size() < 24 || !head.startsWith("\x89PNG\r\n\x1a\n") || head.mid(12, 4) != "IHDR")
        return {0, 0};
    // The casts to uchar matter: the width 640 is stored as 00 00 02 80, and where char is signed
    // the byte 80 would extend to FFFFFF80 and spoil the bits above it.
    auto be32 = [&](int at) {
        return quint32(uchar(head[at])) << 24 | quint32(uchar(head[at + 1])) << 16 | quint32(uchar(head[at + 2])) << 8
            | quint32(uchar(head[at + 3]));
    };
    return {be32(16), be32(20)};
}

} // namespace

TEST_F(TrelvanoLog, PlotDrawsTheSignalsOfALogAsPngOrSvg)
{
#ifndef TRELVANO_LOG_PLOT
    // GTEST_SKIP() returns from the test, so the rest is compiled in such a build but not run.
    GTEST_SKIP() << "this build of trelvano-log draws no plots";
#endif
    const QString db = FixtureDir + "/vehicle.dbc";
    const QString log = FixtureDir + "/drive.log";
    const Result png = run({"plot", "--db", db, log, "--signal", "Engine.EngineSpeed", "--signal", "Engine.Gear",
                            "-o", "out.png", "--size", "640x360"});
    EXPECT_EQ(png.exitCode, 0) << png.err.join('\n').toStdString();
    EXPECT_EQ(pngSize(path("out.png")), (std::pair<quint32, quint32>(640, 360)));
    // Written over the picture of the run before, so the new dimensions also show that the old
    // file was replaced.
    EXPECT_EQ(run({"plot", "--db", db, log, "--signal", "Engine.EngineSpeed", "-o", "out.png"}).exitCode, 0);
    EXPECT_EQ(pngSize(path("out.png")), (std::pair<quint32, quint32>(1600, 900))) << "the default size";

    // The extension chooses the picture format, in upper case as well.
    const Result svg = run({"plot", "--db=" + db, log, "--signal=Battery.CellA", "-o", "out.SVG"});
    EXPECT_EQ(svg.exitCode, 0) << svg.err.join('\n').toStdString();
    QFile file(path("out.SVG"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("<svg")) << "an SVG document";
    EXPECT_TRUE(text.contains("Battery.CellA")) << "with the legend";

    // A signal no database has is drawn as missing and reported; the others are still drawn.
    const Result missing = run({"plot", "--db", db, log, "--signal", "Engine.Nothing", "--signal", "Engine.Gear", "-o", "m.png"});
    // The missing signal costs the exit code, not the picture: the PNG still has to have a width.
    EXPECT_EQ(missing.exitCode, 1);
    ASSERT_FALSE(missing.err.isEmpty());
    EXPECT_TRUE(missing.err.join('\n').contains("Engine.Nothing: no database has this signal"));
    EXPECT_NE(pngSize(path("m.png")).first, 0u);
}

TEST_F(TrelvanoLog, PlotCommandLinesThatAreWrongExitWithTwo)
{
#ifndef TRELVANO_LOG_PLOT
    GTEST_SKIP() << "this build of trelvano-log draws no plots";
#endif
    // Both files exist, so the refusals below come from the arguments and not from a missing
    // input.
    writeText(path("in.log"), "(1.000000) can0 123#01\n");
    writeText(path("a.dbc"), "VERSION \"\"\n");
    // 9x9 has the form of a size but is still refused, "wide" has not even the form, and .jpg is
    // no picture format the program offers. The last case would write over the log it reads.
    const QStringList cases[] = {
        {"plot", "--db", "a.dbc", "in.log", "-o", "x.png"},                                 // no signal
        {"plot", "--db", "a.dbc", "in.log", "--signal", "Engine", "-o", "x.png"},           // no dot
        {"plot", "--db", "a.dbc", "in.log", "--signal", "A.B"},                             // no output
        {"plot", "in.log", "--signal", "A.B", "-o", "x.png"},                               // no database
        {"plot", "--db", "a.dbc", "--signal", "A.B", "-o", "x.png"},                        // no log
        {"plot", "--db", "a.dbc", "in.log", "--signal", "A.B", "-o", "x.png", "--size", "9x9"},
        {"plot", "--db", "a.dbc", "in.log", "--signal", "A.B", "-o", "x.png", "--size", "wide"},
        {"plot", "--db", "a.dbc", "in.log", "--signal", "A.B", "-o", "x.jpg"},
        {"plot", "--db", "a.dbc", "in.log", "--signal", "A.B", "-o", "in.log"},
    };
    for (const QStringList &args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const Result r = run(args);
        EXPECT_EQ(r.exitCode, 2);
        ASSERT_FALSE(r.err.isEmpty());
    }
    QFile in(path("in.log"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // The log has to be unchanged after the case that named it as the output.
    EXPECT_EQ(in.readAll(), "(1.000000) can0 123#01\n");
}
