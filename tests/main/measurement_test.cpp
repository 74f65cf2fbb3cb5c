// SPDX-License-Identifier: GPL-3.0-or-later
// The measurement control: start (and a start that stops at each of its
// failure points), the frame paths, key presses, the status timer and the stop.

#include "main/measurement.h"
#include "main/measurementpartsstore.h"

#include "can/candriver.h"
#include "can/fakepcan/fakepcan.h"
#include "can/loopbackdriver.h"
#include "can/peakdriver.h"
#include "config/explorersettings.h"
#include "filters/messagefilter.h"
#include "generator/generator.h"
#include "main/busloadestimator.h"
#include "main/measurementview.h"
#include "main/outputlines.h"
#include "main/runningindicator.h"
#include "main/statuspanels.h"
#include "scripting/scripthandler.h"
#include "timing/timemanager.h"
#include "trace/messagelist.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <thread>

namespace {

// Drives a measurement control through start, running and stop, and checks what it leaves in its
// output lines, in a recording view and in the shared parts such as trace, generator and scripts.
// Settings, script files and a substitute driver or clock are put in place before Start, because
// Start is what reads them. A frame transmitted on the loopback driver comes back as a received
// one within the same call, so those tests check results straight away. What depends on a timer or
// a deferred stop needs Qt events to be served first.
void ensureApplication()
{
    // A process may hold one QCoreApplication at a time, and the fixture constructor comes here
    // for each test, so a second call must find the first instance and do nothing.
    if (!QCoreApplication::instance()) {
        // Qt keeps references to argc and argv for the lifetime of the application object, so they
        // are static rather than locals that end with this function.
        static int argc = 1;
        static char name[] = "test_main";
        static char *argv[] = {name, nullptr};
        new QCoreApplication(argc, argv); // lives for the whole test program
    }
}

// Records what the measurement does to the windows, in order.
class RecordingView final : public TMeasurementView {
public:
    // The flag is turned into two different entries, so that a test comparing the whole call list
    // also sees the direction of the switch.
    void setMeasurementActions(bool running) override { log(running ? "actions running" : "actions stopped"); }
    void uncheckTracePause() override { log("uncheck pause"); }
    void traceMeasurementStarted() override { log("trace started"); }
    void traceMeasurementStopped() override { log("trace stopped"); }
    void traceRebuild() override { log("trace rebuild"); }
    void traceResetView() override { log("trace reset view"); }
    bool tracePaused() const override { return paused; }
    // Panel texts and the indicator are stored but not logged. The exact call lists in the tests
    // therefore stay the same however often the status bar is refreshed, and the last text written
    // is the one checked.
    void setStatusPanelText(int panel, const QString &text) override { panels[panel] = text; }
    void setRunningIndicator(QChar indicator) override { this->indicator = indicator; }
    void showConnectionError(const QString &text) override
    {
        log("connection error");
        connectionError = text;
    }
    void reportError(const QString &message) override
    {
        log("error report");
        errors << message;
    }
    void scriptListChanged() override { log("script list changed"); }
    QString configFileName() const override { return config; }

    void log(const char *what) { calls << QString::fromLatin1(what); }

    QStringList calls;
    // Reading a panel that was never written gives an empty string through operator[], so a
    // missing update shows up as a failed comparison and not as a crash.
    std::map<int, QString> panels;
    // Starts as the null character, not '-', so finding '-' after a start proves that the start
    // wrote it.
    QChar indicator;
    QString connectionError;
    QStringList errors;
    bool paused = false;
    // With this name a start makes the program's own folder the current directory; a path to a
    // configuration file selects that file's folder instead.
    QString config = QStringLiteral("Untitled");
};

// A driver whose Connect fails, as an adapter that is not plugged in.
class UnpluggedDriver final : public TCanDriver {
public:
    // The number given here does not reach the messages: the interface name tests use this driver
    // with channel 1 in the settings and expect "(channel 1)" in the text.
    UnpluggedDriver() : TCanDriver(hwPeakUsb, 3) {}
    bool Connect() override { return false; }
};

// A driver that connects and then gives up receiving, as an adapter pulled out.
class GivenUpDriver final : public TCanDriver {
public:
    GivenUpDriver() : TCanDriver(hwPeakUsb, 1) {}
    // Tied to the connection, so that Connect, which is inherited, succeeds and the start
    // completes before the failure can be noticed by a status tick.
    bool ReceptionFailed() const override { return IsConnected(); }
};

// The parts store is a base class, so its members (output, busload, generator, scripts, filters,
// messageList and others) can be used by plain name in the tests. Being a base, it is also built
// before the fixture's own members and destroyed after them.
struct MeasurementFixture : ::testing::Test, TMeasurementPartsStore {
    MeasurementFixture()
    {
        ensureApplication();
        explorer.CanName = QStringLiteral("Loopback CAN");
        explorer.CanHardware = hwLoopback;
        explorer.CanChannel = 1;
        // An index, not a rate: the tests expect 2 to give 500000 bits/sec and 4 to give 125000.
        explorer.CanBaudrate = 2;
    }

    // Built on first use and then kept for the rest of the test. Counters and factories therefore
    // carry over from one Start to the next, which the tests that start twice rely on.
    TMeasurement &measurement()
    {
        if (!m_measurement)
            m_measurement = std::make_unique<TMeasurement>(view, parts(explorer));
        return *m_measurement;
    }

    // Writes a script into the temporary folder and puts it on the script list.
    QString addScript(const QString &name, const QByteArray &source)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this method
        // has to return the path.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(source);
        // Closing flushes the buffered text, so the script is complete on disk before Start loads
        // it.
        file.close();
        explorer.Scripts << path;
        return path;
    }

    // The data length matters to the load checks: a standard frame is taken as 64 bits with 2
    // bytes and as 112 bits with 8, that is 48 bits plus 8 for each byte.
    static TCanMsg frame(uint32_t id, uint8_t dlc = 8)
    {
        TCanMsg msg;
        msg.id = id;
        msg.dlc = dlc;
        return msg;
    }

    QTemporaryDir dir;
    RecordingView view;
    ExplorerSettings explorer;
    // Declared last and so destroyed first, while the view, the settings and the parts it was
    // built from still exist.
    std::unique_ptr<TMeasurement> m_measurement;
};

// The time in these lines differs from run to run, so they are matched by pattern. The anchors
// still reject any extra text before or after.
const QRegularExpression startLine(QStringLiteral("^Start of measurement at .+\\.$"));
const QRegularExpression endLine(QStringLiteral("^End of measurement at .+\\.$"));

} // namespace

TEST_F(MeasurementFixture, LoopbackStartWritesExactlyTheTwoStartLines)
{
    // A leftover line shows that Start empties the output: without that the count below would be
    // 3.
    output.Add(QStringLiteral("left from before"));
    ASSERT_TRUE(measurement().Start());

    ASSERT_EQ(output.Count(), 2);
    EXPECT_TRUE(startLine.match(output.Get(0)).hasMatch()) << output.Get(0).toStdString();
    EXPECT_EQ(output.Get(1), "Using Loopback CAN on channel 1 (500000 bits/sec).");

    EXPECT_TRUE(measurement().MeasurementRunning());
    // Fatal checks, because the lines after them dereference these pointers.
    ASSERT_NE(measurement().Driver(), nullptr);
    ASSERT_NE(measurement().TimeManager(), nullptr);
    EXPECT_TRUE(measurement().Driver()->IsConnected());
    // Driver, busload, generator and scripts must share one time manager, since their times are
    // compared with each other. The checks compare pointers, so an equal but separate clock would
    // fail.
    EXPECT_EQ(measurement().Driver()->timeManager(), measurement().TimeManager());
    EXPECT_EQ(busload.TimeManager, measurement().TimeManager());
    EXPECT_EQ(busload.BitRate, 500000);
    EXPECT_EQ(generator.Driver(), measurement().Driver());
    EXPECT_EQ(generator.TimeManager(), measurement().TimeManager());
    EXPECT_TRUE(generator.MeasurementRunning());
    EXPECT_EQ(generator.TimerIndex(), 0); // the generator's timer comes first
    EXPECT_EQ(scripts.Driver(), measurement().Driver());
    EXPECT_EQ(scripts.TimeManager(), measurement().TimeManager());
    EXPECT_EQ(scripts.Output, &output);
    // Scripts get the address of the settings' own list and not a copy, so a change to that list
    // is seen on both sides.
    EXPECT_EQ(scripts.ScriptFiles, &explorer.Scripts);
    EXPECT_TRUE(measurement().StatusTimerActive());

    // The whole list is compared, so this also proves that no error report and no script list
    // change took place during a normal start.
    EXPECT_EQ(view.calls, (QStringList{"actions running", "uncheck pause", "trace started"}));
    EXPECT_EQ(view.indicator, QChar('-'));
    EXPECT_EQ(view.panels[1], "Tx: 0");
    EXPECT_EQ(view.panels[2], "Rx: 0");
    EXPECT_EQ(view.panels[4], "00:00:00");
    EXPECT_EQ(view.panels[5], "Busload 0%");
    measurement().Stop();
}

TEST_F(MeasurementFixture, AMissingDatabaseIsOneLineAndTheMeasurementStarts)
{
    const QString dbc = dir.filePath(QStringLiteral("body.dbc"));
    QFile file(dbc);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The message number in a DBC file is decimal: 256 is the 0x100 looked up below.
    file.write("VERSION \"\"\n\nBU_: ECU\n\nBO_ 256 Engine: 8 ECU\n SG_ Speed : 0|8@1+ (1,0) [0|255] \"\" ECU\n");
    file.close();
    const QString gone = dir.filePath(QStringLiteral("gone.dbc"));
    explorer.Databases = {dbc, gone};
    ASSERT_TRUE(measurement().Start());
    // Three lines: the missing database first, then the two start lines. The database that does
    // exist adds no line of its own.
    ASSERT_EQ(output.Count(), 3);
    EXPECT_EQ(output.Get(0).toStdString(),
              QStringLiteral("[ERROR] Signal database \"%1\" not loaded: the file does not exist.")
                  .arg(QDir::toNativeSeparators(gone))
                  .toStdString());
    EXPECT_TRUE(startLine.match(output.Get(1)).hasMatch()) << output.Get(1).toStdString();
    EXPECT_NE(databases.Set().find(0x100, false), nullptr);
    measurement().Stop();
    // Unchanged files are not read again, and the missing one is named again.
    ASSERT_TRUE(measurement().Start());
    EXPECT_TRUE(output.Get(0).startsWith(QStringLiteral("[ERROR] Signal database")));
    measurement().Stop();
}

TEST_F(MeasurementFixture, UsingLineNamesChannelAndBitRate)
{
    explorer.CanName = QStringLiteral("My bench");
    explorer.CanBaudrate = 4;
    ASSERT_TRUE(measurement().Start());
    EXPECT_EQ(output.Get(1), "Using My bench on channel 1 (125000 bits/sec).");
    EXPECT_EQ(busload.BitRate, 125000);
    measurement().Stop();
}

TEST_F(MeasurementFixture, UnknownHardwareAbortsTheStart)
{
    // A hardware value the built-in driver factory does not build. No substitute factory is set
    // here, so the start fails at the construction step.
    explorer.CanHardware = TCanHardware(5);
    EXPECT_FALSE(measurement().Start());
    EXPECT_EQ(output.lines(), (QStringList{"[ERROR] Could not construct CAN driver object.",
                                           "Start of measurement aborted."}));
    EXPECT_FALSE(measurement().MeasurementRunning());
    EXPECT_EQ(measurement().Driver(), nullptr);
    EXPECT_EQ(measurement().TimeManager(), nullptr);
    // The abort comes before the view is touched, so there is nothing in the windows to undo.
    EXPECT_TRUE(view.calls.isEmpty());
}

TEST_F(MeasurementFixture, DriverRefusingTheChannelGoesToTheErrorReport)
{
    // The loopback driver refuses channel 2. Unlike unknown hardware, this refusal arrives as a
    // message for the view's error report, and the output gets neither an error line nor the
    // "aborted" line.
    explorer.CanChannel = 2;
    EXPECT_FALSE(measurement().Start());
    EXPECT_EQ(output.Count(), 0);
    EXPECT_EQ(view.errors, (QStringList{"Channel not supported by TLoopBackDriver"}));
    EXPECT_EQ(measurement().Driver(), nullptr);
    EXPECT_FALSE(measurement().MeasurementRunning());
}

TEST_F(MeasurementFixture, FailedConnectReportsAndLeavesCountersAsTheyWere)
{
    // A first measurement leaves counters behind.
    ASSERT_TRUE(measurement().Start());
    measurement().Driver()->Transmit(frame(0x10));
    measurement().Stop();
    // Stop leaves the counter at 1. The failed start below must not change it, and the check is
    // only meaningful with a value other than 0.
    ASSERT_EQ(measurement().TxCount(), 1u);

    explorer.CanName = QStringLiteral("PEAK CAN USB");
    explorer.CanHardware = hwPeakUsb;
    explorer.CanChannel = 3;
    // A driver factory fills the pointer it is handed and returns true when a driver could be
    // built. Here construction succeeds, so the start gets as far as Connect and fails there.
    measurement().SetDriverFactory([](std::unique_ptr<TCanDriver> &driver, int32_t, int32_t) {
        driver = std::make_unique<UnpluggedDriver>();
        return true;
    });
    // Drops the calls of the first measurement, so the list below holds those of the failed start
    // alone.
    view.calls.clear();
    EXPECT_FALSE(measurement().Start());
    EXPECT_EQ(output.lines(), (QStringList{"[ERROR] Could not connect to PEAK CAN USB (channel 3).",
                                           "Start of measurement aborted."}));
    EXPECT_EQ(view.calls, (QStringList{"connection error"}));
    EXPECT_EQ(view.connectionError, "Could not connect to PEAK CAN USB (channel 3).");
    EXPECT_EQ(measurement().Driver(), nullptr);
    EXPECT_EQ(measurement().TimeManager(), nullptr);
    EXPECT_EQ(measurement().TxCount(), 1u);
    EXPECT_EQ(view.panels[1], "Tx: 0"); // the status bar was reset first
}

// The interface name is the user's text: "%" signs in it are printed as they stand.
class InterfaceNameFixture : public MeasurementFixture, public ::testing::WithParamInterface<const char *> {};

TEST_P(InterfaceNameFixture, NameIsPrintedLiterallyInTheStartLine)
{
    explorer.CanName = QString::fromUtf8(GetParam());
    ASSERT_TRUE(measurement().Start());
    // The expected text is joined with + and not with arg(), so the percent signs in the name
    // cannot be replaced in the expectation either. For the name "%1" it reads "Using %1 on
    // channel 1 (500000 bits/sec).".
    EXPECT_EQ(output.Get(1), QStringLiteral("Using ") + explorer.CanName +
                                 QStringLiteral(" on channel 1 (500000 bits/sec)."));
    measurement().Stop();
}

TEST_P(InterfaceNameFixture, NameIsPrintedLiterallyWhenTheConnectFails)
{
    explorer.CanName = QString::fromUtf8(GetParam());
    measurement().SetDriverFactory([](std::unique_ptr<TCanDriver> &driver, int32_t, int32_t) {
        driver = std::make_unique<UnpluggedDriver>();
        return true;
    });
    EXPECT_FALSE(measurement().Start());
    const QString where = explorer.CanName + QStringLiteral(" (channel 1).");
    EXPECT_EQ(output.lines(), (QStringList{QStringLiteral("[ERROR] Could not connect to ") + where,
                                           QStringLiteral("Start of measurement aborted.")}));
    // The view gets the same sentence as the output, but without the "[ERROR] " prefix.
    EXPECT_EQ(view.connectionError, QStringLiteral("Could not connect to ") + where);
}

// These names look like QString::arg placeholders. If the text were filled by chained arg() calls,
// with the name first, "Loop %2 %3 CAN" would take the channel and the bit rate into the name and
// become "Loop 1 500000 CAN". "%L1" is the localized form of a placeholder, and "%%" and "%0"
// cover signs next to it.
INSTANTIATE_TEST_SUITE_P(PercentSigns, InterfaceNameFixture,
                         ::testing::Values("Loop %2 %3 CAN", "%1", "100% load %L1", "%%", "%99 %0 %"));

TEST_F(MeasurementFixture, ScriptCompileErrorAbortsTheStart)
{
    addScript("good.pas", "procedure OnStart;\nbegin\nend;\n");
    // An undeclared identifier makes this script fail to compile. One bad script is enough to
    // refuse the start, although good.pas compiles, and the message names the file without its
    // folder.
    addScript("bad.pas", "procedure OnStart;\nbegin\n  undefinedThing;\nend;\n");
    EXPECT_FALSE(measurement().Start());
    EXPECT_EQ(output.lines(), (QStringList{"[ERROR] Scripts not loaded due to compile error in 'bad.pas'",
                                           "Start of measurement aborted."}));
    EXPECT_EQ(measurement().Driver(), nullptr);
    EXPECT_FALSE(measurement().MeasurementRunning());
}

TEST_F(MeasurementFixture, MissingScriptsLeaveTheListBeforeLoadingAndAreNamedOnce)
{
    // This file is never created. It stands for a script that vanished after it was put on the
    // list, while the next line stands for one already missing when the configuration was loaded.
    explorer.Scripts << dir.filePath("gone.pas");
    explorer.MissingScripts << QStringLiteral("Scripts\\never.pas"); // as the loaded file named it
    ASSERT_TRUE(measurement().Start());
    EXPECT_TRUE(explorer.Scripts.isEmpty());
    EXPECT_EQ(view.calls.first(), "script list changed");
    // Two "not found" lines and the two start lines. Those known to be missing from loading come
    // first, and their path is printed with its backslash unchanged.
    ASSERT_EQ(output.Count(), 4);
    EXPECT_EQ(output.Get(0).toStdString(), "[ERROR] Script file not found: Scripts\\never.pas");
    EXPECT_EQ(output.Get(1), "[ERROR] Script file not found: " + dir.filePath("gone.pas"));
    EXPECT_TRUE(startLine.match(output.Get(2)).hasMatch());
    measurement().Stop();

    // The second start has nothing left to name, so its first line is the start line again.
    ASSERT_TRUE(measurement().Start());
    EXPECT_TRUE(startLine.match(output.Get(0)).hasMatch());
    measurement().Stop();
}

TEST_F(MeasurementFixture, LoopbackFrameIsCountedTracedTwiceAndSeenOnceByScripts)
{
    addScript("echo.pas", "procedure OnMessage(msg: TScriptMsg);\nbegin\n  Write('seen ' + IntToHex(msg.id, 3));\nend;\n");
    ASSERT_TRUE(measurement().Start());
    const int linesBefore = output.Count();

    // One call produces the transmitted entry, then the received entry, and runs OnMessage before
    // it returns, so no events need to be served before the checks.
    ASSERT_TRUE(measurement().Driver()->Transmit(frame(0x123, 2)));

    EXPECT_EQ(measurement().TxCount(), 1u);
    EXPECT_EQ(measurement().RxCount(), 1u);
    ASSERT_EQ(messageList.Count(), 2);
    EXPECT_EQ(messageList.Get(0)->direction, dirTransmitted);
    EXPECT_EQ(messageList.Get(1)->direction, dirReceived);
    EXPECT_EQ(+messageList.Get(1)->msg.id, 0x123u); // a copy: stored records are packed
    EXPECT_EQ(busload.BitCount, 2 * 64u); // a standard frame of 2 bytes is 64 bits, counted in both directions
    // One new line for two trace entries: OnMessage is called for the received direction and not
    // for the transmitted one.
    ASSERT_EQ(output.Count(), linesBefore + 1);
    EXPECT_EQ(output.Get(linesBefore), "seen 123");
    measurement().Stop();
}

TEST_F(MeasurementFixture, FilteredFrameStillCountsButIsNotTraced)
{
    const int stop = filters.Add(QStringLiteral("stop 100"), ftStop);
    filters.Get(stop)->AddId(0x100, false);
    ASSERT_TRUE(measurement().Start());
    const uint64_t bitsBefore = busload.BitCount;
    // Hands the frame to the receive path directly, without the driver, so there is no transmitted
    // twin in the counters or the trace.
    measurement().HandleMsgReceived(frame(0x100));
    EXPECT_EQ(measurement().RxCount(), 1u);
    EXPECT_GT(busload.BitCount, bitsBefore);
    EXPECT_EQ(messageList.Count(), 0);
    measurement().HandleMsgTransmitted(frame(0x100)); // transmitted frames pass no filter
    EXPECT_EQ(messageList.Count(), 1);
    measurement().Stop();
}

TEST_F(MeasurementFixture, KeyPressesReachTheGeneratorOnlyWhileRunning)
{
    TTreeData keyed;
    keyed.msg.id = 0x42;
    keyed.key = 'a';
    generator.List().Append(keyed);

    // Not running yet, so the entry's own send count must stay at 0.
    measurement().KeyPress('a');
    EXPECT_EQ(generator.List().Get(0).count, 0u);

    ASSERT_TRUE(measurement().Start());
    measurement().KeyPress('a');
    // Keys are case sensitive: the entry is bound to 'a', so of these two presses one sends and
    // the transmit counter ends at 1.
    measurement().KeyPress('A');
    EXPECT_EQ(measurement().TxCount(), 1u);
    EXPECT_EQ(measurement().RxCount(), 1u);
    measurement().Stop();

    measurement().KeyPress('a');
    // Still the one send from the run: the press after the stop added nothing, and the stop did
    // not reset the entry's count.
    EXPECT_EQ(generator.List().Get(0).count, 1u);
}

TEST_F(MeasurementFixture, ScriptErrorsInOnStartAndOnKeyAreReportedAndTheRunGoesOn)
{
    addScript("fail.pas",
              "procedure OnStart;\nvar a, b: Integer;\nbegin\n  a := 0;\n  b := 10 div a;\nend;\n"
              "procedure OnKey(key: Char);\nvar a: Integer;\nbegin\n  a := 0;\n  a := 1 div a;\nend;\n");
    ASSERT_TRUE(measurement().Start());
    // The division by zero in OnStart is reported once through the view, and Start still returns
    // true. A runtime error is thus treated differently from a compile error, which aborts the
    // start.
    EXPECT_EQ(view.errors.size(), 1);
    EXPECT_TRUE(measurement().MeasurementRunning());
    measurement().KeyPress('x');
    EXPECT_EQ(view.errors.size(), 2);
    measurement().Stop();
}

TEST_F(MeasurementFixture, ScriptErrorInOnStopDoesNotKeepTheMeasurementRunning)
{
    addScript("stop.pas", "procedure OnStop;\nvar a: Integer;\nbegin\n  a := 0;\n  a := 1 div a;\nend;\n");
    ASSERT_TRUE(measurement().Start());
    measurement().Stop();
    EXPECT_FALSE(measurement().MeasurementRunning());
    EXPECT_EQ(measurement().Driver(), nullptr);
    ASSERT_GE(output.Count(), 2);
    // The error stands just before the end line, which shows that OnStop runs before the end of
    // the measurement is written.
    EXPECT_TRUE(output.Get(output.Count() - 2).startsWith("Runtime error: "));
    EXPECT_TRUE(endLine.match(output.Get(output.Count() - 1)).hasMatch());
    // The scripts are unloaded although OnStop failed half way.
    EXPECT_EQ(scripts.LoadedCount(), 0);
}

// Every script's OnStart runs before any script sees a frame: the generator's
// first frames and a frame another script sends in its OnStart wait.
TEST_F(MeasurementFixture, OnMessageComesOnlyAfterEveryScriptsOnStart)
{
    TTreeData cyclic;
    cyclic.msg = frame(0x100, 0);
    cyclic.period = 600000;
    // A running entry sends its first frame as part of the start. That 0x100 and the 0x200 from
    // a.pas make up the two received frames expected below.
    cyclic.running = true;
    generator.List().Append(cyclic);
    // A template: arg() replaces each %1 with the script's name. The ready flag is set in OnStart,
    // so a frame delivered too early would give a line ending in "before its start" and break the
    // comparison.
    const QByteArray watcher = "var ready: Boolean;\n"
                               "procedure OnStart;\nbegin\n  ready := True;\n  Write('start %1');\nend;\n"
                               "procedure OnMessage(msg: TScriptMsg);\nbegin\n"
                               "  if ready then Write('%1 sees ' + IntToHex(msg.id, 3))\n"
                               "  else Write('%1 sees ' + IntToHex(msg.id, 3) + ' before its start');\nend;\n";
    addScript("a.pas", "procedure OnStart;\nvar m: TScriptMsg;\nbegin\n  m.id := $200;\n  m.dlc := 0;\n"
                       "  m.ext := False;\n  SendMessage(m);\nend;\n");
    addScript("b.pas", QString::fromLatin1(watcher).arg("b").toLatin1());
    ASSERT_TRUE(measurement().Start()) << output.lines().join('\n').toStdString();
    // mid(2) skips the two start lines. The waiting frames are delivered in order, the generator's
    // 0x100 ahead of the 0x200 sent in OnStart of a.pas, and both after "start b".
    EXPECT_EQ(output.lines().mid(2), (QStringList{"start b", "b sees 100", "b sees 200"}));
    EXPECT_EQ(measurement().RxCount(), 2u);

    // Afterwards frames go straight through.
    ASSERT_TRUE(measurement().Driver()->Transmit(frame(0x300, 0)));
    EXPECT_EQ(output.lines().last(), "b sees 300");
    measurement().Stop();
}

// Only so many frames wait; the rest are counted in one line, never lost
// without a word.
TEST_F(MeasurementFixture, FramesBeyondWhatWaitsForTheStartAreReported)
{
    // Each frame sent here returns through the loopback as received while the scripts are still
    // starting. Of the 10005 frames, 10000 are held and later delivered, and the other 5 make up
    // the number in the error line.
    addScript("flood.pas", "procedure OnStart;\nvar m: TScriptMsg; i: Integer;\nbegin\n  m.id := 1;\n  m.dlc := 0;\n"
                           "  m.ext := False;\n  for i := 1 to 10005 do SendMessage(m);\nend;\n"
                           "var seen: Integer;\n"
                           "procedure OnMessage(msg: TScriptMsg);\nbegin\n  seen := seen + 1;\nend;\n"
                           "procedure OnStop;\nbegin\n  Write('seen ' + IntToStr(seen));\nend;\n");
    ASSERT_TRUE(measurement().Start()) << output.lines().join('\n').toStdString();
    EXPECT_EQ(output.lines().last(),
              "[ERROR] 5 frames received while the scripts started did not reach OnMessage.");
    measurement().Stop();
    // The script counts what OnMessage really got and writes it in OnStop, so the figure can be
    // read after the stop. It is not the last line, because the end line follows it.
    EXPECT_TRUE(output.lines().contains("seen 10000"));
}

TEST_F(MeasurementFixture, FramesSentInOnStartAndOnStopAreTransmittedAndTraced)
{
    addScript("send.pas",
              "procedure Send(id: Integer);\nvar m: TScriptMsg;\nbegin\n  m.id := id;\n  m.dlc := 0;\n  m.ext := False;\n"
              "  SendMessage(m);\nend;\n"
              "procedure OnStart;\nbegin\n  Send($11);\nend;\n"
              "procedure OnStop;\nbegin\n  Send($22);\nend;\n");
    ASSERT_TRUE(measurement().Start()) << output.lines().join('\n').toStdString();
    EXPECT_EQ(measurement().TxCount(), 1u);
    measurement().Stop();
    // The frame sent in OnStop still goes out and is counted, so the driver must stay connected
    // until the scripts' OnStop has run.
    EXPECT_EQ(measurement().TxCount(), 2u);
    EXPECT_EQ(measurement().RxCount(), 2u);
    // Two frames in two directions each: entries 0 and 1 belong to 0x11, entries 2 and 3 to 0x22.
    ASSERT_EQ(messageList.Count(), 4);
    EXPECT_EQ(+messageList.Get(0)->msg.id, 0x11u); // copies: stored records are packed
    EXPECT_EQ(+messageList.Get(2)->msg.id, 0x22u);
    EXPECT_EQ(view.panels[1], "Tx: 2"); // the final status shows the OnStop frame
}

TEST_F(MeasurementFixture, StopRunsItsStepsAndKeepsTheFinalCounters)
{
    ASSERT_TRUE(measurement().Start());
    TTreeData cyclic;
    cyclic.running = true;
    generator.List().Append(cyclic); // appended after the start: only keys could send it
    measurement().Driver()->Transmit(frame(1));
    measurement().Driver()->Transmit(frame(2));
    view.calls.clear();

    measurement().Stop();

    // The order matters here: the trace is told that the measurement has stopped before it is
    // rebuilt.
    EXPECT_EQ(view.calls, (QStringList{"actions stopped", "uncheck pause", "trace stopped", "trace rebuild"}));
    EXPECT_TRUE(endLine.match(output.lines().last()).hasMatch());
    EXPECT_FALSE(measurement().MeasurementRunning());
    EXPECT_FALSE(measurement().StatusTimerActive());
    EXPECT_EQ(measurement().Driver(), nullptr);
    EXPECT_EQ(measurement().TimeManager(), nullptr);
    EXPECT_FALSE(generator.MeasurementRunning());
    // Driver and time manager are destroyed by the stop, so the parts that were given pointers to
    // them must have let go, or they would be left pointing at freed objects.
    EXPECT_EQ(busload.TimeManager, nullptr);
    EXPECT_EQ(generator.Driver(), nullptr);
    EXPECT_EQ(generator.TimeManager(), nullptr);
    EXPECT_EQ(scripts.Driver(), nullptr);
    EXPECT_EQ(view.panels[1], "Tx: 2");
    EXPECT_EQ(view.panels[2], "Rx: 2");
    EXPECT_EQ(view.panels[5], "Busload 0%");
    EXPECT_EQ(view.indicator, QChar('-'));
    EXPECT_EQ(messageList.Count(), 4); // the trace stays until the next start

    measurement().Stop(); // a second stop does nothing
    // Still the four calls of the first stop, so a repeated Stop has no effect on the view.
    EXPECT_EQ(view.calls.size(), 4);
}

TEST_F(MeasurementFixture, TimerTickTurnsTheIndicatorAndFreezesCountersWhilePaused)
{
    ASSERT_TRUE(measurement().Start());
    // Four characters, since the double backslash is one. The start shows '-', the last of them,
    // so the first tick wraps round to the backslash and the fourth comes back to '-'.
    const QString spinner = QStringLiteral("\\|/-");
    for (int i = 0; i < 4; ++i) {
        measurement().TimerTick();
        EXPECT_EQ(view.indicator, spinner.at(i));
    }
    measurement().Driver()->Transmit(frame(7));
    view.paused = true;
    measurement().TimerTick();
    // The frame has been counted, but a paused tick does not write the panel. The next tick after
    // the pause shows the current count, so nothing is lost.
    EXPECT_EQ(view.panels[1], "Tx: 0");
    view.paused = false;
    measurement().TimerTick();
    EXPECT_EQ(view.panels[1], "Tx: 1");
    EXPECT_EQ(view.panels[2], "Rx: 1");
    measurement().Stop();
}

// The figure the status bar shows for frames sent on a running loopback
// measurement: each frame is on the bus once as transmitted and once as
// received, and a received frame that the filters keep out of the trace counts
// all the same.
TEST_F(MeasurementFixture, BusloadPanelCountsBothDirectionsOfTheLoopback)
{
    int64_t clockUs = 5000000;
    // Replaces the load estimator's clock with this local variable in microseconds. It is captured
    // by reference, so adding to clockUs moves time on exactly, without any waiting.
    busload.TimeSource = [&] { return clockUs; };
    filters.Get(filters.Add(QStringLiteral("stop 200"), ftStop))->AddId(0x200, false);
    ASSERT_TRUE(measurement().Start()); // 500000 bits/sec
    for (int i = 0; i < 25; ++i) {
        ASSERT_TRUE(measurement().Driver()->Transmit(frame(0x100)));
        ASSERT_TRUE(measurement().Driver()->Transmit(frame(0x200)));
    }
    clockUs += 100000;
    measurement().TimerTick();
    // 100 frames of 112 bits in 100 ms: 11200 of 50000 bits, 22.4%.
    EXPECT_EQ(view.panels[StatusPanelBusload], "Busload 22%");
    EXPECT_EQ(view.panels[StatusPanelTx], "Tx: 50");
    EXPECT_EQ(view.panels[StatusPanelRx], "Rx: 50");
    // 50 transmitted entries plus the 25 received frames with id 0x100. The received 0x200 frames
    // are kept out by the stop filter, though the Rx panel counts them.
    EXPECT_EQ(messageList.Count(), 75);

    clockUs += 500000; // a quiet half second
    measurement().TimerTick();
    // The load covers the time since the last update and not the whole run, so a quiet stretch
    // brings it down to 0.
    EXPECT_EQ(view.panels[StatusPanelBusload], "Busload 0%");
    measurement().Stop();
}

// The running time goes on while the trace is paused; the counters and the
// load wait for the pause to end.
TEST_F(MeasurementFixture, RunningTimeCountsOnWhileTheTraceIsPaused)
{
    ASSERT_TRUE(measurement().Start());
    view.paused = true;
    ASSERT_TRUE(measurement().Driver()->Transmit(frame(7)));
    QElapsedTimer clock;
    clock.start();
    // Serves events until the timer itself has changed the panel, with a limit of 5 seconds so
    // that a timer that never fires fails the test and does not hang it.
    while (view.panels[StatusPanelTime] == "00:00:00" && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100); // the 500 ms status timer
    EXPECT_EQ(view.panels[StatusPanelTime], "00:00:01");
    // The measurement began slightly before this clock did, so its first second can be over at a
    // little under 1000 ms here.
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_EQ(view.panels[StatusPanelTx], "Tx: 0");
    EXPECT_EQ(view.panels[StatusPanelRx], "Rx: 0");

    view.paused = false;
    // An explicit tick, so the counters can be checked at once without waiting for the next timer
    // event.
    measurement().TimerTick();
    EXPECT_EQ(view.panels[StatusPanelTx], "Tx: 1");
    EXPECT_EQ(view.panels[StatusPanelRx], "Rx: 1");
    measurement().Stop();
    EXPECT_EQ(view.panels[StatusPanelTime], "00:00:01"); // the stopped status bar keeps it
}

// The running time is kept in 64 bits: a clock past 2^32 ms (49.7 days) is
// not cut to its lower 32 bits.
TEST_F(MeasurementFixture, StartTimePastTwoToTheThirtyTwoMillisecondsIsKeptWhole)
{
    // 4294967296 + 3600000 = 4298567296 ms. Cut to 32 bits, this would be 3600000, which the
    // comparison below would catch.
    constexpr int64_t originMs = (int64_t(1) << 32) + 3600 * 1000;
    // The time manager takes its origin in microseconds, hence the factor of 1000 on the
    // millisecond value.
    measurement().SetTimeManagerFactory([] { return std::make_unique<TTimeManager>(originMs * 1000); });
    ASSERT_TRUE(measurement().Start());
    EXPECT_GE(measurement().StartTimeMs(), uint64_t(originMs));
    measurement().UpdateStatusBar();
    // The panel shows the time since the start and not the clock itself, so it reads zero however
    // large the origin is.
    EXPECT_EQ(view.panels[4], "00:00:00");
    measurement().Stop();
}

// A trace without memory for the next frame stops the measurement with a
// line that says what it keeps, instead of dropping frames without a word.
TEST_F(MeasurementFixture, OutOfMemoryStopsTheMeasurementAndKeepsTheTrace)
{
    // One chunk keeps the trace small, so the out-of-memory path is reached quickly without using
    // up real memory.
    messageList.SetChunkLimit(1);
    bool stoppedByItself = false;
    QObject::connect(&measurement(), &TMeasurement::stoppedByItself, [&] { stoppedByItself = true; });
    ASSERT_TRUE(measurement().Start());
    int sent = 0;
    // The loop ends when the trace reports that it is full, so the test need not know how many
    // entries a chunk holds. The upper bound keeps it from running forever if that never happens.
    while (!messageList.OutOfMemory() && sent < 1000000) {
        // Transmit must succeed even for the frame that no longer fits: a full trace is not a
        // failure to send. The ids cycle through 0x100 to 0x10F.
        ASSERT_TRUE(measurement().Driver()->Transmit(frame(0x100 + uint32_t(sent % 16), 1)));
        ++sent;
    }
    const int32_t kept = messageList.Count();
    ASSERT_GT(kept, 0);
    const QString line = QStringLiteral("[ERROR] Out of memory: the measurement stops. The trace keeps its %1 messages.")
                             .arg(kept);
    EXPECT_EQ(output.lines().filter(QStringLiteral("Out of memory")), QStringList{line});
    EXPECT_TRUE(measurement().MeasurementRunning()); // the frame's driver call is not torn down under it
    measurement().Driver()->Transmit(frame(0x200, 1)); // still not stored, told once only
    // The stop was put off to the event loop, and serving events here is what carries it out.
    QCoreApplication::processEvents();
    EXPECT_FALSE(measurement().MeasurementRunning());
    EXPECT_TRUE(stoppedByItself);
    EXPECT_TRUE(measurement().StoppedOutOfMemory());
    EXPECT_EQ(messageList.Count(), kept);
    EXPECT_EQ(output.lines().filter(QStringLiteral("Out of memory")).size(), 1);
    EXPECT_TRUE(endLine.match(output.lines().last()).hasMatch());
}

TEST_F(MeasurementFixture, StatusTimerRunsEveryHalfSecond)
{
    ASSERT_TRUE(measurement().Start());
    QElapsedTimer clock;
    clock.start();
    // Waits for the indicator to leave the '-' set by the start, so the change can come from the
    // timer alone. It gives up after 5 seconds.
    while (view.indicator == QChar('-') && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    EXPECT_EQ(view.indicator, QChar('\\'));
    // Below 500 on purpose: the timer was started a little before this clock, and Qt's coarse
    // timers may fire up to 5% early.
    EXPECT_GE(clock.elapsed(), 400);
    measurement().Stop();
}

TEST_F(MeasurementFixture, NextStartBeginsAfreshWithNewDriverAndClearedTrace)
{
    ASSERT_TRUE(measurement().Start());
    measurement().Driver()->Transmit(frame(1));
    measurement().Stop();
    ASSERT_EQ(messageList.Count(), 2);

    ASSERT_TRUE(measurement().Start());
    EXPECT_EQ(output.Count(), 2);
    EXPECT_EQ(messageList.Count(), 0);
    EXPECT_EQ(measurement().TxCount(), 0u);
    EXPECT_EQ(measurement().RxCount(), 0u);
    // The generator's timer is first again, as in a first start, so timers from the previous run
    // have not piled up.
    EXPECT_EQ(generator.TimerIndex(), 0);
    measurement().Stop();
}

TEST_F(MeasurementFixture, ConfigurationFolderBecomesTheCurrentDirectory)
{
    const QString config = dir.filePath("bench.trx");
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    view.config = config;
    // The current directory belongs to the whole process, so it is remembered here and put back at
    // the end for the tests that follow.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(measurement().Start());
    // The temporary folder may be reached through a symbolic link, while the current path can come
    // back resolved, so the canonical form is compared.
    EXPECT_EQ(QDir::currentPath(), QDir(dir.path()).canonicalPath());
    measurement().Stop();

    view.config = QStringLiteral("Untitled");
    ASSERT_TRUE(measurement().Start());
    EXPECT_EQ(QDir::currentPath(), QCoreApplication::applicationDirPath());
    measurement().Stop();
    QDir::setCurrent(before);
}

TEST_F(MeasurementFixture, NewConfigurationStopsAndEmptiesTraceAndOutput)
{
    ASSERT_TRUE(measurement().Start());
    measurement().Driver()->Transmit(frame(1));
    view.calls.clear();
    measurement().StopAndClearForNewConfiguration();
    EXPECT_FALSE(measurement().MeasurementRunning());
    EXPECT_EQ(messageList.Count(), 0);
    // Even the end line written by the stop is gone, so the output must be emptied after the stop
    // and not before it.
    EXPECT_EQ(output.Count(), 0);
    EXPECT_EQ(view.calls.last(), "trace reset view");
}

TEST_F(MeasurementFixture, ADriverThatGaveUpReceivingIsReportedOncePerMeasurement)
{
    measurement().SetDriverFactory([](std::unique_ptr<TCanDriver> &driver, int32_t, int32_t) {
        driver = std::make_unique<GivenUpDriver>();
        return true;
    });
    const QString line = QStringLiteral("[ERROR] Reception stopped: the CAN interface does not answer.");
    // Start clears the output, so each round counts its own lines. Two ticks with one line show
    // that the report is not repeated, and the second round shows that a new measurement reports
    // afresh.
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(measurement().Start());
        measurement().TimerTick();
        measurement().TimerTick();
        EXPECT_EQ(output.lines().count(line), 1);
        measurement().Stop();
    }
}

// A PEAK adapter whose frame arrives just before the stop: the receive thread's
// hand-over is still pending when the driver is destroyed, which serves it
// after the time manager is gone. The frame is stored with time stamp 0 and
// the unloaded scripts do not see it.
TEST_F(MeasurementFixture, FrameReadWhileThePeakDriverIsDestroyedCarriesNoTimeStamp)
{
    // The state of the fake library outlives a single test, so it is reset before use.
    fakepcan::reset();
    explorer.CanName = QStringLiteral("Peak CAN USB");
    explorer.CanHardware = hwPeakUsb;
    measurement().SetDriverFactory([](std::unique_ptr<TCanDriver> &driver, int32_t hardware, int32_t channel) {
        // The third argument makes the driver load the fake library in place of the real PEAK one,
        // so the test runs without an adapter.
        driver = std::make_unique<TPeakDriver>(hardware, channel, FAKEPCAN_PATH);
        return true;
    });
    addScript("seen.pas", "procedure OnMessage(msg: TScriptMsg);\nbegin\n  Write('seen ' + IntToHex(msg.id, 3));\nend;\n");
    ASSERT_TRUE(measurement().Start());

    TPCANMsg late{};
    late.ID = 0x5A5;
    late.MSGTYPE = PCAN_MESSAGE_STANDARD;
    late.LEN = 1;
    late.DATA[0] = 0x42;
    fakepcan::push(0x51, late);
    // No events served: the hand-over waits until the stop destroys the driver.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(messageList.Count(), 0);

    measurement().Stop();
    ASSERT_EQ(messageList.Count(), 1);
    const TMsgListEntry *entry = messageList.Get(0);
    EXPECT_EQ(entry->direction, dirReceived);
    // Converted to a plain value first, because the check takes its arguments by reference and the
    // fields of a stored record are packed.
    EXPECT_EQ(uint32_t(entry->msg.id), 0x5A5u);
    EXPECT_EQ(int64_t(entry->msg.timestamp), 0);
    EXPECT_EQ(measurement().RxCount(), 1u);
    EXPECT_FALSE(fakepcan::channel(0x51).initialized);
    EXPECT_FALSE(output.lines().join('\n').contains("seen")) << output.lines().join('\n').toStdString();
}

TEST_F(MeasurementFixture, CanFdAndRemoteFramesThroughTheLoopbackReachTheTrace)
{
    ASSERT_TRUE(measurement().Start());
    // Valid until Stop, which destroys the driver.
    TCanDriver &driver = *measurement().Driver();
    TCanFdMsg fd;
    fd.msg.id = 0x321;
    fd.msg.fd = true;
    fd.msg.brs = true;
    // In CAN FD the length code is not the byte count: code 15 means 64 bytes, which is why the
    // loop below fills 64.
    fd.msg.dlc = 15;
    for (int i = 0; i < 64; ++i)
        fd.data[i] = uint8_t(200 - i);
    ASSERT_TRUE(driver.TransmitFd(fd));
    TCanMsg remote = frame(0x322, 2);
    remote.remote = true;
    ASSERT_TRUE(driver.Transmit(remote));

    EXPECT_EQ(measurement().TxCount(), 2u);
    EXPECT_EQ(measurement().RxCount(), 2u);
    ASSERT_EQ(messageList.Count(), 4);
    const TMsgListEntry &tx = *messageList.Get(0);
    const TMsgListEntry &rx = *messageList.Get(1);
    EXPECT_EQ(tx.direction, dirTransmitted);
    EXPECT_EQ(rx.direction, dirReceived);
    for (const TMsgListEntry *e : {&tx, &rx}) {
        EXPECT_TRUE(e->msg.fd && e->msg.brs);
        // Fatal, so that the memcmp below does not read 64 bytes from a shorter entry.
        ASSERT_EQ(EntryLength(*e), 64);
        EXPECT_EQ(std::memcmp(EntryData(*e), fd.data, 64), 0);
    }
    EXPECT_TRUE(messageList.Get(3)->msg.remote);
    // A remote frame carries no data but keeps the length it asks for, so the 2 must survive the
    // way through the driver and the trace.
    EXPECT_EQ(messageList.Get(3)->msg.dlc, 2);
    EXPECT_GT(busload.BitCount + busload.DataBitCount, 0u);
    measurement().Stop();
}
