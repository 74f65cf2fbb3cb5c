// SPDX-License-Identifier: GPL-3.0-or-later
// The script handler: loading, the order of events, error capture.

#include "scripting/scripthandler.h"
#include "scripting/scriptengine.h"
#include "scripting/scriptwatchdog.h"
#include "scripttestutil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace {

// Drives a script handler directly, without driver or measurement: load() hands it the files and
// the output, and the tests then fire the events themselves. The handler is declared last and so
// is destroyed before the list and the output it points to.
class ScriptHandlerTest : public testing::Test {
protected:
    // Loads the given scripts (name, text) in order; returns LoadScripts' result.
    bool load(std::initializer_list<std::pair<const char *, const char *>> scripts)
    {
        files.clear();
        for (const auto &[name, text] : scripts)
            files << folder.write(name, text);
        // The handler gets pointers, not copies, so both objects must stay in place while it is
        // used. They also stay set after an unload, which lets a test call LoadScripts() again
        // directly.
        handler.ScriptFiles = &files;
        handler.Output = &output;
        return handler.LoadScripts();
    }

    // Builds a frame whose dlc is the number of bytes given. The frame has room for eight, and
    // nothing here checks that, so callers must not pass more.
    static TCanMsg frame(uint32_t id, std::initializer_list<uint8_t> data, bool ext = false)
    {
        TCanMsg msg;
        msg.id = id;
        msg.ext = ext;
        msg.dlc = uint8_t(data.size());
        std::copy(data.begin(), data.end(), msg.data);
        return msg;
    }

    QStringList lines() const { return output.lines(); }

    ScriptFolder folder;
    QStringList files;
    TOutputLines output;
    TScriptHandler handler;
};

// A script that writes its tag and the event it got.
QByteArray tracer(const char *tag)
{
    // Unlike a hex trace, this one writes the identifier in decimal: 0x123 appears as 291.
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
  Write('TAG msg ' + IntToStr(msg.id));
end;
)").replace("TAG", tag);
}

TEST_F(ScriptHandlerTest, NothingHappensWithoutListOrOutput)
{
    // Tries the three incomplete set-ups in turn: neither list nor output, a list without output,
    // and an output without a list. Each must return false without an error line.
    EXPECT_FALSE(handler.LoadScripts());
    QStringList none;
    handler.ScriptFiles = &none;
    EXPECT_FALSE(handler.LoadScripts());
    handler.ScriptFiles = nullptr;
    handler.Output = &output;
    EXPECT_FALSE(handler.LoadScripts());
    EXPECT_EQ(output.Count(), 0);
}

TEST_F(ScriptHandlerTest, EmptyListLoadsNothingAndSucceeds)
{
    // An empty list is a success, unlike a null one, so a configuration without scripts can still
    // start.
    EXPECT_TRUE(load({}));
    EXPECT_EQ(handler.LoadedCount(), 0);
    // With nothing loaded the events simply find no script to go to.
    handler.FireOnStart();
    handler.FireOnMessage(frame(1, {}));
    EXPECT_EQ(output.Count(), 0);
}

TEST_F(ScriptHandlerTest, SuccessfulLoadWritesNothing)
{
    const QByteArray a = tracer("A"), b = tracer("B");
    ASSERT_TRUE(load({{"a.pas", a.constData()}, {"b.pas", b.constData()}}));
    EXPECT_EQ(handler.LoadedCount(), 2);
    // Neither a "Compiling" line nor a summary reaches the output when the handler loads scripts;
    // only a failure is written there.
    EXPECT_EQ(output.Count(), 0);
}

TEST_F(ScriptHandlerTest, FirstFailingScriptStopsTheLoadWithOneLine)
{
    files.clear();
    // The third path has no file behind it. Since opening it would throw, the plain false below
    // proves that the load ended at the second script.
    files << folder.write("one.pas", "procedure OnStart;\nbegin\nend;\n")
          << folder.write("two.pas", "procedure OnStart;\nbegin\n  Undefined;\nend;\n")
          << folder.path("three.pas"); // never written: compiling it would throw
    handler.ScriptFiles = &files;
    handler.Output = &output;
    EXPECT_FALSE(handler.LoadScripts());
    EXPECT_EQ(lines(), QStringList{"[ERROR] Scripts not loaded due to compile error in 'two.pas'"});
    // The first script had compiled but is dropped again: either the whole list is loaded or
    // nothing is.
    EXPECT_EQ(handler.LoadedCount(), 0);
}

TEST_F(ScriptHandlerTest, UnreadableScriptThrowsAndLeavesNothingLoaded)
{
    files.clear();
    files << folder.write("one.pas", "procedure OnStart;\nbegin\nend;\n") << folder.path("gone.pas");
    handler.ScriptFiles = &files;
    handler.Output = &output;
    // A file that cannot be read is treated differently from a compile error: the exception goes
    // to the caller and no line is written. The script that compiled before it is dropped all the
    // same.
    EXPECT_THROW(handler.LoadScripts(), std::runtime_error);
    EXPECT_EQ(handler.LoadedCount(), 0);
    EXPECT_EQ(output.Count(), 0);
}

TEST_F(ScriptHandlerTest, EveryEventReachesTheScriptsInListOrder)
{
    const QByteArray a = tracer("A"), b = tracer("B");
    ASSERT_TRUE(load({{"a.pas", a.constData()}, {"b.pas", b.constData()}}));
    handler.FireOnStart();
    handler.FireOnKey('x');
    handler.FireOnMessage(frame(0x123, {1, 2}));
    handler.FireOnStop();
    // Both scripts get one event before either gets the next. The identifier 0x123 is written as 1
    // * 256 + 2 * 16 + 3 = 291.
    EXPECT_EQ(lines(), (QStringList{"A start", "B start", "A key x", "B key x", "A msg 291", "B msg 291",
                                    "A stop", "B stop"}));
}

TEST_F(ScriptHandlerTest, ScriptsWithoutAnEventAreSkipped)
{
    const QByteArray b = tracer("B");
    // The first script handles keys only, so it must be passed over for start, message and stop
    // without an error and without holding back the second.
    ASSERT_TRUE(load({{"keys.pas", "procedure OnKey(k: Char);\nbegin\n  Write('only ' + k);\nend;\n"},
                      {"b.pas", b.constData()}}));
    handler.FireOnStart();
    handler.FireOnKey('q');
    handler.FireOnMessage(frame(7, {}));
    handler.FireOnStop();
    EXPECT_EQ(lines(), (QStringList{"B start", "only q", "B key q", "B msg 7", "B stop"}));
}

TEST_F(ScriptHandlerTest, RecordCarriesTheFrameWithZeroBytesBeyondDlc)
{
    // The first script writes all eight data bytes, including those the frame does not have, and
    // then changes the last one in its own copy. The second script reads that same byte.
    ASSERT_TRUE(load({{"m.pas", R"(
procedure OnMessage(msg: TScriptMsg);
var i: Integer; s: string;
begin
  s := IntToStr(msg.id) + ' ' + IntToStr(msg.dlc);
  for i := 0 to 7 do
    s := s + ' ' + IntToStr(msg.data[i]);
  if msg.ext then s := s + ' ext';
  Write(s);
  msg.data[7] := 99; // a changed copy is not seen by the next script
end;
)"},
                      {"n.pas", "procedure OnMessage(msg: TScriptMsg);\nbegin\n  Write(IntToStr(msg.data[7]));\nend;\n"}}));
    TCanMsg msg = frame(0x1ABCDEF, {10, 20, 30}, true);
    // Fills the unused bytes with a value that would be seen in the script as 238 if they were
    // copied along with the frame.
    for (int i = 3; i < 8; ++i)
        msg.data[i] = 0xEE; // not part of the frame
    handler.FireOnMessage(msg);
    // 0x1ABCDEF is 28036591 in decimal. The final "0" would be 99 if both scripts shared one
    // record.
    EXPECT_EQ(lines(), (QStringList{"28036591 3 10 20 30 0 0 0 0 0 ext", "0"}));
}

TEST_F(ScriptHandlerTest, OnMessageTakesAConstRecordOrAnyRecordOfTheSameLayout)
{
    // The second script declares a record of its own with other field names. What counts is the
    // order and the types of the fields: identifier, length, eight bytes, flag.
    ASSERT_TRUE(load({{"c.pas", "procedure OnMessage(const msg: TScriptMsg);\nbegin\n  Write('c ' + IntToStr(msg.data[1]));\nend;\n"},
                      {"own.pas", R"(
type TMine = record ident: LongWord; len: Byte; bytes: array [0..7] of Byte; extended: Boolean; end;
procedure OnMessage(m: TMine);
begin
  Write('own ' + IntToStr(m.ident) + ' ' + IntToStr(m.len) + ' ' + IntToStr(m.bytes[1]));
end;
)"}}));
    handler.FireOnMessage(frame(77, {1, 2}));
    // Byte 1 of the frame {1, 2} is 2 for both scripts, so the data starts at the same place in
    // either record.
    EXPECT_EQ(lines(), (QStringList{"c 2", "own 77 2 2"}));
}

TEST_F(ScriptHandlerTest, OnMessageWithAnIncompatibleRecordFailsAtEveryFrameWithoutHarm)
{
    const QByteArray b = tracer("B");
    // A string field cannot be filled from the bytes of a frame. The call has to fail with a
    // runtime error before the script reads the field as if it were a string.
    ASSERT_TRUE(load({{"other.pas", R"(
type TOther = record name: string; count: Integer; end;
procedure OnMessage(m: TOther);
begin
  Write(m.name);
end;
)"},
                      {"b.pas", b.constData()}}));
    handler.FireOnMessage(frame(5, {}));
    const QStringList out = lines();
    ASSERT_EQ(out.size(), 2);
    EXPECT_TRUE(out[0].startsWith("Runtime error: ")) << out[0].toStdString();
    // The error stays with the script that has the wrong record; the next one gets the frame as
    // usual.
    EXPECT_EQ(out[1], "B msg 5");
}

TEST_F(ScriptHandlerTest, OnMessageErrorIsReportedPerScriptAndFrame)
{
    const QByteArray b = tracer("B");
    ASSERT_TRUE(load({{"bad.pas", R"(
var zero: Integer;
procedure OnMessage(msg: TScriptMsg);
begin
  Write(IntToStr(100 div zero));
end;
)"},
                      {"b.pas", b.constData()}}));
    handler.FireOnMessage(frame(1, {}));
    handler.FireOnMessage(frame(2, {}));
    const QStringList out = lines();
    // Two frames, each giving one error line from the first script and one line from the second.
    ASSERT_EQ(out.size(), 4) << out.join('\n').toStdString();
    EXPECT_TRUE(out[0].startsWith("Runtime error: ")) << out[0].toStdString();
    // Longer than the bare prefix, so the line carries the text of the error as well.
    EXPECT_GT(out[0].size(), QString("Runtime error: ").size());
    EXPECT_EQ(out[1], "B msg 1");
    // The same line appears again at the second frame: a script that failed once is not switched
    // off, and equal errors are not merged.
    EXPECT_EQ(out[2], out[0]);
    EXPECT_EQ(out[3], "B msg 2");
}

TEST_F(ScriptHandlerTest, ScriptCatchesItsOwnErrors)
{
    ASSERT_TRUE(load({{"c.pas", R"(
var zero: Integer;
procedure OnMessage(msg: TScriptMsg);
begin
  try
    Write(IntToStr(1 div zero));
  except
    Write('caught');
  end;
end;
)"}}));
    handler.FireOnMessage(frame(1, {}));
    // An error that the script handles itself never reaches the handler, so no "Runtime error: "
    // line stands beside its own.
    EXPECT_EQ(lines(), QStringList{"caught"});
}

TEST_F(ScriptHandlerTest, OnStartAndOnKeyErrorsEndTheDispatchAndReachTheCaller)
{
    const QByteArray b = tracer("B");
    // Each event raises its own text, so the two catches below can tell which one failed.
    ASSERT_TRUE(load({{"bad.pas", R"(
procedure OnStart;
begin
  raise Exception.Create('start failed');
end;
procedure OnKey(key: Char);
begin
  raise Exception.Create('key failed');
end;
)"},
                      {"b.pas", b.constData()}}));
    try {
        // Errors in "OnStart" and "OnKey" are thrown to the caller, where those in "OnMessage" and
        // "OnStop" are reported and the dispatch goes on. Whoever fires these two events has to
        // expect the exception.
        handler.FireOnStart();
        FAIL() << "no exception";
    } catch (const EScriptRuntimeError &error) {
        EXPECT_STREQ(error.what(), "start failed (in 'bad.pas' at 4:3)");
    }
    try {
        handler.FireOnKey('k');
        FAIL() << "no exception";
    } catch (const EScriptRuntimeError &error) {
        EXPECT_STREQ(error.what(), "key failed (in 'bad.pas' at 8:3)");
    }
    EXPECT_EQ(output.Count(), 0); // B got neither event
}

TEST_F(ScriptHandlerTest, OnStopErrorIsReportedAndTheStopGoesOn)
{
    const QByteArray b = tracer("B");
    ASSERT_TRUE(load({{"bad.pas", "procedure OnStop;\nbegin\n  raise Exception.Create('stop failed');\nend;\n"},
                      {"b.pas", b.constData()}}));
    // The stop has to reach every script, so an error in one of them becomes a line in the output
    // and must not leave this call.
    EXPECT_NO_THROW(handler.FireOnStop());
    EXPECT_EQ(lines(), (QStringList{"Runtime error: stop failed (in 'bad.pas' at 3:3)", "B stop"}));
}

TEST_F(ScriptHandlerTest, RuntimeErrorHandlerTakesTheErrorsInsteadOfOutput)
{
    ASSERT_TRUE(load({{"bad.pas", R"(
procedure OnStop;
begin
  raise Exception.Create('stop failed');
end;
procedure OnMessage(msg: TScriptMsg);
begin
  raise Exception.Create('msg failed');
end;
)"}}));
    QStringList errors;
    // Set after the scripts were loaded, so it has to take effect for scripts that are already
    // there.
    handler.setRuntimeErrorHandler([&](const QString &message) { errors << message; });
    handler.FireOnMessage(frame(1, {}));
    handler.FireOnStop();
    // The handler gets the bare message with script and position, without the "Runtime error: "
    // prefix that the output lines have.
    EXPECT_EQ(errors, (QStringList{"msg failed (in 'bad.pas' at 8:3)", "stop failed (in 'bad.pas' at 4:3)"}));
    EXPECT_EQ(output.Count(), 0);
}

TEST_F(ScriptHandlerTest, GlobalsLiveFromStartToStopAndStartFreshAfterReload)
{
    const char *counter = R"(
var count: Integer;
procedure OnStart;
begin
  Write('start ' + IntToStr(count));
end;
procedure OnMessage(msg: TScriptMsg);
begin
  Inc(count);
end;
procedure OnStop;
begin
  Write('stop ' + IntToStr(count));
end;
)";
    // Only load() writes the file and sets the list; the second load further down compiles the
    // same file again.
    ASSERT_TRUE(load({{"count.pas", counter}}));
    handler.FireOnStart();
    for (int i = 0; i < 3; ++i)
        handler.FireOnMessage(frame(1, {}));
    handler.FireOnStop();
    // Firing "OnStop" does not unload anything, so the variables would last until this call.
    handler.UnloadScripts();
    EXPECT_EQ(handler.LoadedCount(), 0);
    ASSERT_TRUE(handler.LoadScripts());
    handler.FireOnStart();
    // Three frames make the count 3 at the stop. After the reload it is 0 again, and the output
    // still holds the lines from before because the handler does not empty it.
    EXPECT_EQ(lines(), (QStringList{"start 0", "stop 3", "start 0"}));
}

TEST_F(ScriptHandlerTest, WriteAndClearActOnTheOutput)
{
    ASSERT_TRUE(load({{"w.pas", "procedure OnStart;\nbegin\n  Write('one');\n  Clear;\n  Write('two');\nend;\n"}}));
    handler.FireOnStart();
    // Clear removes what was written before it, including the script's own first line, and leaves
    // the output usable for the next one.
    EXPECT_EQ(lines(), QStringList{"two"});
}

} // namespace

namespace {

// An event call that does not return is interrupted after the bound (short
// here), reported as a runtime error naming its script and the loop's
// condition, and the next script still gets the event.
struct EndlessEvent {
    // Becomes the last part of the test's name, so it has to be unique and made of letters, digits
    // or underscores.
    const char *name;
    const char *script;
    // Fires the one event that the script handles, on a handler that has already loaded it.
    std::function<void(TScriptHandler &)> fire;
    // Line and column expected in the error, counted from 1. In "  while True do ;" the condition
    // starts at column 9, after two spaces, the word and one more space.
    const char *position;
};

// Combines the handler fixture with a parameter, so the cases can use load() and lines() like the
// other tests.
class ScriptHandlerBoundTest : public ScriptHandlerTest, public testing::WithParamInterface<EndlessEvent> {};

TEST_P(ScriptHandlerBoundTest, EndlessEventIsInterruptedAndTheNextScriptRuns)
{
    const EndlessEvent &c = GetParam();
    const QByteArray b = tracer("B");
    ASSERT_TRUE(load({{"loop.pas", c.script}, {"b.pas", b.constData()}}));
    // Shortened after loading, so only the event call is measured against it. 100 ms is what
    // appears as "0.1 s" in the message.
    handler.Watchdog().setBound(std::chrono::milliseconds(100));
    c.fire(handler);
    const QStringList got = lines();
    ASSERT_EQ(got.size(), 2) << got.join('|').toStdString();
    // For "OnStart" and "OnKey" an interruption differs from an ordinary error: it is written as a
    // line and the dispatch goes on instead of throwing to the caller.
    EXPECT_EQ(got[0], QStringLiteral("Runtime error: Script interrupted after 0.1 s (in 'loop.pas' at %1)")
                          .arg(QLatin1String(c.position)));
    // Only the tag is compared, since the rest of the line depends on the event, for example "B
    // start" or "B stop".
    EXPECT_TRUE(got[1].startsWith("B ")) << got[1].toStdString();
}

// The "OnMessage" script wraps its loop in a try with an empty except part: the interruption must
// end the call even so and not be swallowed by the script. In the "OnKey" case column 10 is where
// the loop's first statement, Inc(n), starts.
INSTANTIATE_TEST_SUITE_P(
    Events, ScriptHandlerBoundTest,
    testing::Values(
        EndlessEvent{"OnStart", "procedure OnStart;\nbegin\n  while True do ;\nend;\n",
                     [](TScriptHandler &h) { h.FireOnStart(); }, "3:9"},
        EndlessEvent{"OnKey", "procedure OnKey(key: Char);\nvar n: Integer;\nbegin\n  repeat Inc(n) until False;\nend;\n",
                     [](TScriptHandler &h) { h.FireOnKey('k'); }, "4:10"},
        EndlessEvent{"OnMessage",
                     "procedure OnMessage(msg: TScriptMsg);\nbegin\n  try\n    while True do ;\n  except\n  end;\nend;\n",
                     [](TScriptHandler &h) { h.FireOnMessage(TCanMsg{}); }, "4:11"},
        EndlessEvent{"OnStop", "procedure OnStop;\nbegin\n  while True do ;\nend;\n",
                     [](TScriptHandler &h) { h.FireOnStop(); }, "3:9"}),
    [](const testing::TestParamInfo<EndlessEvent> &info) { return std::string(info.param.name); });

TEST_F(ScriptHandlerTest, TheBoundTimesEachCallAfresh)
{
    // Calls that together take longer than the bound, but each less, go on.
    ASSERT_TRUE(load({{"slow.pas", R"(
procedure OnKey(key: Char);
var t: TDateTime;
begin
  t := Now;
  while Now - t < 0.15 / 86400 do ;
  Write('done');
end;
)"}}));
    // The script's clock counts in days, so 0.15 / 86400 is 0.15 s. Each call stays below the 400
    // ms set here with room for a slow machine, and neither may be interrupted.
    handler.Watchdog().setBound(std::chrono::milliseconds(400));
    handler.FireOnKey('a');
    handler.FireOnKey('b');
    EXPECT_EQ(lines(), (QStringList{"done", "done"}));
}

} // namespace
