// SPDX-License-Identifier: GPL-3.0-or-later
// trelvano-run end to end on the loopback interface, with configurations
// written by the configuration file code itself.

#include "config/configfile.h"
#include "filters/messagefilter.h"
#include "generator/generator.h"
#include "trace/logformats.h"
#include "trace/messagelist.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <poll.h>
#include <pty.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// TRELVANO_RUN_PATH has to expand to a string literal, since QStringLiteral turns its argument
// into a string at compile time; a path held in a variable would not build.
const QString RunBinary = QStringLiteral(TRELVANO_RUN_PATH);

// Safe to repeat: the first call creates the one application object and later calls find it, so
// each test can go through SetUp without a second QCoreApplication.
void ensureApplication()
{
    if (!QCoreApplication::instance()) {
        // QCoreApplication keeps referring to argc and argv for as long as it exists, so they are
        // static; plain locals would be gone when this function returns.
        static int argc = 1;
        static char name[] = "test_apps";
        static char *argv[] = {name, nullptr};
        new QCoreApplication(argc, argv); // lives for the whole test program
    }
}

// Builds one entry of the transmit list. The period is in milliseconds, running makes the entry
// cyclic from the start, and key is the byte that triggers it, with 0 passed where no key is
// wanted.
TTreeData message(uint32_t id, uint32_t period, bool running, char key)
{
    TTreeData e;
    e.msg.id = id;
    e.msg.dlc = 1;
    // The cast keeps the low byte of the id, which ties each frame's data to its id in the
    // expected logs: 0x100 gives 00, 0x123 gives 23, 0x321 gives 21.
    e.msg.data[0] = uint8_t(id);
    e.period = period;
    e.running = running;
    e.key = key;
    return e;
}

struct RunResult {
    // Stays -1 for a process that crashed or was killed, so no expected exit code can match by
    // accident.
    int exitCode = -1;
    QStringList out; // standard output, one entry per line
    QStringList err;
};

// Each test gets its own fixture and so its own temporary folder, which disappears with it. The
// usual path is writeConfig or writeScriptConfig, then run, then a look at the output lines and at
// the files left in the folder. Tests that must act while the program is running start their own
// process instead of using run.
struct TrelvanoRun : ::testing::Test {
    void SetUp() override { ensureApplication(); }

    // Writes a configuration: loopback CAN unless changed, the given messages.
    QString writeConfig(const QString &name, const std::vector<TTreeData> &messages,
                        const std::function<void(ExplorerSettings &)> &adjust = {},
                        const std::function<void(TMessageFilterManager &)> &addFilters = {})
    {
        TGenerator generator;
        TMessageFilterManager filters;
        // The configuration object is built over the generator's list and the filters while both
        // are still empty. Whatever the steps below put into them has to be there before
        // SaveConfiguration.
        ConfigFile config(generator.List(), filters, UserSettingsFile::disabled());
        for (const TTreeData &m : messages)
            generator.List().Append(m);
        // An empty std::function tests as false, so a caller can pass {} here and still supply
        // addFilters.
        if (adjust)
            adjust(config.ConfigExplorer);
        if (addFilters)
            addFilters(filters);
        const QString path = dir.filePath(name);
        config.SaveConfiguration(path);
        return path;
    }

    // Writes a script file into the folder and a configuration that runs it.
    QString writeScriptConfig(const QString &configName, const QString &scriptName, const QByteArray &source,
                              const std::vector<TTreeData> &messages = {})
    {
        QFile script(dir.filePath(scriptName));
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be
        // used in a function that returns one.
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(source);
        // Closing flushes the buffered source to disk, which must happen before another process
        // reads the script.
        script.close();
        // The lambda may capture the local file object by reference, because writeConfig calls it
        // before it returns. The script goes into the configuration with its absolute path.
        return writeConfig(configName, messages, [&](ExplorerSettings &e) {
            e.Scripts << QFileInfo(script).absoluteFilePath();
        });
    }

    // Starts the program, feeds it all of its input at once, waits for its end and splits both
    // output streams into lines. A start or an end that takes longer than timeoutMs is recorded as
    // a failure of the calling test.
    RunResult run(const QStringList &args, const QByteArray &input = {}, int timeoutMs = 30000)
    {
        QProcess process;
        // Relative names on the command line, such as "--log trace.log", therefore land in the
        // test's folder, where the test looks for them.
        process.setWorkingDirectory(dir.path());
        process.start(RunBinary, args);
        EXPECT_TRUE(process.waitForStarted(timeoutMs));
        if (!input.isEmpty())
            process.write(input);
        // The pending input is still delivered, then the program sees the end of its standard
        // input. With no input given it sees the end right away.
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(timeoutMs));
        RunResult result;
        // exitCode() has a meaning only after a normal exit, so a crash is mapped to -1.
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        // Blank lines are dropped here, so the line counts and indexes in the tests refer to
        // non-empty lines only.
        result.out = QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        result.err = QString::fromUtf8(process.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
        return result;
    }

    QTemporaryDir dir;
};

// Logged message lines without their time: "Tx Std 100 1 00".
QStringList loggedMessages(const QString &path)
{
    QFile log(path);
    // The failure comes back as a list entry, so the comparison in the test fails and prints the
    // path instead of showing an empty list.
    if (!log.open(QIODevice::ReadOnly))
        return {QStringLiteral("cannot read ") + path};
    QStringList messages;
    // Log lines end in CR LF, and those starting with ';' are not frames. For the rest,
    // simplified() collapses the column padding to single blanks and section(' ', 1) drops the
    // first field, the time.
    for (const QString &line : QString::fromUtf8(log.readAll()).split("\r\n", Qt::SkipEmptyParts))
        if (!line.startsWith(';'))
            messages << line.simplified().section(' ', 1);
    return messages;
}

// The time in this line differs from run to run, so only the text around it is fixed. The anchors
// make the pattern cover the whole line.
const QRegularExpression startLine(QStringLiteral("^Start of measurement at .+\\.$"));
const QRegularExpression endLine(QStringLiteral("^End of measurement at .+\\.$"));

} // namespace

// Expected count: 0x100 goes out once and 0x200 twice, for the two 'k' bytes, which makes 3 sent.
// The loopback returns each frame, which makes 3 received and 6 traced.
TEST_F(TrelvanoRun, CyclicStartMessageAndTriggerKeysFromStandardInput)
{
    // One message goes out at the start and not again (long period); one is
    // sent on each 'k'; 'K' and the unbound bytes send nothing.
    const QString config = writeConfig("bench.trx", {message(0x100, 600000, true, 0), message(0x200, 100, false, 'k')});
    // The period of 600000 ms is ten minutes, so nothing repeats within 1.5 seconds. The log name
    // is relative and is resolved against the working directory set in run.
    const RunResult r = run({config, "--duration", "1.5", "--log", "trace.log"}, "kKxk\n");
    ASSERT_EQ(r.exitCode, 0) << r.err.join('\n').toStdString();
    // The fatal check comes first because the lines below index the list up to r.out[3].
    ASSERT_EQ(r.out.size(), 4) << r.out.join('\n').toStdString();
    EXPECT_TRUE(startLine.match(r.out[0]).hasMatch()) << r.out[0].toStdString();
    EXPECT_EQ(r.out[1], "Using Loopback CAN on channel 1 (500000 bits/sec).");
    EXPECT_TRUE(endLine.match(r.out[2]).hasMatch()) << r.out[2].toStdString();
    EXPECT_EQ(r.out[3], "Tx: 3  Rx: 3  Traced: 6");
    EXPECT_TRUE(r.err.isEmpty());

    // The log file lands where the tool was started, not in the configuration's folder.
    EXPECT_EQ(loggedMessages(dir.filePath("trace.log")), (QStringList{"Tx Std 100 1 00", "Rx Std 100 1 00", "Tx Std 200 1 00", "Rx Std 200 1 00",
                                     "Tx Std 200 1 00", "Rx Std 200 1 00"}));
}

// The configuration's databases load at the start as in the window: a missing
// one is a line of the output, and the measurement runs.
TEST_F(TrelvanoRun, AMissingDatabaseIsALineAndTheRunGoesOn)
{
    // The lambda reads dir while writeConfig runs. The file gone.dbc is never created, so the
    // configuration names a database that does not exist.
    const QString config = writeConfig("db.trx", {message(0x100, 600000, true, 0)}, [&](ExplorerSettings &e) {
        e.Databases << dir.filePath("gone.dbc");
    });
    const RunResult r = run({config, "--duration", "0.3"});
    ASSERT_EQ(r.exitCode, 0) << r.err.join('\n').toStdString();
    ASSERT_GE(r.out.size(), 2) << r.out.join('\n').toStdString();
    // The message shows the path with native separators, so the expected text converts it the same
    // way. It is the first line, ahead of the start line checked below.
    EXPECT_EQ(r.out[0].toStdString(),
              QStringLiteral("[ERROR] Signal database \"%1\" not loaded: the file does not exist.")
                  .arg(QDir::toNativeSeparators(dir.filePath("gone.dbc")))
                  .toStdString());
    EXPECT_TRUE(startLine.match(r.out[1]).hasMatch()) << r.out[1].toStdString();
}

// The filters of the configuration keep received frames out of the trace and
// the log; transmitted frames and the counters are not filtered.
TEST_F(TrelvanoRun, FiltersOfTheConfigurationThinOutTraceAndLog)
{
    const QString config = writeConfig(
        "filtered.trx",
        {message(0x100, 600000, true, 0), message(0x200, 600000, true, 0), message(0x300, 600000, true, 0)}, {},
        [](TMessageFilterManager &filters) {
            // Add returns the handle that Get takes to reach the new filter. The pass filter lets
            // 0x100 and 0x200 through, and the stop filter then takes 0x200 away again, so only
            // 0x100 survives on the receiving side.
            TMessageFilter *pass = filters.Get(filters.Add(QStringLiteral("pass"), ftPass));
            pass->AddId(0x100, false);
            pass->AddId(0x200, false);
            filters.Get(filters.Add(QStringLiteral("stop"), ftStop))->AddId(0x200, false);
        });
    const RunResult r = run({config, "--duration", "0.3", "--log", "filtered.log"});
    ASSERT_EQ(r.exitCode, 0) << r.err.join('\n').toStdString();
    ASSERT_FALSE(r.out.isEmpty());
    // The counters still show all three frames each way. The trace has 3 transmitted frames plus
    // the one received 0x100, which makes 4.
    EXPECT_EQ(r.out.last(), "Tx: 3  Rx: 3  Traced: 4");
    EXPECT_EQ(loggedMessages(dir.filePath("filtered.log")),
              (QStringList{"Tx Std 100 1 00", "Rx Std 100 1 00", "Tx Std 200 1 00", "Tx Std 300 1 00"}));
}

// Checks the timing from both sides: a low minimum count that a slow machine still reaches, and a
// maximum worked out from the times in the log, so the test does not depend on the real length of
// the run.
TEST_F(TrelvanoRun, CyclicMessageRepeatsWithItsPeriod)
{
    const QString config = writeConfig("cyclic.trx", {message(0x7FF, 50, true, 0)});
    const RunResult r = run({config, "--duration", "1", "--log", "cyclic.log"});
    ASSERT_EQ(r.exitCode, 0);
    ASSERT_FALSE(r.out.isEmpty());
    const QRegularExpression summary(QStringLiteral("^Tx: (\\d+)  Rx: (\\d+)  Traced: (\\d+)$"));
    const QRegularExpressionMatch m = summary.match(r.out.last());
    ASSERT_TRUE(m.hasMatch()) << r.out.last().toStdString();
    const int tx = m.captured(1).toInt();
    // Each frame sent comes back once over the loopback, so received equals sent and the trace
    // holds twice that number.
    EXPECT_EQ(m.captured(2).toInt(), tx);
    EXPECT_EQ(m.captured(3).toInt(), 2 * tx);
    // One second at 50 ms would give about 20 transmissions.
    EXPECT_GE(tx, 5); // generous: a loaded machine still ticks

    // Never more than one transmission per period (plus the one at the start),
    // however long the run really took.
    QFile log(dir.filePath("cyclic.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    std::vector<double> times;
    // Only transmitted frames count here; the received copies would double the number. The first
    // field is the time in seconds.
    for (const QString &line : QString::fromUtf8(log.readAll()).split("\r\n", Qt::SkipEmptyParts))
        if (!line.startsWith(';') && line.contains(" Tx "))
            times.push_back(line.simplified().section(' ', 0, 0).toDouble());
    ASSERT_EQ(int(times.size()), tx);
    const double spanMs = (times.back() - times.front()) * 1000.0;
    // Example: with 20 frames from first to last 950 ms apart, the limit is 1 + int(953 / 50) =
    // 20. Were the logged span 949.2 ms through rounding, the 3 ms of slack would still give 20,
    // where without it the limit would drop to 19.
    EXPECT_LE(tx, 1 + int((spanMs + 3.0) / 50.0)); // slack: whole-millisecond due times, log rounding
}

TEST_F(TrelvanoRun, AbortedStartExitsWithOneAfterItsLines)
{
    // The cast forces a hardware number for which no driver can be built. The start therefore
    // fails and the five seconds are never waited for.
    const QString config = writeConfig("nohw.trx", {}, [](ExplorerSettings &e) { e.CanHardware = TCanHardware(7); });
    const RunResult r = run({config, "--duration", "5"});
    EXPECT_EQ(r.exitCode, 1);
    // These lines belong to the measurement's own output, so they arrive on standard output. The
    // next test covers an error thrown by the driver, which arrives on standard error.
    EXPECT_EQ(r.out, (QStringList{"[ERROR] Could not construct CAN driver object.", "Start of measurement aborted."}));
}

TEST_F(TrelvanoRun, DriverRefusingTheChannelExitsWithOne)
{
    // The loopback driver's constructor throws for channel 2. Its text reaches standard error and
    // standard output stays empty, yet the exit code is 1 as for any other start that fails.
    const QString config = writeConfig("channel.trx", {}, [](ExplorerSettings &e) { e.CanChannel = 2; });
    const RunResult r = run({config, "--duration", "5"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.isEmpty());
    ASSERT_EQ(r.err.size(), 1);
    EXPECT_TRUE(r.err[0].contains("Channel not supported by TLoopBackDriver"));
}

TEST_F(TrelvanoRun, UnloadableConfigurationExitsWithTwoAndOneLine)
{
    // Three ways for loading to fail: well-formed XML with another root element, XML that breaks
    // off inside its elements, and a file that is never created.
    QFile wrongRoot(dir.filePath("wrong.trx"));
    ASSERT_TRUE(wrongRoot.open(QIODevice::WriteOnly));
    wrongRoot.write("<?xml version=\"1.0\"?><SETTINGS/>");
    wrongRoot.close();
    QFile broken(dir.filePath("broken.trx"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<CONFIG><MainWindow>");
    broken.close();

    for (const char *name : {"missing.trx", "wrong.trx", "broken.trx"}) {
        SCOPED_TRACE(name);
        const RunResult r = run({dir.filePath(name), "--duration", "0"});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(r.err.size(), 1) << r.err.join('\n').toStdString();
    }
    // Without a configuration argument the command line itself is wrong, which shares exit code 2
    // with the unloadable files.
    const RunResult usage = run({"--duration", "0"});
    EXPECT_EQ(usage.exitCode, 2);
}

// Where the log cannot go is told before the start, with the reason; nothing
// runs, nothing is written, the files of the configuration stay as they are.
TEST_F(TrelvanoRun, LogDestinationIsCheckedBeforeTheStart)
{
    // The configuration names a script so that the check has a second kind of file to protect
    // besides the configuration itself.
    const QString config = writeScriptConfig("log.trx", "s.pas",
                                             "procedure OnStart;\nbegin\nend;\n", {message(0x100, 600000, true, 0)});
    QDir(dir.path()).mkdir("folder.log");
    // Taken before any run, so the comparison after the loop shows whether one of the refused runs
    // touched the file.
    const QByteArray configBytes = [&] {
        QFile f(config);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // The configuration appears twice, once by its plain path and once through "./../" and the
    // folder's own name. The second spelling differs as text but leads to the same file, so
    // comparing path strings alone would not catch it.
    const struct {
        QString log;
        const char *reason;
    } cases[] = {
        {dir.filePath("no/such/folder/x.log"), "the folder does not exist"},
        {dir.filePath("folder.log"), "is a folder"},
        {config, "is the configuration file"},
        {dir.filePath("./../") + QDir(dir.path()).dirName() + "/log.trx", "is the configuration file"},
        {dir.filePath("s.pas"), "is a script of the configuration"},
        {QStringLiteral("/dev/null"), "not a regular file"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.log.toStdString());
        // The format is named explicitly because several destinations have no log extension;
        // otherwise the run could be refused for the extension and not for the destination.
        const RunResult r = run({config, "--duration", "0", "--log", c.log, "--log-format", "trelvano"});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.join('\n').toStdString();
        ASSERT_EQ(r.err.size(), 1);
        EXPECT_TRUE(r.err[0].startsWith("Cannot write the log file ")) << r.err[0].toStdString();
        // Each message ends in its own reason, so a refusal for a different cause does not pass.
        EXPECT_TRUE(r.err[0].endsWith(QStringLiteral(": ") + c.reason + ".")) << r.err[0].toStdString();
    }
    QFile again(config);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), configBytes);
    QFile scriptAgain(dir.filePath("s.pas"));
    ASSERT_TRUE(scriptAgain.open(QIODevice::ReadOnly));
    EXPECT_EQ(scriptAgain.readAll(), QByteArray("procedure OnStart;\nbegin\nend;\n"));

    // A start that aborts leaves an existing log as it was.
    QFile old(dir.filePath("old.log"));
    // Gives the aborted run below an existing file to leave alone. The name passed to it is
    // relative and resolves to this same file through the working directory.
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the last run\n");
    old.close();
    const QString broken = writeConfig("broken.trx", {}, [](ExplorerSettings &e) { e.CanHardware = TCanHardware(7); });
    // Here the destination is acceptable and the start itself fails, hence exit code 1 and not 2.
    // The old contents must survive, so the log may not be emptied before the start has succeeded.
    EXPECT_EQ(run({broken, "--duration", "0", "--log", "old.log"}).exitCode, 1);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("the last run\n"));
}

// The log is written as the frames come: a run killed without warning keeps
// every frame traced before the kill, in whole lines.
TEST_F(TrelvanoRun, ALogCutByAKillKeepsTheFramesBeforeIt)
{
    // At a period of 5 ms, with a sent and a received line each time, the log grows quickly enough
    // to be caught in the middle of the run.
    const QString config = writeConfig("kill.trx", {message(0x123, 5, true, 0)});
    // Driven by hand, since run returns only after the program has ended. No --duration is given,
    // so only the signal stops it.
    QProcess process;
    process.setWorkingDirectory(dir.path());
    process.start(RunBinary, {config, "--log", "kill.log", "--log-format", "candump"});
    ASSERT_TRUE(process.waitForStarted());
    QByteArray out;
    // The bit rate line shows that the measurement has started. waitForReadyRead returns false on
    // a timeout or when the program ends, so the loop cannot wait forever, and the assertion after
    // it reports a missing line.
    while (!out.contains("bits/sec).") && process.waitForReadyRead(20000))
        out += process.readAllStandardOutput();
    ASSERT_TRUE(out.contains("bits/sec).")) << out.toStdString();
    // Wait until some frames are on disk, then kill without warning.
    QFile log(dir.filePath("kill.log"));
    // Polls the size on disk for about two seconds at most. One line is 35 bytes with its CR LF,
    // so 400 bytes are a little over 11 frames.
    for (int i = 0; i < 400 && log.size() < 400; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::kill(pid_t(process.processId()), SIGKILL);
    ASSERT_TRUE(process.waitForFinished(20000));
    // Qt reports a process ended by a signal as CrashExit. This confirms that the program did not
    // finish in order before the kill.
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray bytes = log.readAll();
    // Also catches the case where the polling above gave up before enough was written.
    ASSERT_GE(bytes.size(), 400);
    EXPECT_TRUE(bytes.endsWith("\r\n")) << "whole lines only";
    const QStringList lines = QString::fromLatin1(bytes).split("\r\n", Qt::SkipEmptyParts);
    for (const QString &line : lines)
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\(\\d{10}\\.\\d{6}\\) can0 123#23 [TR]$")).match(line).hasMatch())
            << line.toStdString();
}

// A file size limit (ulimit -f) no longer kills the run in the middle of a
// line: the failed write is told, the run ends in order with exit code 1.
TEST_F(TrelvanoRun, AFileSizeLimitEndsTheLogNotTheRun)
{
    // A sent and a received line of 35 bytes each millisecond would make about 35000 bytes in half
    // a second. The limit of 8192 is passed after some 234 lines, so even a slow machine reaches
    // it.
    const QString config = writeConfig("limit.trx", {message(0x321, 1, true, 0)});
    QProcess process;
    process.setWorkingDirectory(dir.path());
    // Runs in the child process before the program is loaded. The limit therefore applies to the
    // program alone and not to the test process.
    process.setChildProcessModifier([] {
        // Soft and hard limit are the same, in bytes.
        rlimit limit{8192, 8192};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    process.start(RunBinary, {config, "--duration", "0.5", "--log", "limit.log", "--log-format", "candump"});
    ASSERT_TRUE(process.waitForFinished(30000));
    // Writing past the limit raises SIGXFSZ, whose default action ends the process. A normal exit
    // means that the write failed with an error the program could report.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "not killed by SIGXFSZ";
    EXPECT_EQ(process.exitCode(), 1);
    const QStringList err = QString::fromUtf8(process.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(err.size(), 1) << err.join('\n').toStdString();
    EXPECT_TRUE(err[0].startsWith("Could not write the log file ")) << err[0].toStdString();
    EXPECT_TRUE(err[0].endsWith(". It holds the frames before.")) << err[0].toStdString();
    const QStringList out = QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(out.isEmpty());
    // The closing summary shows that the run went through its usual end after the log had failed.
    EXPECT_TRUE(out.last().startsWith("Tx: ")) << out.last().toStdString();
    EXPECT_LE(QFileInfo(dir.filePath("limit.log")).size(), 8192);
}

// Standard output that nobody reads does not hold up the run: the time limit
// ends it, and the lines that found no room are counted on standard error.
TEST_F(TrelvanoRun, AStalledReaderOfTheOutputDoesNotStallTheRun)
{
    // The script writes 20000 lines of 500 characters, ten million in all, which is far more than
    // a pipe holds by default. Standard output is thus certain to fill up while nobody reads it.
    const QString config = writeScriptConfig("chatty.trx", "chatty.pas",
                                             "procedure OnStart;\nvar i: Integer;\nbegin\n"
                                             "  for i := 1 to 20000 do Write(StringOfChar('x', 500));\nend;\n");
    // Plain pipes and fork, because QProcess would read the output into its own buffers while
    // waiting and so remove the very stall this test needs.
    int out[2], err[2];
    ASSERT_EQ(::pipe(out), 0);
    ASSERT_EQ(::pipe(err), 0);
    // Both strings are encoded before the fork, which leaves the child with nothing but a few
    // system calls before it loads the program.
    const QByteArray binary = QFile::encodeName(RunBinary);
    const QByteArray configArg = QFile::encodeName(config);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        // Standard input is at its end from the start, so the run does not depend on the terminal
        // or pipe of the test program.
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, STDIN_FILENO);
        ::execl(binary.constData(), binary.constData(), configArg.constData(), "--duration", "0.3", nullptr);
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    // Nobody reads out[0] while the run goes on.
    int status = 0;
    pid_t done = 0;
    // Polls with WNOHANG for about 20 seconds, so a program blocked on its output becomes a failed
    // test and not a test that hangs.
    for (int i = 0; i < 2000 && done == 0; ++i) {
        done = ::waitpid(child, &status, WNOHANG);
        if (done == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The kill and the second waitpid leave no process behind. done keeps its 0, so the assertion
    // below still reports the hang.
    if (done == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    ASSERT_NE(done, 0) << "the run hung on its output";
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ::fcntl(err[0], F_SETFL, O_NONBLOCK);
    char buffer[4096];
    // The pipe is non-blocking by now: with nothing written, read returns at once without data,
    // errors stays empty and the pattern below fails.
    const ssize_t n = ::read(err[0], buffer, sizeof buffer);
    const QString errors = QString::fromUtf8(buffer, n > 0 ? int(n) : 0);
    // The number depends on how much the pipe took, so the pattern accepts any count. It spans the
    // whole text, so no other line may appear on standard error.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\[ERROR\\] \\d+ output lines were not written: standard output did not take them\\.\n$"))
                    .match(errors).hasMatch())
        << errors.toStdString();
    ::close(out[0]);
    ::close(err[0]);
}

TEST_F(TrelvanoRun, LogFormatByNameAndUnknownExtensionsRefusedBeforeTheStart)
{
    const QString config = writeConfig("fmt.trx", {message(0x100, 600000, true, 0)});
    // The format comes from --log-format here and not from the .txt extension.
    const RunResult named = run({config, "--duration", "0.2", "--log", "trace.txt", "--log-format", "candump"});
    ASSERT_EQ(named.exitCode, 0) << named.err.join('\n').toStdString();
    QFile log(dir.filePath("trace.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(log.readAll()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << "sent and received back by the loopback";
    for (const QString &line : lines)
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\(\\d{10}\\.\\d{6}\\) can0 100#00 [TR]$")).match(line).hasMatch())
            << line.toStdString();

    // The first case has an extension that stands for no known format, the second a usable
    // extension with an unknown format name. In both, the last argument is the text at fault,
    // which is why the first error line is searched for args.last().
    for (const QStringList &args : {QStringList{"--log", "trace.mf4"}, QStringList{"--log", "x.log", "--log-format", "mf4"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const RunResult r = run(QStringList{config, "--duration", "0"} + args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.out.isEmpty()) << "refused before the measurement starts";
        ASSERT_EQ(r.err.size(), 3) << "the reason, the usage, the pointer to --help";
        EXPECT_TRUE(r.err[0].contains(args.last())) << r.err[0].toStdString();
        EXPECT_TRUE(r.err[1].startsWith("Usage: trelvano-run ")) << r.err[1].toStdString();
    }
    // The refusal comes before the log is created, so not even an empty file is left.
    EXPECT_FALSE(QFile::exists(dir.filePath("trace.mf4")));
}

TEST_F(TrelvanoRun, ABlfLogHoldsTheRunsFramesAndItsStartTime)
{
    const QString config = writeConfig("blf.trx", {message(0x100, 600000, true, 0)});
    // Milliseconds turned into microseconds, the unit in which StartTime is compared below.
    const int64_t before = QDateTime::currentMSecsSinceEpoch() * 1000;
    const RunResult r = run({config, "--duration", "0.2", "--log", "trace.blf"});
    ASSERT_EQ(r.exitCode, 0) << r.err.join('\n').toStdString();
    // Reads the file back with the log loader, so the test covers writing and reading together.
    // The empty report checked next means the loader had nothing to remark on.
    TMessageList list;
    TLogLoadReport report;
    ASSERT_TRUE(LoadLogFile(dir.filePath("trace.blf"), list, report)) << report.errorText.toStdString();
    EXPECT_TRUE(report.texts().isEmpty()) << report.texts().join('\n').toStdString();
    ASSERT_EQ(list.Count(), 2) << "sent and received back by the loopback";
    EXPECT_EQ(list.Get(0)->direction, dirTransmitted);
    EXPECT_EQ(list.Get(1)->direction, dirReceived);
    for (int32_t i = 0; i < 2; ++i) {
        // The unary plus makes a temporary value of the id. EXPECT_EQ takes its arguments by
        // reference, and a packed or bit-field member could not be bound that way.
        EXPECT_EQ(+list.Get(i)->msg.id, 0x100u);
        EXPECT_EQ(list.ChannelName(list.Get(i)->channel), "1");
    }
    // The start time must lie between the clock before the run and the clock now, with one
    // millisecond of tolerance at the lower end.
    EXPECT_GE(list.StartTime(), before - 1000);
    EXPECT_LE(list.StartTime(), QDateTime::currentMSecsSinceEpoch() * 1000);
}

TEST_F(TrelvanoRun, FramesTheLogFormatCannotHoldAreLeftOutAndReported)
{
    // A standard frame above 7FF travels on the loopback; candump would write it as another id.
    const QString config = writeConfig("wide.trx", {message(0x100, 600000, true, 0), message(0x800, 600000, true, 0)});
    const RunResult r = run({config, "--duration", "0.2", "--log", "wide.log", "--log-format", "candump"});
    ASSERT_EQ(r.exitCode, 0) << r.err.join('\n').toStdString();
    // One frame left out counts twice, as sent and as received. The exit code stays 0, since the
    // log is complete as far as its format allows.
    const QStringList reported = r.out.filter(QStringLiteral("Left out 2 frames that the log format cannot hold"));
    ASSERT_EQ(reported.size(), 1) << r.out.join('\n').toStdString();
    QFile log(dir.filePath("wide.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(log.readAll()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    for (const QString &line : lines)
        EXPECT_TRUE(line.contains(QLatin1String(" can0 100#00 "))) << line.toStdString();
}

// A script that is no regular file ends the start at once with its reason: a
// FIFO without a writer hung the run past SIGTERM, /dev/zero grew memory.
TEST_F(TrelvanoRun, ScriptThatIsNoRegularFileAbortsTheStart)
{
    // Opening a FIFO for reading normally blocks until a writer appears, and /dev/zero never comes
    // to an end. Both must be refused by the kind of file, before any reading.
    const QString fifo = dir.filePath("fifo.pas");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString &script : {fifo, QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(script.toStdString());
        const QString config = writeConfig("fifo.trx", {}, [&](ExplorerSettings &e) { e.Scripts << script; });
        // A shorter timeout than usual, so a start that hangs fails after ten seconds.
        const RunResult r = run({config, "--duration", "0"}, {}, 10000);
        EXPECT_EQ(r.exitCode, 1);
        ASSERT_EQ(r.err.size(), 1);
        EXPECT_EQ(r.err[0], "Error: Cannot open file \"" + script + "\": not a regular file");
    }
}

TEST_F(TrelvanoRun, SigtermStopsTheRunInOrder)
{
    // The long period allows exactly one transmission however long the start takes, which makes
    // the summary at the end predictable.
    const QString config = writeConfig("term.trx", {message(0x1, 600000, true, 0)});
    QProcess process;
    process.start(RunBinary, {config});
    ASSERT_TRUE(process.waitForStarted());
    QByteArray out;
    while (!out.contains("bits/sec).") && process.waitForReadyRead(20000))
        out += process.readAllStandardOutput();
    ASSERT_TRUE(out.contains("bits/sec).")) << out.toStdString();
    process.terminate(); // SIGTERM
    ASSERT_TRUE(process.waitForFinished(20000));
    // Output already read is not returned again, so the rest is appended to what the waiting loop
    // collected.
    out += process.readAllStandardOutput();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
    // The same four lines as in a run ended by its duration: start, interface, end, summary.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(endLine.match(lines[2]).hasMatch());
    EXPECT_EQ(lines[3], "Tx: 1  Rx: 1  Traced: 2");
}

TEST_F(TrelvanoRun, ScriptsSeeStartKeysAndStop)
{
    QDir(dir.path()).mkpath("cfg");
    // Both files go into a subfolder, while run still starts the program in the folder above it.
    const QString config = writeScriptConfig("cfg/scripted.trx", "cfg/hello.pas",
                                             "procedure OnStart;\nbegin\n  Write('started');\nend;\n"
                                             "procedure OnKey(key: Char);\nbegin\n  Write('key ' + key);\nend;\n"
                                             "procedure OnStop;\nbegin\n  Write('stopping');\nend;\n");
    const RunResult r = run({config, "--duration", "1.5"}, "q");
    ASSERT_EQ(r.exitCode, 0) << r.err.join('\n').toStdString();
    // Two lines come before the script's three and two after them. OnStop writes before the end
    // line, so the script is stopped while the measurement is still open.
    ASSERT_EQ(r.out.size(), 7) << r.out.join('\n').toStdString();
    EXPECT_EQ(r.out[2], "started");
    EXPECT_EQ(r.out[3], "key q");
    EXPECT_EQ(r.out[4], "stopping");
    EXPECT_TRUE(endLine.match(r.out[5]).hasMatch());
}

// On a terminal, keys arrive one by one without Enter and are not echoed;
// Ctrl+C stops the run and the terminal gets its settings back.
TEST_F(TrelvanoRun, TerminalInputIsRawDuringTheRunAndRestoredAfterwards)
{
    const QString config = writeConfig("tty.trx", {message(0x300, 100, false, 'z')});
    // Converted before the fork, so the child has only to load the program.
    const QByteArray binary = RunBinary.toLocal8Bit();
    const QByteArray configArg = config.toLocal8Bit();

    int master = -1;
    // The child gets a new pseudo-terminal as its standard input, output and error. The test holds
    // the other end in master, where it types keys and reads what the terminal shows.
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::execl(binary.constData(), binary.constData(), configArg.constData(), static_cast<char *>(nullptr));
        ::_exit(127);
    }

    QByteArray out;
    // Collects terminal output until the given text appears, the time is up or the other end is
    // closed. Passing nullptr for until means reading for the whole time.
    auto readFor = [&](int ms, const char *until) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < deadline && !(until && out.contains(until))) {
            pollfd p{master, POLLIN, 0};
            // Waits at most 50 ms at a time, so the deadline is checked again even when nothing
            // arrives.
            if (::poll(&p, 1, 50) > 0) {
                char buffer[512];
                const ssize_t n = ::read(master, buffer, sizeof buffer);
                // On Linux, reading the master fails once the child has closed its side. That is
                // the normal end here and not an error.
                if (n <= 0)
                    return;
                out.append(buffer, int(n));
            }
        }
    };

    readFor(20000, "bits/sec).");
    ASSERT_TRUE(out.contains("bits/sec).")) << out.toStdString();
    termios during{};
    ASSERT_EQ(::tcgetattr(master, &during), 0);
    // ICANON off delivers keys without Enter, ECHO off keeps them from being shown.
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);
    // With ISIG on, the terminal itself turns the Ctrl+C byte into SIGINT, which the test relies
    // on further down.
    EXPECT_NE(during.c_lflag & ISIG, 0u);

    ASSERT_EQ(::write(master, "z", 1), 1); // no Enter
    // Gives the program 700 ms to send the message for the key before Ctrl+C arrives, and keeps
    // reading its output meanwhile.
    readFor(700, nullptr);
    ASSERT_EQ(::write(master, "\x03", 1), 1); // Ctrl+C
    readFor(20000, "Traced:");
    termios after{};
    // The result is kept instead of asserted, because the program may have closed its terminal by
    // now. The settings are compared only when they could be read.
    const bool haveAfter = ::tcgetattr(master, &after) == 0;
    // Reads on until the child closes its side, so it cannot block on unread output while waitpid
    // waits for it without a time limit.
    readFor(20000, nullptr);

    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::close(master);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(out.contains("Tx: 1  Rx: 1  Traced: 2")) << out.toStdString();
    // The terminal turns a line feed into CR LF. An echoed key would have appeared directly after
    // the interface line, the last output before it was typed.
    EXPECT_FALSE(out.contains("bits/sec).\r\nz")); // not echoed
    if (haveAfter)
        EXPECT_EQ(after.c_lflag & (ICANON | ECHO), ICANON | ECHO);
}

namespace {

// How an endless OnStart is ended: the end of --duration, SIGINT or SIGTERM.
struct EndlessStop {
    // Becomes the last part of the test's name, so it has to be made of letters, digits or
    // underscores.
    const char *name;
    int signal; // 0: --duration
};

// Joins the fixture with the parameter interface, so the parameterized test can use
// writeScriptConfig and dir as well as GetParam().
class TrelvanoRunEndless : public TrelvanoRun, public ::testing::WithParamInterface<EndlessStop> {};

} // namespace

TEST_P(TrelvanoRunEndless, EndlessScriptIsInterruptedAndTheRunStopsInOrder)
{
    const QString config = writeScriptConfig("spin.trx", "spin.pas",
                                             "procedure OnStart;\nbegin\n  Write('spinning');\n  while True do ;\nend;\n"
                                             "procedure OnStop;\nbegin\n  Write('stopped');\nend;\n");
    QProcess process;
    process.setWorkingDirectory(dir.path());
    QStringList args{config};
    if (GetParam().signal == 0)
        args << "--duration" << "0.3";
    process.start(RunBinary, args);
    ASSERT_TRUE(process.waitForStarted());
    QByteArray out;
    // Waiting for the script's own line makes sure that OnStart is running when the signal is
    // sent, and not still being loaded.
    while (!out.contains("spinning") && process.waitForReadyRead(20000))
        out += process.readAllStandardOutput();
    ASSERT_TRUE(out.contains("spinning")) << out.toStdString();
    if (GetParam().signal != 0)
        ::kill(pid_t(process.processId()), GetParam().signal);
    ASSERT_TRUE(process.waitForFinished(20000));
    out += process.readAllStandardOutput();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
    // Start, interface, the script's line, the interruption, OnStop's line, end and summary. An
    // interrupted OnStart does not keep OnStop from running, and the exit code is still 0.
    ASSERT_EQ(lines.size(), 7) << out.toStdString();
    EXPECT_EQ(lines[2], "spinning");
    EXPECT_EQ(lines[3], "Runtime error: Script interrupted (in 'spin.pas' at 4:9)");
    EXPECT_EQ(lines[4], "stopped");
    EXPECT_TRUE(endLine.match(lines[5]).hasMatch());
    EXPECT_EQ(lines[6], "Tx: 0  Rx: 0  Traced: 0");
}

// The last argument turns each parameter into a name, so a failure shows "sigint" and not just an
// index.
INSTANTIATE_TEST_SUITE_P(Stops, TrelvanoRunEndless,
                         ::testing::Values(EndlessStop{"duration", 0}, EndlessStop{"sigint", SIGINT},
                                           EndlessStop{"sigterm", SIGTERM}),
                         [](const ::testing::TestParamInfo<EndlessStop> &info) { return std::string(info.param.name); });

TEST_F(TrelvanoRun, ReplaysOfTheConfigurationAndTheCommandLineGoOut)
{
    // Three frames, two marked Rx and one Tx. The entry below replays only the received ones, so
    // 0x100 and 0x300 go out and 0x200 is the one reported as filtered.
    QFile asc(dir.filePath("drive.asc"));
    ASSERT_TRUE(asc.open(QIODevice::WriteOnly));
    asc.write("date Tue Dec 15 01:06:18.968 pm 2026\nbase hex  timestamps absolute\n"
              "   0.100000 1  100   Rx   d 1 01\n   0.110000 1  200   Tx   d 1 02\n   0.120000 1  300   Rx   d 1 03\n");
    asc.close();
    QFile log(dir.filePath("bench.log"));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write("(5.000000) can0 7E0#11\n(5.004000) can0 7E8#22\n");
    log.close();
    const QString config = writeConfig("replay.trx", {}, [&](ExplorerSettings &e) {
        TReplayEntry entry;
        entry.file = QFileInfo(asc).absoluteFilePath();
        entry.frames = TReplayFrames::Received;
        e.Replays = {entry};
    });

    // --speed and --loop are meant for bench.log alone: drive.asc must still report just its 2
    // frames. The file gone.asc does not exist, and that costs a line of output but not the run.
    const RunResult r = run({config, "--replay", "bench.log", "--speed", "2", "--loop", "--replay", "gone.asc",
                             "--duration", "0.4", "--log", "out.log"});
    ASSERT_EQ(r.exitCode, 0) << r.out.join('\n').toStdString() << r.err.join('\n').toStdString();
    const QString all = r.out.join('\n');
    EXPECT_TRUE(r.out.contains("[ERROR] Replay file not found: " + dir.filePath("gone.asc"))) << all.toStdString();
    // Searched for among all lines, since the place of the report is not fixed, and only up to the
    // lateness, whose figures vary.
    EXPECT_TRUE(std::any_of(r.out.begin(), r.out.end(), [](const QString &line) {
        return line.startsWith("Replay drive.asc: 2 frames sent, 0 refused and retried (0 refusals), 1 filtered; "
                               "lateness mean ");
    })) << all.toStdString();
    // bench.log loops every 4 ms at twice its speed: far more than its two frames in 0.4 s.
    const QRegularExpression bench(QStringLiteral("^Replay bench.log: (\\d+) frames sent, 0 refused"));
    // Stays 0 when no line matches, so a missing report fails the comparison below too.
    int benchSent = 0;
    for (const QString &line : r.out)
        if (const auto m = bench.match(line); m.hasMatch())
            benchSent = m.captured(1).toInt();
    EXPECT_GT(benchSent, 20) << all.toStdString();

    const QStringList messages = loggedMessages(dir.filePath("out.log"));
    EXPECT_TRUE(messages.contains("Tx Std 100 1 01"));
    EXPECT_TRUE(messages.contains("Tx Std 300 1 03"));
    EXPECT_FALSE(messages.contains("Tx Std 200 1 02"));
    // A replayed frame comes back over the loopback like any other, so it is also in the log as
    // received.
    EXPECT_TRUE(messages.contains("Rx Std 7E8 1 22"));

    // The log may not overwrite a replayed file.
    const RunResult clash = run({config, "--log", dir.filePath("drive.asc")});
    // Refused with the same code as the other unusable log destinations.
    EXPECT_EQ(clash.exitCode, 2);
    EXPECT_NE(clash.err.join('\n').indexOf("a replayed log"), -1) << clash.err.join('\n').toStdString();
}
