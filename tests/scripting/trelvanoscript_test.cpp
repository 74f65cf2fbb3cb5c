// SPDX-License-Identifier: GPL-3.0-or-later
// trelvano-script end to end: the program in the build's bin folder.

#include "scripting/scriptengine.h"
#include "scripttestutil.h"
#include "scripttool.h"


#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <csignal>

#include <gtest/gtest.h>

namespace {

// Runs the command-line program as a separate process on small scripts and compares its exit code,
// standard output, standard error and, for timers and limits, the time taken. The tests rely on
// one set of exit codes: 0 for success, 1 for a script that does not compile, 2 for bad usage or
// an unreadable file, 3 for a run with a runtime error. Each test has its own temporary folder, so
// script names may repeat between tests. Tests go through runTool, which returns after the process
// has ended; the signal test drives QProcess itself because it must act while the script runs.
class TrelvanoScriptTest : public testing::Test {
protected:
    ScriptFolder folder;
};

TEST_F(TrelvanoScriptTest, CheckPrintsTheCompileLines)
{
    // The text GetScriptTemplate returns must itself compile without a single warning.
    const ToolResult ok = runTool({"check", folder.write("good.pas", GetScriptTemplate().toUtf8())});
    EXPECT_EQ(ok.exitCode, 0);
    EXPECT_EQ(ok.out, (QStringList{"Compiling 'good.pas'", "Compile successful (0 warnings)"}));

    // The script starts right at the quote, so positions count from its first line: "procedure "
    // takes ten columns and the reported 1:11 is the O of OnKey.
    const ToolResult bad = runTool({"check", folder.write("bad.pas", "procedure OnKey(var k: Char);\nbegin\nend;\n")});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.out, (QStringList{"Compiling 'bad.pas'", "[Error] (1:11): Header for 'OnKey' does not match.",
                                    "Compile failed (1 error)"}));
}

// A German locale (a decimal comma) made the compiler read 3.25 as 3 and
// StrToFloat('1.5') fail: the program's numbers keep "." whatever the locale.
TEST_F(TrelvanoScriptTest, NumbersReadAndWriteTheSameInALocaleWithADecimalComma)
{
    const QString locales = folder.path("locales");
    QDir().mkpath(locales);
    QProcess localedef;
    // The slash in the output path makes localedef write a plain folder there instead of adding to
    // the system's locale archive, so no special rights are needed.
    localedef.start(QStringLiteral("localedef"), {"-i", "de_DE", "-f", "UTF-8", locales + "/de_DE.UTF-8"});
    // The exit code of localedef is not consulted; the locale folder being there decides. A
    // localedef that is not installed fails the wait and also skips the test.
    if (!localedef.waitForFinished(60000) || localedef.exitStatus() != QProcess::NormalExit ||
        !QFileInfo::exists(locales + "/de_DE.UTF-8"))
        GTEST_SKIP() << "no German locale can be made here (localedef and the locales package)";
    QProcessEnvironment german = QProcessEnvironment::systemEnvironment();
    german.insert("LOCPATH", locales);
    // LC_ALL overrides LANG and the other LC_ variables, so the caller's own settings cannot
    // weaken the test.
    german.insert("LC_ALL", "de_DE.UTF-8");
    const ToolResult r = runTool({"run", folder.write("n.pas", R"(
procedure OnStart;
var x: Double;
begin
  x := 3.25;
  WriteLn(FloatToStr(x));
  WriteLn(FloatToStr(StrToFloat('1.5') * 2));
  WriteLn(Format('%.2f', [x / 2]));
end;
)")},
                                 german);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // 1.5 * 2 is written without decimals. 3.25 / 2 is 1.625, which binary floating point holds
    // exactly, so 1.63 also pins that a half is rounded up here and not to the even digit.
    EXPECT_EQ(r.out, QStringList({"3.25", "3", "1.63"})) << r.err.toStdString();
}

TEST_F(TrelvanoScriptTest, UnreadableFileExitsWithTwo)
{
    for (const char *command : {"check", "run"}) {
        const ToolResult r = runTool({command, folder.path("missing.pas")});
        EXPECT_EQ(r.exitCode, 2) << command;
        EXPECT_FALSE(r.err.isEmpty()) << command;
    }
}

TEST_F(TrelvanoScriptTest, RunOnCompileErrorPrintsTheCheckLines)
{
    const ToolResult r = runTool({"run", folder.write("bad.pas", "procedure OnStart;\nbegin\n  x := 1;\nend;\n")});
    EXPECT_EQ(r.exitCode, 1);
    // Guards first() and last() below and asks for at least one message between the opening line
    // and the summary.
    ASSERT_GE(r.out.size(), 3);
    EXPECT_EQ(r.out.first(), "Compiling 'bad.pas'");
    EXPECT_TRUE(r.out.last().startsWith("Compile failed ("));
}

TEST_F(TrelvanoScriptTest, RunPrintsWriteLinesAndNothingForClear)
{
    const ToolResult r = runTool({"run", folder.write("w.pas", R"(
procedure OnStart;
begin
  Write('hello');
  Clear;
  Write(Format('%d-%s', [42, 'x']));
end;
procedure OnStop;
begin
  Write('bye ' + IntToHex(255, 4));
end;
)")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Clear neither prints a line nor takes back the "hello" before it. 255 is FF in hex, padded
    // to four digits.
    EXPECT_EQ(r.out, (QStringList{"hello", "42-x", "bye 00FF"}));
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
}

TEST_F(TrelvanoScriptTest, RuntimeErrorGoesToStandardErrorAndTheRunGoesOn)
{
    const ToolResult r = runTool({"run", folder.write("e.pas", R"(
procedure OnStart;
begin
  raise Exception.Create('broken start');
end;
procedure OnStop;
begin
  Write('stopped');
end;
)")});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out, QStringList{"stopped"});
    EXPECT_EQ(r.err, "Runtime error: broken start (in 'e.pas' at 4:3)\n");
}

TEST_F(TrelvanoScriptTest, OnMessageErrorsGoToStandardErrorPerFrame)
{
    // zero is never given a value and starts as 0, so the division fails for each frame. The
    // assignment never completes, so the second frame fails just as the first did.
    const ToolResult r = runTool({"run", folder.write("m.pas", R"(
var zero: Integer;
procedure OnStart;
var msg: TScriptMsg;
begin
  msg.id := 1;
  msg.dlc := 0;
  SendMessage(msg);
  SendMessage(msg);
  Write('after');
end;
procedure OnMessage(msg: TScriptMsg);
begin
  Write('got');
  zero := 1 div zero;
end;
)"), "--loopback"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out, (QStringList{"after", "got", "got"})); // frames wait for the end of OnStart
    const QStringList errors = r.err.split('\n', Qt::SkipEmptyParts);
    // One error for each of the two frames: a failing OnMessage must not keep the next frame from
    // being delivered.
    ASSERT_EQ(errors.size(), 2) << r.err.toStdString();
    for (const QString &error : errors)
        EXPECT_TRUE(error.startsWith("Runtime error: ")) << error.toStdString();
}

TEST_F(TrelvanoScriptTest, WithoutLoopbackSendMessageAndTimersDoNothing)
{
    // OnMessage would print "received" if the frame came back, so its absence from the output is
    // what shows that nothing was sent round.
    const ToolResult r = runTool({"run", folder.write("n.pas", R"(
procedure OnStart;
var msg: TScriptMsg;
begin
  msg.id := 5;
  msg.dlc := 0;
  SendMessage(msg);
  Write('timer ' + IntToStr(CreateTimer(nil)));
end;
procedure OnMessage(msg: TScriptMsg);
begin
  Write('received');
end;
)")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The program always has a time manager: the first handle is 0.
    EXPECT_EQ(r.out, QStringList{"timer 0"});
}

TEST_F(TrelvanoScriptTest, LoopbackBringsSentFramesBackToOnMessage)
{
    const ToolResult r = runTool({"run", folder.write("l.pas", R"(
procedure OnStart;
var msg: TScriptMsg;
begin
  msg.id := $321;
  msg.dlc := 1;
  msg.data[0] := 7;
  msg.ext := False;
  SendMessage(msg);
  Write('sent');
end;
procedure OnMessage(msg: TScriptMsg);
begin
  Write('got ' + IntToHex(msg.id, 3) + ' ' + IntToStr(msg.data[0]));
end;
)"), "--loopback"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, (QStringList{"sent", "got 321 7"})); // the frame waits for the end of OnStart
}

// The signal routines from the command line: the databases come with --db,
// anywhere after the script; a frame the script builds by name comes back
// on the loopback to the message's own event.
TEST_F(TrelvanoScriptTest, DatabasesGiveScriptsTheirSignals)
{
    const QString dbc = QStringLiteral(TEST_DATA_DIR "/signals/signals.dbc");
    const QString script = folder.write("s.pas", R"(
procedure OnStart;
var m: TScriptMsg;
begin
  m := NewMessage('EngineData');
  SetSignal(m, 'EngineSpeed', 2450);
  SendMessage(m);
end;
procedure OnMessage_EngineData(msg: TScriptMsg);
begin
  Write(MessageName(msg) + ' ' + FloatToStr(GetSignal(msg, 'EngineSpeed')) + ' rpm');
end;
)");
    // The same script runs with --db directly after it and with --db as the last option, to show
    // that the order of options does not matter.
    for (const QStringList &args : {QStringList{"run", script, "--db", dbc, "--loopback"},
                                    QStringList{"run", script, "--loopback", "--duration", "500", "--db", dbc}}) {
        const ToolResult r = runTool(args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, (QStringList{"EngineData 2450 rpm"}));
    }

    const QString typo = folder.write("typo.pas", R"(procedure OnMessage_EngineData(msg: TScriptMsg);
begin
  Write(FloatToStr(GetSignal(msg, 'EngSpeed')));
end;
)");
    const ToolResult checked = runTool({"check", typo, "--db", dbc});
    EXPECT_EQ(checked.exitCode, 1);
    EXPECT_TRUE(checked.out.contains("[Error] (3:35): unknown signal 'EngSpeed' in message 'EngineData'"))
        << checked.out.join('\n').toStdString();
    // without databases the name cannot be checked before the run
    EXPECT_EQ(runTool({"check", typo}).exitCode, 0);

    // Three ways to get 2 instead of 1: a database that cannot be read, --db without its value,
    // and --loopback, which check does not take.
    EXPECT_EQ(runTool({"check", typo, "--db", folder.path("missing.dbc")}).exitCode, 2);
    EXPECT_EQ(runTool({"check", typo, "--db"}).exitCode, 2);
    EXPECT_EQ(runTool({"check", typo, "--loopback"}).exitCode, 2);
}

TEST_F(TrelvanoScriptTest, TimerTicksUntilItIsNoLongerArmed)
{
    // A started timer fires once. OnStart arms it, ticks 1 to 4 arm it again and tick 5 does not,
    // so nothing is left to wait for and the run ends by itself with OnStop.
    const ToolResult r = runTool({"run", folder.write("t.pas", R"(
var h, ticks: Integer;
procedure Tick;
begin
  Inc(ticks);
  Write('tick ' + IntToStr(ticks));
  if ticks < 5 then
    StartTimer(h, 100);
end;
procedure OnStart;
begin
  h := CreateTimer(@Tick);
  StartTimer(h, 100);
end;
procedure OnStop;
begin
  Write('stop');
end;
)"), "--duration", "30000"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, (QStringList{"tick 1", "tick 2", "tick 3", "tick 4", "tick 5", "stop"}));
    // Five periods of about 100 ms each; the loop ended long before the limit.
    EXPECT_GE(r.elapsedMs, 450);
    EXPECT_LT(r.elapsedMs, 25000);
}

TEST_F(TrelvanoScriptTest, DurationEndsAPeriodicTimer)
{
    // Tick always arms the timer again, so only --duration can end this run. Reaching the limit
    // while waiting for a timer is a normal end with exit code 0, unlike the interrupted loop
    // further down, which gives 3.
    const ToolResult r = runTool({"run", folder.write("p.pas", R"(
var h: Integer;
procedure Tick;
begin
  StartTimer(h, 10);
end;
procedure OnStart;
begin
  h := CreateTimer(@Tick);
  StartTimer(h, 10);
end;
procedure OnStop;
begin
  Write('stop');
end;
)"), "--duration", "300"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringList{"stop"});
    // The limit is 300 ms; 50 ms are left for timer inaccuracy.
    EXPECT_GE(r.elapsedMs, 250);
}

TEST_F(TrelvanoScriptTest, TimerCallbackErrorIsReported)
{
    // The timer is not armed again, so the run ends without --duration; the error of the callback
    // still decides the exit code.
    const ToolResult r = runTool({"run", folder.write("te.pas", R"(
procedure Tick;
begin
  raise Exception.Create('tick broke');
end;
procedure OnStart;
begin
  StartTimer(CreateTimer(@Tick), 1);
end;
)")});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.err, "Runtime error: tick broke (in 'te.pas' at 4:3)\n");
}

TEST_F(TrelvanoScriptTest, BadUsageExitsWithTwo)
{
    EXPECT_EQ(runTool({}).exitCode, 2);
    EXPECT_EQ(runTool({"frobnicate", "x.pas"}).exitCode, 2);
    EXPECT_EQ(runTool({"check"}).exitCode, 2);
    EXPECT_EQ(runTool({"check", "a.pas", "b.pas"}).exitCode, 2);
    // u.pas is really written, though empty, so from here on the 2 comes from the option and not
    // from a missing file.
    EXPECT_EQ(runTool({"run", folder.write("u.pas", ""), "--duration", "abc"}).exitCode, 2);
    EXPECT_EQ(runTool({"run", folder.write("u.pas", ""), "--duration"}).exitCode, 2);
    EXPECT_EQ(runTool({"run", folder.write("u.pas", ""), "--frob"}).exitCode, 2);
}

} // namespace

namespace {

// An endless loop ends at --duration: the script is interrupted, OnStop
// still runs, and the run reports the runtime error.
TEST_F(TrelvanoScriptTest, DurationInterruptsAnEndlessLoopAndOnStopRuns)
{
    const ToolResult r = runTool({"run", folder.write("loop.pas", R"(
procedure OnStart;
begin
  while True do ;
end;
procedure OnStop;
begin
  Write('stopped');
end;
)"), "--duration", "300"});
    EXPECT_EQ(r.exitCode, 3);
    // The interruption ends OnStart only; it must not carry over and stop OnStop as well.
    EXPECT_EQ(r.out, QStringList{"stopped"});
    EXPECT_TRUE(r.err.startsWith("Runtime error: Script interrupted")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("(in 'loop.pas' at 4:9)")) << r.err.toStdString();
    EXPECT_LT(r.elapsedMs, 10000);
}

TEST_F(TrelvanoScriptTest, CheckNeverRunsAMainBlock)
{
    const QString marker = folder.path("made");
    // If check ran the block, the folder would appear and the loop would hold the program until
    // runTool kills it, giving -1. The expected 1 means the script is refused like one that does
    // not compile.
    const ToolResult r = runTool({"check", folder.write("m.pas", ("begin CreateDir('" + marker + "'); while True do ; end.").toUtf8())});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(QFileInfo::exists(marker));
}

// SIGINT and SIGTERM interrupt a running script; the run ends in order.
class TrelvanoScriptSignalTest : public TrelvanoScriptTest, public testing::WithParamInterface<int> {};

TEST_P(TrelvanoScriptSignalTest, SignalInterruptsTheRunningScript)
{
    QProcess process;
    // The 60 second limit is far beyond the waits below, so it cannot be what ends the loop.
    process.start(QStringLiteral(TRELVANO_SCRIPT_PATH),
                  {"run", folder.write("spin.pas", R"(
procedure OnStart;
begin
  Write('spinning');
  while True do ;
end;
procedure OnStop;
begin
  Write('stopped');
end;
)"), "--duration", "60000"});
    ASSERT_TRUE(process.waitForStarted());
    // Waiting for "spinning" makes sure the script is inside OnStart before the signal goes out. A
    // signal during startup could end the process in the default way. It also needs the program to
    // pass on its output while the script is still running.
    ASSERT_TRUE(process.waitForReadyRead(10000));
    ::kill(pid_t(process.processId()), GetParam());
    ASSERT_TRUE(process.waitForFinished(10000));
    // A process that dies of the signal itself would be reported as CrashExit.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 3);
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()), "spinning\nstopped\n");
    EXPECT_TRUE(QString::fromUtf8(process.readAllStandardError()).startsWith("Runtime error: Script interrupted"));
}

INSTANTIATE_TEST_SUITE_P(Signals, TrelvanoScriptSignalTest, testing::Values(SIGINT, SIGTERM));

} // namespace
