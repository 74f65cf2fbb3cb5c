// SPDX-License-Identifier: GPL-3.0-or-later
// Scripts in a measurement, end to end on the loopback interface through the
// measurement control: load, events in list order, filters, timers, errors,
// global variables from one measurement to the next.

#include "main/measurement.h"
#include "main/measurementpartsstore.h"

#include "can/candriver.h"
#include "can/loopbackdriver.h"
#include "config/explorersettings.h"
#include "filters/messagefilter.h"
#include "generator/generator.h"
#include "main/busloadestimator.h"
#include "main/measurementview.h"
#include "main/outputlines.h"
#include "main/runningindicator.h"
#include "scripting/scripthandler.h"
#include "scripttestutil.h"
#include "trace/messagelist.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

// Creates the application object for the first test that needs one and leaves it alive, so that
// each later fixture in the process finds it through instance() and does not build a second one.
void ensureApplication()
{
    if (!QCoreApplication::instance()) {
        // QCoreApplication keeps referring to argc and argv for as long as it lives, so they have
        // static storage rather than living on this function's stack.
        static int argc = 1;
        static char name[] = "test_scripting";
        static char *argv[] = {name, nullptr};
        new QCoreApplication(argc, argv); // the time manager hands its passes over through the event loop
    }
}

// Collects reported errors in a list, so a test can check that a measurement ran without any.
class QuietView final : public TSilentMeasurementView {
public:
    void reportError(const QString &message) override { errors << message; }

    QStringList errors;
};

// Runs a real measurement on the loopback interface. Names used in the tests but not declared
// here, such as output, generator, filters, messageList and scripts, come from the parts store. As
// a base class it is built before the members and destroyed after them, so the parts outlive the
// measurement that works on them.
class MeasurementScriptsTest : public testing::Test, public TMeasurementPartsStore {
protected:
    MeasurementScriptsTest()
    {
        // Has to come before the measurement is built, because the timer passes travel through the
        // event loop of this object.
        ensureApplication();
        explorer.CanName = QStringLiteral("Loopback CAN");
        explorer.CanHardware = hwLoopback;
        explorer.CanChannel = 1;
        explorer.CanBaudrate = 2;
        measurement = std::make_unique<TMeasurement>(view, parts(explorer));
    }
    // The measurement goes first, while the view, the settings and the parts it was built with
    // still exist.
    ~MeasurementScriptsTest() override { measurement.reset(); }

    // Writes the source into the test's folder and appends its path to the settings. The order of
    // the calls is the order in which the scripts get their events. The measurement already exists
    // at this point, so a script added here counts from the next Start().
    void addScript(const char *name, const QByteArray &source) { explorer.Scripts << folder.write(name, source); }

    // The output without the start and end lines of the measurement.
    QStringList scriptLines() const
    {
        // The dropped lines belong to the measurement, not to a script. Without them a test can
        // compare the whole list exactly. The prefix includes "at", so "Start of measurement
        // aborted." would be kept.
        QStringList lines;
        for (const QString &line : output.lines())
            if (!line.startsWith("Start of measurement at ") && !line.startsWith("Using ")
                && !line.startsWith("End of measurement at "))
                lines << line;
        return lines;
    }

    // Needs a started measurement, since Driver() is null after a failed start. On the loopback
    // the transmitted frame comes back as a received one, which is how it gets to "OnMessage". A
    // failing assertion here ends only this helper, not the calling test.
    void sendFrame(uint32_t id)
    {
        TCanMsg msg;
        msg.id = id;
        msg.dlc = 1;
        msg.data[0] = 0x55;
        ASSERT_TRUE(measurement->Driver()->Transmit(msg));
    }

    ScriptFolder folder;
    QuietView view;
    ExplorerSettings explorer;
    std::unique_ptr<TMeasurement> measurement;
};

// Every TAG in the source is replaced, so each line tells which script wrote it. Identifiers are
// written as at least three hex digits: 0x42 gives "042".
QByteArray tracer(const char *tag)
{
    return QByteArray(R"(
procedure OnStart;
begin
  Write('TAG start');
end;
procedure OnStop;
begin
  Write('TAG stop');
end;
procedure OnKey(key: Char);
begin
  Write('TAG key ' + key);
end;
procedure OnMessage(msg: TScriptMsg);
begin
  Write('TAG msg ' + IntToHex(msg.id, 3));
end;
)").replace("TAG", tag);
}

TEST_F(MeasurementScriptsTest, TwoScriptsSeeEveryEventInListOrder)
{
    addScript("a.pas", tracer("A"));
    addScript("b.pas", tracer("B"));
    ASSERT_TRUE(measurement->Start());
    // The test itself runs no event loop between these calls, so the expected list also requires
    // that the frame is handed to both scripts before the key press is.
    sendFrame(0x100);
    measurement->KeyPress('k');
    measurement->Stop();
    EXPECT_EQ(scriptLines(), (QStringList{"A start", "B start", "A msg 100", "B msg 100", "A key k", "B key k",
                                          "A stop", "B stop"}));
    EXPECT_TRUE(view.errors.isEmpty());
}

// A key bound to a generator message and handled by a script: the generator
// sends first, so on the loopback the frame reaches "OnMessage" before the
// key reaches "OnKey". Other keys reach "OnKey" only.
TEST_F(MeasurementScriptsTest, GeneratorKeyIsSentBeforeTheScriptsGetTheKey)
{
    // An entry bound to 'k' that transmits frame 0x42 when the key is pressed. It is in the list
    // before the measurement starts.
    TTreeData keyed;
    keyed.msg.id = 0x42;
    keyed.msg.dlc = 1;
    keyed.key = 'k';
    generator.List().Append(keyed);
    addScript("a.pas", tracer("A"));
    addScript("b.pas", tracer("B"));
    ASSERT_TRUE(measurement->Start());
    measurement->KeyPress('k');
    measurement->KeyPress('j');
    measurement->Stop();
    EXPECT_EQ(scriptLines(), (QStringList{"A start", "B start", "A msg 042", "B msg 042", "A key k", "B key k",
                                          "A key j", "B key j", "A stop", "B stop"}));
    // Two keys were pressed but only 'k' is bound, so the entry was sent once.
    EXPECT_EQ(generator.List().Get(0).count, 1u);
}

// The failing script stands in the middle: the first has already compiled by then and must not
// stay loaded on its own.
TEST_F(MeasurementScriptsTest, SecondOfThreeFailingToCompileStartsNothing)
{
    addScript("one.pas", tracer("A"));
    addScript("two.pas", "procedure OnStart;\nbegin\n  Nope;\nend;\n");
    addScript("three.pas", tracer("C"));
    EXPECT_FALSE(measurement->Start());
    // Compares the unfiltered output, because the abort line is part of what is checked and no
    // start line may precede it.
    EXPECT_EQ(output.lines(), (QStringList{"[ERROR] Scripts not loaded due to compile error in 'two.pas'",
                                           "Start of measurement aborted."}));
    EXPECT_FALSE(measurement->MeasurementRunning());
    // No driver is left behind by the aborted start, so nothing can be transmitted afterwards.
    EXPECT_EQ(measurement->Driver(), nullptr);
    EXPECT_EQ(scripts.LoadedCount(), 0);
}

TEST_F(MeasurementScriptsTest, FrameStoppedByAFilterStillReachesOnMessage)
{
    // Add() returns the index of the new filter, which Get() turns into the filter that takes the
    // identifier.
    filters.Get(filters.Add("stop 100", ftStop))->AddId(0x100, false);
    addScript("a.pas", "procedure OnMessage(msg: TScriptMsg);\nbegin\n  Write('got ' + IntToHex(msg.id, 3));\nend;\n");
    ASSERT_TRUE(measurement->Start());
    sendFrame(0x100);
    // The received copy is held back from the list by the filter, yet the script below still
    // writes its line for it: scripts get frames independently of what the trace shows.
    EXPECT_EQ(messageList.Count(), 1); // the transmitted frame only
    measurement->Stop();
    EXPECT_EQ(scriptLines(), QStringList{"got 100"});
}

TEST_F(MeasurementScriptsTest, OnMessageErrorOfTheFirstScriptLetsTheSecondReceive)
{
    // The global starts at 0, so the division fails at every frame. The script has no "OnStart" or
    // "OnStop" and therefore adds only error lines.
    addScript("bad.pas", R"(
var zero: Integer;
procedure OnMessage(msg: TScriptMsg);
begin
  zero := zero div zero;
end;
)");
    addScript("b.pas", tracer("B"));
    ASSERT_TRUE(measurement->Start());
    sendFrame(0x1);
    sendFrame(0x2);
    measurement->Stop();
    const QStringList lines = scriptLines();
    // One start line, an error and a trace line for each of the two frames, and one stop line: 1 +
    // 2 * 2 + 1 = 6. It is an assertion because the indexing below relies on the size.
    ASSERT_EQ(lines.size(), 6) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0], "B start");
    EXPECT_TRUE(lines[1].startsWith("Runtime error: "));
    EXPECT_EQ(lines[2], "B msg 001");
    EXPECT_TRUE(lines[3].startsWith("Runtime error: "));
    EXPECT_EQ(lines[4], "B msg 002");
    EXPECT_EQ(lines[5], "B stop");
}

TEST_F(MeasurementScriptsTest, GlobalsLastOneMeasurementAndStartFreshInTheNext)
{
    addScript("count.pas", R"(
var frames: Integer;
procedure OnStart;
begin
  Write('start ' + IntToStr(frames));
end;
procedure OnMessage(msg: TScriptMsg);
begin
  Inc(frames);
end;
procedure OnStop;
begin
  Write('stop ' + IntToStr(frames));
end;
)");
    // The same measurement object is started twice without touching the script list, so the second
    // start has to load the script again with its variable back at 0.
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(measurement->Start());
        sendFrame(0x10);
        sendFrame(0x11);
        measurement->Stop();
        // The list holds the lines of one run only, which also shows that the output of the first
        // measurement is gone when the second has run. A variable carried over would give "start
        // 2" and "stop 4".
        EXPECT_EQ(scriptLines(), (QStringList{"start 0", "stop 2"})) << "measurement " << run + 1;
    }
}

TEST_F(MeasurementScriptsTest, MessageSentInOnStartAndOnStopIsTransmitted)
{
    // Both events go through the same helper, with identifiers 1 and 2 telling the frames apart in
    // the output.
    addScript("send.pas", R"(
procedure Send(id: LongWord);
var msg: TScriptMsg;
begin
  msg.id := id;
  msg.dlc := 0;
  msg.ext := False;
  SendMessage(msg);
end;
procedure OnStart;
begin
  Send($1);
end;
procedure OnStop;
begin
  Send($2);
end;
procedure OnMessage(msg: TScriptMsg);
begin
  Write('got ' + IntToStr(msg.id));
end;
)");
    addScript("b.pas", "procedure OnMessage(msg: TScriptMsg);\nbegin\n  Write('b got ' + IntToStr(msg.id));\nend;\n");
    // The frame from "OnStart" must reach both scripts although the start is still in progress,
    // and the one from "OnStop" must be delivered before the scripts are let go.
    ASSERT_TRUE(measurement->Start());
    measurement->Stop();
    EXPECT_EQ(scriptLines(), (QStringList{"got 1", "b got 1", "got 2", "b got 2"}));
    // On the loopback each of the two frames counts once as transmitted and once as received.
    EXPECT_EQ(measurement->TxCount(), 2u);
    EXPECT_EQ(measurement->RxCount(), 2u);
}

// The configuration's databases reach the scripts: names are checked when
// the measurement compiles them, and frames on the bus decode by name.
TEST_F(MeasurementScriptsTest, ScriptsUseTheConfigurationsDatabases)
{
    explorer.Databases << QStringLiteral(TEST_DATA_DIR "/signals/signals.dbc");
    addScript("speed.pas", R"(
procedure OnStart;
var m: TScriptMsg;
begin
  m := NewMessage('EngineData');
  SetSignal(m, 'EngineSpeed', 1234.5);
  SendMessage(m);
end;
procedure OnMessage_EngineData(msg: TScriptMsg);
begin
  Write(MessageName(msg) + ' ' + FloatToStr(GetSignal(msg, 'EngineSpeed')));
end;
)");
    ASSERT_TRUE(measurement->Start()) << output.lines().join('\n').toStdString();
    measurement->Stop();
    // The value is packed into the frame's data bytes and read back from them, so the test needs a
    // number that the signal's scaling can hold exactly.
    EXPECT_EQ(scriptLines(), (QStringList{"EngineData 1234.5"}));

    // a name the database lacks stops the start like any compile error
    explorer.Scripts.clear();
    // The database stays in the settings and only the script list was emptied, so the misspelt
    // signal is the one thing that can stop this start.
    addScript("typo.pas", "procedure OnMessage_EngineData(msg: TScriptMsg);\nbegin\n"
                          "  Write(FloatToStr(GetSignal(msg, 'EngSpeed')));\nend;\n");
    EXPECT_FALSE(measurement->Start());
    EXPECT_TRUE(output.lines().contains("[ERROR] Scripts not loaded due to compile error in 'typo.pas'"))
        << output.lines().join('\n').toStdString();
}

TEST_F(MeasurementScriptsTest, TimerReArmedInItsCallbackTicksAboutEveryHundredMs)
{
    addScript("timer.pas", R"(
var handle, ticks: Integer;
procedure Tick;
begin
  Inc(ticks);
  StartTimer(handle, 100);
end;
procedure OnStart;
begin
  handle := CreateTimer(@Tick);
  Write('handle ' + IntToStr(handle));
  StartTimer(handle, 100);
end;
procedure OnStop;
begin
  Write('ticks ' + IntToStr(ticks));
end;
)");
    ASSERT_TRUE(measurement->Start());
    QElapsedTimer elapsed;
    elapsed.start();
    // Timer passes are delivered through the event loop, so it has to be run here for the script
    // to tick at all. Each turn waits at most 10 ms, which keeps the end of the 1050 ms close.
    while (elapsed.elapsed() < 1050)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    measurement->Stop();
    const QStringList lines = scriptLines();
    ASSERT_EQ(lines.size(), 2);
    // The generator created its timer first.
    EXPECT_EQ(lines[0], "handle 1");
    // A tick needs at least 99 ms; a loaded machine makes fewer, never more.
    const int ticks = lines[1].mid(QStringLiteral("ticks ").size()).toInt();
    // The lower limit is far below the ideal ten so that a busy machine still passes. The upper
    // one follows from the shortest tick: 1050 / 99 is about 10.6, so at most 10 whole ticks fit.
    EXPECT_GE(ticks, 2);
    EXPECT_LE(ticks, 10);
}

} // namespace
