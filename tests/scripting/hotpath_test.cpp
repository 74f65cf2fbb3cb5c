// A received frame must not allocate: FireOnMessage with loaded scripts runs
// with every heap allocation of the program counted.

#include "scripting/scripthandler.h"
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

} // namespace
