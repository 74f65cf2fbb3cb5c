// SPDX-License-Identifier: GPL-3.0-or-later
// The scripts' signal routines on the received-frame path, over a database
// of 8-signal messages (a third Motorola):
//   calls_per_*_second   GetSignal with a literal name, 100 calls per frame
//                        (BM_GetSignalLiteral)
//   frames_per_*_second  TScriptHandler::FireOnMessage with an OnMessage that
//                        reads three signals of every frame, each frame new
//                        (BM_OnMessageReadsThreeSignals)
//   calls_per_*_second   SetSignal and SendMessage of one frame on a loopback,
//                        as a timer does (BM_SetSignalAndSend)
// Run by hand: bench_core --benchmark_filter='Signal'

#include "benchrates.h"

#include "can/loopbackdriver.h"
#include "database/databaseset.h"
#include "database/dbcreader.h"
#include "main/outputlines.h"
#include "scripting/scripthandler.h"
#include "scripting/scriptstate.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <string>

namespace {

// 50 messages of 8 signals: bytes 0-5 Intel, 6-7 one Motorola word, a sign, a factor.
std::string benchDatabase()
{
    std::string text = "VERSION \"\"\nBU_: Ecu\n";
    for (int m = 0; m < 50; ++m) {
        text += "BO_ " + std::to_string(0x100 + m) + " Msg" + std::to_string(m) + ": 8 Ecu\n";
        // Sig0 to Sig4 take one unsigned byte each: Sig3 starts at bit 24, and a raw 100 reads as
        // 100 * 0.5 - 10 = 40.
        for (int s = 0; s < 5; ++s)
            text += " SG_ Sig" + std::to_string(s) + " : " + std::to_string(s * 8) + "|8@1+ (0.5,-10) [0|0] \"\" Ecu\n";
        // Sig5 and Sig6 share byte 5: the low four bits are signed (-8 to 7), the high four
        // unsigned (0 to 15).
        text += " SG_ Sig5 : 40|4@1- (1,0) [0|0] \"\" Ecu\n";
        text += " SG_ Sig6 : 44|4@1+ (1,0) [0|0] \"\" Ecu\n";
        // A Motorola signal's start bit is its most significant one: bit 55 is the top of byte 6,
        // and the 16 bits run on through byte 7.
        text += " SG_ Sig7 : 55|16@0+ (0.125,0) [0|0] \"rpm\" Ecu\n";
    }
    return text;
}

// The handler is given pointers to the files, output and databases, so it is declared after them
// and destroyed before them.
struct ScriptBench {
    QTemporaryDir dir;
    TDatabaseSet databases;
    QStringList files;
    TOutputLines output;
    TScriptHandler handler;

    // On false the state already carries the error, and the caller must return without entering
    // its timing loop.
    bool load(const char *script, benchmark::State &state)
    {
        databases.add(readDbcText(benchDatabase(), "bench.dbc").database);
        files << dir.filePath("bench.pas");
        QFile file(files[0]);
        if (!file.open(QIODevice::WriteOnly) || file.write(script) <= 0) {
            state.SkipWithError("cannot write the script");
            return false;
        }
        // QFile buffers its writes; closing puts the text on disk before LoadScripts reads the
        // file.
        file.close();
        handler.ScriptFiles = &files;
        handler.Output = &output;
        handler.SetDatabases(&databases);
        if (!handler.LoadScripts()) {
            state.SkipWithError("the script does not compile");
            return false;
        }
        return true;
    }
};

void BM_GetSignalLiteral(benchmark::State &state)
{
    ScriptBench bench;
    if (!bench.load(R"(
var sum: Double;
procedure OnMessage(msg: TScriptMsg);
var i: Integer;
begin
  for i := 1 to 100 do
    sum := sum + GetSignal(msg, 'Sig7');
end;
)",
                    state))
        return;
    TCanMsg msg;
    // 0x105 is Msg5 of the generated database. The loop changes byte 6, the high byte of Sig7, so
    // each step there adds 256 * 0.125 = 32 to the value.
    msg.id = 0x105;
    msg.dlc = 8;
    int64_t frames = 0;
    RateClock clock;
    for (auto _ : state) {
        msg.data[6] = uint8_t(frames);
        bench.handler.FireOnMessage(msg);
        ++frames;
    }
    // The script's loop calls GetSignal 100 times per frame, hence the factor.
    clock.report(state, "calls", double(frames) * 100);
}
BENCHMARK(BM_GetSignalLiteral);

void BM_OnMessageReadsThreeSignals(benchmark::State &state)
{
    ScriptBench bench;
    if (!bench.load(R"(
var sum: Double;
procedure OnMessage(msg: TScriptMsg);
begin
  sum := sum + GetSignal(msg, 'Sig0') + GetSignal(msg, 'Sig5') + GetSignal(msg, 'Sig7');
end;
)",
                    state))
        return;
    TCanMsg msg;
    msg.dlc = 8;
    int64_t frames = 0;
    RateClock clock;
    for (auto _ : state) {
        // Cycles through all 50 messages, 0x100 to 0x131, so consecutive frames never share an id;
        // frame 53 is Msg3 again. Of the three signals read, only Sig0 follows the changing byte
        // 0.
        msg.id = 0x100 + uint32_t(frames % 50);
        msg.data[0] = uint8_t(frames);
        bench.handler.FireOnMessage(msg);
        ++frames;
    }
    clock.report(state, "frames", double(frames));
}
BENCHMARK(BM_OnMessageReadsThreeSignals);

void BM_SetSignalAndSend(benchmark::State &state)
{
    ScriptBench bench;
    if (!bench.load(R"(
var m: TScriptMsg; n: Integer;
procedure OnStart;
begin
  m := NewMessage('Msg3');
end;
procedure Tick;
begin
  SetSignal(m, 'Sig7', n mod 1000);
  SendMessage(m);
  Inc(n);
end;
)",
                    state))
        return;
    // Declared after bench, the driver is destroyed before the handler, which is why the handler's
    // pointer to it is cleared at the end.
    TLoopBackDriver driver(hwLoopback, 1);
    driver.Connect();
    bench.handler.SetDriver(&driver);
    // OnStart creates the message in m that Tick fills and sends, so it has to run before the
    // first Tick.
    bench.handler.FireOnStart();
    engine::Script &program = bench.handler.LoadedScript(0)->state().program;
    // Looked up once, outside the loop, so that finding the procedure by name is not timed.
    const int tick = program.findProc("Tick");
    int64_t calls = 0;
    RateClock clock;
    for (auto _ : state) {
        // Calls the procedure directly, with no timer involved. The value set is at most 999, a
        // raw 7992 at factor 0.125, which fits the 16 bits of Sig7.
        program.call(tick);
        ++calls;
    }
    clock.report(state, "calls", double(calls));
    bench.handler.SetDriver(nullptr);
}
BENCHMARK(BM_SetSignalAndSend);

} // namespace
