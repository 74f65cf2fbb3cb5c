// SPDX-License-Identifier: GPL-3.0-or-later
// A received frame must not allocate: FireOnMessage with loaded scripts runs
// with every heap allocation of the program counted.

#include "can/loopbackdriver.h"
#include "database/databaseset.h"
#include "database/dbcreader.h"
#include "scripting/scripthandler.h"
#include "scripting/scriptstate.h"
#include "scripttestutil.h"
#include "support/allocationcounter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// The counter sees the allocations a change on the hot path would bring.
TEST(AllocationCounter, SeesMallocNewAndQtContainers)
{
    CountedAllocations counted;
    void *block = std::malloc(24);
    auto object = std::make_unique<int>(1);
    QString text = QString::number(12345678) + QStringLiteral(" frames");
    std::free(block);
    EXPECT_GE(counted.count(), 3);
    EXPECT_FALSE(text.isEmpty());
}

TEST(ScriptHotPath, FireOnMessageAllocatesNothingPerFrame)
{
    ScriptFolder folder;
    QStringList files{folder.write("count.pas", R"(
var count: Integer;
procedure OnMessage(msg: TScriptMsg);
begin
  if (msg.id = $123) and (msg.data[0] > 10) then
    Inc(count);
end;
procedure OnStop;
begin
  Write('counted ' + IntToStr(count));
end;
)"),
                      folder.write("none.pas", "procedure OnStart;\nbegin\nend;\n"),
                      folder.write("copy.pas", R"(
var last: TScriptMsg;
    frames: Integer;
procedure OnMessage(msg: TScriptMsg);
begin
  last := msg;
  last.data[1] := last.dlc;
  Inc(frames);
end;
procedure OnStop;
begin
  Write('copied ' + IntToStr(frames) + ' ' + IntToStr(last.data[0]) + ' ' + IntToStr(last.data[1]));
end;
)")};
    TOutputLines output;
    TScriptHandler handler;
    handler.ScriptFiles = &files;
    handler.Output = &output;
    ASSERT_TRUE(handler.LoadScripts());

    TCanMsg msg;
    msg.id = 0x123;
    msg.dlc = 8;
    handler.FireOnMessage(msg); // the first call may size the engine's stacks
    long allocations = 0;
    {
        CountedAllocations counted;
        for (int i = 1; i <= 1000; ++i) {
            msg.data[0] = uint8_t(i);
            handler.FireOnMessage(msg);
        }
        allocations = counted.count();
    }
    EXPECT_EQ(allocations, 0);

    // The scripts did run for every frame: byte 0 is 0 to 10 in 43 of the
    // counted 1000 (1 to 10, then 11 in each further 256), and the last frame
    // carried 1000 & 255.
    handler.FireOnStop();
    EXPECT_EQ(output.lines(), (QStringList{"counted 957", "copied 1001 232 8"}));
}

// Signals read by name on every frame, and a frame built, changed by name and
// sent on every tick, as a timer at 1 kHz would: no allocation per call.
TEST(ScriptHotPath, SignalRoutinesAllocateNothingPerCall)
{
    TDatabaseSet databases;
    databases.add(readDbcFile(TEST_DATA_DIR "/signals/signals.dbc").database);
    ASSERT_EQ(databases.messageCount(), 3u);

    ScriptFolder folder;
    QStringList files{folder.write("signals.pas", R"(
var sum: Double; sent, got: Integer; gear: TScriptMsg;
procedure OnStart;
begin
  gear := NewMessage('GearCommand');
end;
procedure OnMessage_EngineData(msg: TScriptMsg);
begin
  sum := sum + GetSignal(msg, 'EngineSpeed') + GetSignal(msg, 'CoolantTemp') + GetSignalRaw(msg, 'Load');
  if HasSignal(msg, 'Ratio') then Inc(got);
end;
procedure Tick;
begin
  SetSignal(gear, 'Gear', sent mod 4);
  SendMessage(gear);
  Inc(sent);
end;
procedure OnStop;
begin
  Write(FloatToStr(sum) + ' ' + IntToStr(got) + ' ' + IntToStr(sent));
end;
)")};
    TOutputLines output;
    TScriptHandler handler;
    handler.ScriptFiles = &files;
    handler.Output = &output;
    handler.SetDatabases(&databases);
    ASSERT_TRUE(handler.LoadScripts()) << output.lines().join('\n').toStdString();
    TLoopBackDriver driver(hwLoopback, 1);
    ASSERT_TRUE(driver.Connect());
    handler.SetDriver(&driver);
    handler.FireOnStart();
    TCustomPascalScript &script = *handler.LoadedScript(0);
    engine::Script &program = script.state().program;
    const int tick = program.findProc("Tick");
    ASSERT_GE(tick, 0);

    TCanMsg msg;
    msg.id = 0x100;
    msg.dlc = 8;
    msg.data[0] = 0x10;
    msg.data[1] = 0x27;
    handler.FireOnMessage(msg); // the first calls may size the engine's stacks
    program.call(tick);
    long allocations = 0;
    {
        CountedAllocations counted;
        for (int i = 0; i < 1000; ++i) {
            msg.data[2] = uint8_t(i); // each frame decodes afresh
            handler.FireOnMessage(msg);
            program.call(tick);
        }
        allocations = counted.count();
    }
    EXPECT_EQ(allocations, 0);
    handler.SetDriver(nullptr);
    handler.FireOnStop();
    ASSERT_EQ(output.Count(), 1);
    EXPECT_TRUE(output.Get(0).endsWith(" 1001 1001")) << output.Get(0).toStdString();
}

} // namespace
