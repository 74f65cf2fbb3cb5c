// SPDX-License-Identifier: GPL-3.0-or-later
// The functions bound to the script object: SendMessage and the timers, and
// what they do without a driver, time manager or output.

#include "can/candriver.h"
#include "scripting/scripthandler.h"
#include "scripting/scriptengine.h"
#include "scripting/scriptstate.h"
#include "scripttestutil.h"
#include "timing/timemanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A connected driver that keeps what it is asked to transmit.
class RecordingDriver final : public TCanDriver {
public:
    // Connects at once, so the driver is ready to transmit without a measurement around it.
    RecordingDriver() : TCanDriver(hwLoopback, 1) { Connect(); }
    bool Transmit(const TCanMsg &msg) override
    {
        // The frame is recorded before the base class sees it, so it is kept whatever the base
        // class returns.
        sent.push_back(msg);
        return TCanDriver::Transmit(msg);
    }
    std::vector<TCanMsg> sent;
};

// Runs one script without a handler or a measurement, so each test decides which of Driver,
// TimeManager and Output the script gets. The script is declared after the output it points to and
// is therefore destroyed before it.
class ScriptFunctionsTest : public testing::Test {
protected:
    // Compiler messages go to a list of their own, so that "output" holds nothing but what the
    // script writes. Output is attached after a successful compile only; a failing assertion
    // returns from this helper but lets the calling test go on.
    void compile(const char *source)
    {
        TOutputLines messages;
        ASSERT_TRUE(CompileFile(script, folder.write("f.pas", source), &messages))
            << messages.lines().join('\n').toStdString();
        script.Output = &output;
    }

    ScriptFolder folder;
    TOutputLines output;
    TCustomPascalScript script;
};

TEST_F(ScriptFunctionsTest, SendMessageCopiesIdExtAndTheFirstDlcBytes)
{
    // The script fills all eight data bytes with $A0 to $A7 each time, whatever the dlc, so a byte
    // copied beyond the dlc would show up as a value other than 0.
    compile(R"(
procedure Send(id: LongWord; dlc: Byte; ext: Boolean);
var msg: TScriptMsg; i: Integer;
begin
  msg.id := id;
  msg.dlc := dlc;
  msg.ext := ext;
  for i := 0 to 7 do
    msg.data[i] := $A0 + i;
  SendMessage(msg);
end;

procedure OnStart;
begin
  Send($123, 3, False);
  Send($1FFFFFFF, 0, True);
  Send($7FF, 8, False);
  Send($10, 12, False);
  Send($11, 255, True);
end;
)");
    RecordingDriver driver;
    script.Driver = &driver;
    script.RunOnStart();
    // Must hold before the frames are indexed below. Even the calls with a dlc of 12 and 255 have
    // to produce a frame rather than be dropped.
    ASSERT_EQ(driver.sent.size(), 5u);

    const TCanMsg &three = driver.sent[0];
    EXPECT_EQ(uint32_t(three.id), 0x123u); // a copy: the packed field may be unaligned
    EXPECT_EQ(three.dlc, 3);
    EXPECT_FALSE(three.ext);
    EXPECT_EQ(three.data[0], 0xA0);
    EXPECT_EQ(three.data[2], 0xA2);
    EXPECT_EQ(three.data[3], 0); // bytes beyond dlc are not copied

    // With a dlc of 0 not even the first byte is copied: the script had set it to $A0, the frame
    // has 0.
    const TCanMsg &empty = driver.sent[1];
    EXPECT_EQ(uint32_t(empty.id), 0x1FFFFFFFu);
    EXPECT_EQ(empty.dlc, 0);
    EXPECT_TRUE(empty.ext);
    EXPECT_EQ(empty.data[0], 0);

    EXPECT_EQ(driver.sent[2].dlc, 8);
    EXPECT_EQ(driver.sent[2].data[7], 0xA7);

    // A dlc above 8 sends the 8 bytes a frame can carry.
    for (size_t i : {3u, 4u}) {
        EXPECT_EQ(driver.sent[i].dlc, 8);
        EXPECT_EQ(driver.sent[i].data[7], 0xA7);
    }
    // Limiting the length from 255 to 8 leaves the extended flag as the script set it.
    EXPECT_TRUE(driver.sent[4].ext);
}

TEST_F(ScriptFunctionsTest, EverythingIsQuietWithoutDriverTimeManagerAndOutput)
{
    // Covers the handle that CreateTimer returns when there is no time manager as well as a
    // negative and a far too large one. Clear runs before Write, so exactly one line remains.
    compile(R"(
procedure Tick;
begin
end;

procedure OnStart;
var msg: TScriptMsg; h: Integer;
begin
  msg.id := 1;
  msg.dlc := 0;
  SendMessage(msg);
  h := CreateTimer(@Tick);
  StartTimer(h, 10);
  StopTimer(h);
  StartTimer(-1, 10);
  StopTimer(12345);
  Clear;
  Write('handle ' + IntToStr(h));
end;
)");
    script.RunOnStart(); // with Output: the handle is -1
    EXPECT_EQ(output.lines(), QStringList{"handle -1"});
    // The second run finds no output either, so Clear and Write are now called with nowhere to go
    // and must return without an error.
    script.Output = nullptr;
    EXPECT_NO_THROW(script.RunOnStart());
}

TEST_F(ScriptFunctionsTest, RuntimeLibraryComesWithEveryScript)
{
    compile(R"(
procedure OnStart;
begin
  Write(ExtractFileName('/a/b/c.pas') + ' ' + ChangeFileExt('x.pas', '.trz') + ' ' + IntToStr(CompareText('abc', 'ABC')));
  Write(IntToHex(255, 4) + ' ' + Format('%.2f', [1.5]));
end;
)");
    script.RunOnStart();
    // CompareText ignores case and so returns 0 for equal texts. IntToHex pads 255, which is FF,
    // to four digits, and Format rounds to two decimals, giving 1.50.
    EXPECT_EQ(output.lines(), (QStringList{"c.pas x.trz 0", "00FF 1.50"}));
}

TEST_F(ScriptFunctionsTest, WriteLnWritesTheSameLinesAsWrite)
{
    compile(R"(
procedure OnStart;
begin
  WriteLn('first');
  Write('second');
  WriteLn(IntToStr(3));
  WriteLn;
end;
)");
    script.RunOnStart();
    // WriteLn without an argument still adds a line, an empty one, so the list has four entries
    // and not three.
    EXPECT_EQ(output.lines(), (QStringList{"first", "second", "3", ""}));
    script.Output = nullptr;
    EXPECT_NO_THROW(script.RunOnStart());
}

// Every function of the program's table is declared with exactly its text
// (the editor shows these), whether bound here or to the engine's own routine.
TEST_F(ScriptFunctionsTest, FunctionsAreDeclaredWithTheirDeclarationTexts)
{
    // The declarations are compared character by character, including irregular spaces and
    // capitals, so changing the spacing of a declaration means changing this table too.
    const std::vector<std::string> declared = script.state().program.functionDeclarations();
    const char *const table[] = {
        "procedure Write(const s: string);",
        "procedure Clear;",
        "procedure SendMessage(msg: TScriptMsg);",
        "function CreateTimer(callback: TScriptTimerCallback): Integer;",
        "procedure StartTimer(handle: Integer; interval: Integer);",
        "procedure StopTimer(handle: Integer);",
        "procedure Beep;",
        "function Format(const Format: string; const Args: array of const): string;",
        "function IntToHex ( DecimalValue : Integer; MinimumWidth : Integer ) : string;",
        "function TimeToStr ( Time : TDateTime ) : string;",
        "function CompareText ( const String1, String2 : string ) : Integer;",
        "function CompareStr ( const String1, String2 : string ) : Integer;",
        "function TrimLeft ( const Text : String ) : String;",
        "function TrimRight ( const Text : String ) : String;",
        "function ChangeFileExt ( const FileName, Extension : string ) : string;",
        "function ExtractFileExt ( const FullFileName : string ) : string;",
        "function ExtractFileDir ( const FullFileName : string ) : string;",
        "function ExtractFilePath ( const FullFileName : string ) : string;",
        "function ExtractFileName ( const FullFileName : string ) : string;",
        "function ExtractFileDrive ( const FullFileName : string ) : string;",
        "function ExtractRelativepath(const BaseName: string; const DestNAme: string):string;",
        "function ExpandFileName(const FileName: string): string;",
        "function GetCurrentDir : string;",
        "function SetCurrentDir ( const Dir : string ) : Boolean;",
        "function RenameFile ( const OldName, NewName : string ) : Boolean;",
        "function DirectoryExists ( const DirectoryName : string ) : Boolean;",
        "function FileExists(const Name: String): Boolean;",
        "function DeleteFile ( const FileName : string ) : Boolean;",
        "function CreateDir ( const Dir : string ) : Boolean;",
        "function RemoveDir ( const Dir : string ) : Boolean;",
    };
    // Checks in one direction only: each entry of the table must be declared, while further
    // declarations in the program do not fail the test.
    for (const char *text : table)
        EXPECT_NE(std::find(declared.begin(), declared.end(), text), declared.end()) << text;
}

// Adds a time manager whose passes the tests trigger by hand, so that timers fire at known points
// and without waiting. Each test sets script.TimeManager itself, since some create other timers
// first.
class ScriptTimerTest : public ScriptFunctionsTest {
protected:
    // The time manager is a member of this class and is destroyed before the script in the base
    // class. The script's pointer to it is therefore cleared here, or it would outlive the object
    // it points to.
    ~ScriptTimerTest() override
    {
        // The stop order: timers first, then the script lets go of the time manager.
        timeManager.FreeTimers();
        script.TimeManager = nullptr;
    }
    TTimeManager timeManager;
};

// Arms its timer again from inside the callback until three ticks are done: ticks 1 and 2 start it
// once more, tick 3 does not. The handle is global because both procedures need it.
const char *kTicker = R"(
var handle, ticks: Integer;

procedure Tick;
begin
  Inc(ticks);
  Write('tick ' + IntToStr(ticks));
  if ticks < 3 then
    StartTimer(handle, 1);
end;

procedure OnStart;
begin
  handle := CreateTimer(@Tick);
  Write('handle ' + IntToStr(handle));
  StartTimer(handle, 1);
end;
)";

TEST_F(ScriptTimerTest, FirstScriptHandleIsOneAfterTheGeneratorsTimer)
{
    compile(kTicker);
    // Takes handle 0, as the generator does in a measurement, so the script's timer has to become
    // number 1.
    const int generatorTimer = timeManager.CreateTimer(nullptr);
    ASSERT_EQ(generatorTimer, 0);
    // Needed before "OnStart" runs, because that is when the script calls CreateTimer.
    script.TimeManager = &timeManager;
    script.RunOnStart();
    ASSERT_EQ(timeManager.TimerCount(), 2);
    EXPECT_TRUE(timeManager.GetTimer(1)->Running);

    // A period of 1 fires at the next pass; the callback re-arms twice.
    for (int i = 0; i < 5; ++i)
        timeManager.TimerPass();
    EXPECT_EQ(output.lines(), (QStringList{"handle 1", "tick 1", "tick 2", "tick 3"}));
    // A timer that fired is not running any more unless its callback started it again.
    EXPECT_FALSE(timeManager.GetTimer(1)->Running);
}

TEST_F(ScriptTimerTest, StopTimerDisarmsWithoutFreeing)
{
    compile(R"(
var h: Integer;
procedure Tick;
begin
  Write('tick');
end;
procedure OnStart;
begin
  h := CreateTimer(@Tick);
  StartTimer(h, 1);
  StopTimer(h);
end;
procedure OnKey(key: Char);
begin
  StartTimer(h, 1);
end;
)");
    script.TimeManager = &timeManager;
    script.RunOnStart();
    timeManager.TimerPass();
    EXPECT_EQ(output.Count(), 0);
    // The stopped timer still exists, which is what lets the key event below start it again under
    // the same handle.
    EXPECT_EQ(timeManager.TimerCount(), 1);
    script.RunOnKey(' ');
    timeManager.TimerPass();
    EXPECT_EQ(output.lines(), QStringList{"tick"});
}

TEST_F(ScriptTimerTest, CallbackErrorGoesToTheHandlerOrIsDropped)
{
    // Two timers share the failing callback, so the test also shows that the error of the first
    // does not keep the second from firing in the same pass.
    compile(R"(
procedure Tick;
begin
  raise Exception.Create('tick failed');
end;
procedure OnStart;
begin
  StartTimer(CreateTimer(@Tick), 1);
  StartTimer(CreateTimer(@Tick), 1);
end;
)");
    script.TimeManager = &timeManager;
    script.RunOnStart();
    QStringList errors;
    // Set after the timers were created and armed, so the handler has to be looked up when a
    // callback fails and not when its timer is created.
    script.RuntimeErrorHandler = [&](const QString &message) { errors << message; };
    timeManager.TimerPass();
    EXPECT_EQ(errors, (QStringList{"tick failed (in 'f.pas' at 4:3)", "tick failed (in 'f.pas' at 4:3)"}));

    script.RuntimeErrorHandler = nullptr;
    // Creates and arms two more timers, as the first two have already fired.
    script.RunOnStart();
    EXPECT_NO_THROW(timeManager.TimerPass());
    // A dropped error is not written to the output instead, even though one is attached.
    EXPECT_EQ(output.Count(), 0);
}

TEST_F(ScriptTimerTest, FreedScriptIsNeverCalledByItsTimer)
{
    // Lives on the heap and apart from the fixture's script, so that it can be freed while the
    // time manager goes on.
    auto other = std::make_unique<TCustomPascalScript>();
    ASSERT_TRUE(CompileFile(*other, folder.write("t.pas", kTicker), nullptr));
    other->Output = &output;
    other->TimeManager = &timeManager;
    other->RunOnStart();
    // Without an armed timer the pass below would prove nothing, hence an assertion.
    ASSERT_TRUE(timeManager.GetTimer(0)->Running);
    other.reset(); // freed with its timer still armed
    timeManager.TimerPass();
    // Only the line from "OnStart" is there. No other timer was created before, so the script's
    // handle is 0 here.
    EXPECT_EQ(output.lines(), QStringList{"handle 0"});
}

} // namespace

namespace {

// A handle the script did not create (0 of an unset variable is the
// generator's timer) neither starts nor stops anything.
TEST_F(ScriptTimerTest, OnlyTimersTheScriptCreatedAnswerItsHandles)
{
    // "unset" is never assigned and so is 0, the handle of the first timer below. Handle 1 belongs
    // to another timer that is not the script's. Only "own" may have an effect.
    compile(R"(
var unset, own: Integer;
procedure Tick;
begin
  Write('tick');
end;
procedure OnStart;
begin
  own := CreateTimer(@Tick);
  StopTimer(unset);
  StartTimer(1, 1);
  StartTimer(own, 1);
end;
)");
    int fired = 0;
    // The callback is a plain function with an untyped pointer as its context. The plus sign turns
    // the lambda, which captures nothing, into such a function pointer, and the counter is reached
    // through the context.
    const int generatorTimer = timeManager.CreateTimer(TMsTimerCallback(&fired, +[](void *count) {
        ++*static_cast<int *>(count);
    }));
    const int foreignTimer = timeManager.CreateTimer(nullptr); // handle 1
    // Armed before the script runs, so a StopTimer(0) that took effect would show as a stopped
    // timer and as no call in the pass.
    timeManager.GetTimer(generatorTimer)->Start(1);
    script.TimeManager = &timeManager;
    script.RunOnStart(); // the script's own timer gets handle 2
    EXPECT_TRUE(timeManager.GetTimer(generatorTimer)->Running);
    EXPECT_FALSE(timeManager.GetTimer(foreignTimer)->Running);
    timeManager.TimerPass();
    // One pass fires the timer that the script tried to stop and the script's own timer, but not
    // the one it tried to start.
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(output.lines(), QStringList{"tick"});
}

} // namespace
