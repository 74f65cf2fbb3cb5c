// SPDX-License-Identifier: GPL-3.0-or-later
// SendMessage from a script loop, 1000 calls per script call:
//   calls_per_*_second      SendMessage of a TScriptMsg variable on a loopback
//                           driver nobody listens to (BM_SendMessageLoop), or on
//                           a driver that only counts (BM_SendMessageCounted:
//                           the script side of the call alone)
//   allocations_per_call    heap allocations of the whole process per call
// Run by hand: bench_core --benchmark_filter=SendMessage

#include "benchrates.h"

#include "can/candriver.h"
#include "can/loopbackdriver.h"
#include "main/outputlines.h"
#include "scripting/scripthandler.h"
#include "scripting/scriptstate.h"
#include "support/allocationcounter.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int CallsPerLoop = 1000;

constexpr const char *kSendLoop = R"(
var m: TScriptMsg;
procedure OnStart;
begin
  m.id := $123;
  m.dlc := 8;
  m.data[0] := 1;
  m.data[7] := 8;
end;
procedure SendLoop;
var i: Integer;
begin
  for i := 1 to 1000 do
  begin
    m.data[1] := i;
    SendMessage(m);
  end;
end;
)";

// Accepts every frame and keeps nothing but their number.
class TCountingDriver final : public TCanDriver {
public:
    TCountingDriver() : TCanDriver(hwLoopback, 1) {}
    bool IsConnected() const override { return true; }
    bool Transmit(const TCanMsg &msg) override
    {
        ++frames;
        lastByte = msg.data[1];
        return true;
    }
    long frames = 0;
    uint8_t lastByte = 0;
};

void runSendLoop(benchmark::State &state, TCanDriver &driver)
{
    QTemporaryDir dir;
    QStringList files{dir.filePath("send.pas")};
    QFile file(files[0]);
    if (!file.open(QIODevice::WriteOnly) || file.write(kSendLoop) <= 0) {
        state.SkipWithError("cannot write the script");
        return;
    }
    file.close();
    TOutputLines output;
    TScriptHandler handler;
    handler.ScriptFiles = &files;
    handler.Output = &output;
    if (!handler.LoadScripts()) {
        state.SkipWithError("the script does not compile");
        return;
    }
    handler.SetDriver(&driver);
    handler.FireOnStart();
    engine::Script &program = handler.LoadedScript(0)->state().program;
    const int loop = program.findProc("SendLoop");
    program.call(loop); // the first call may size the engine's stacks

    int64_t calls = 0;
    long allocations = 0;
    RateClock clock;
    {
        CountedAllocations counted;
        for (auto _ : state) {
            program.call(loop);
            calls += CallsPerLoop;
        }
        allocations = counted.count();
    }
    clock.report(state, "calls", double(calls));
    state.counters["allocations_per_call"] = calls ? double(allocations) / double(calls) : 0;
    handler.SetDriver(nullptr);
}

void BM_SendMessageLoop(benchmark::State &state)
{
    TLoopBackDriver driver(hwLoopback, 1);
    driver.Connect();
    runSendLoop(state, driver);
}
BENCHMARK(BM_SendMessageLoop);

void BM_SendMessageCounted(benchmark::State &state)
{
    TCountingDriver driver;
    runSendLoop(state, driver);
    if (driver.frames == 0)
        state.SkipWithError("no frame reached the driver");
}
BENCHMARK(BM_SendMessageCounted);

} // namespace
