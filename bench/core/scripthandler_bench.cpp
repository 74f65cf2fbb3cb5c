// SPDX-License-Identifier: GPL-3.0-or-later
// Script calls on the received-frame path, with one loaded script whose
// OnMessage reads msg.id and msg.data[0], compares and increments a global
// counter:
//   frames_per_*_second  TScriptHandler::FireOnMessage alone
//                      (BM_ScriptHandlerFireOnMessage), and the whole path of
//                      a received frame in a running loopback measurement:
//                      counter, bus load, filters and message list, scripts
//                      (BM_ReceivedFrameWithScript)
// Run by hand: bench_core --benchmark_filter='Script'

#include "benchrates.h"

#include "config/explorersettings.h"
#include "filters/messagefilter.h"
#include "generator/generator.h"
#include "main/busloadestimator.h"
#include "main/measurement.h"
#include "main/measurementpartsstore.h"
#include "main/measurementview.h"
#include "main/outputlines.h"
#include "main/runningindicator.h"
#include "scripting/scripthandler.h"
#include "trace/messagelist.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

const char *const kCounterScript = R"(
var count: Integer;

procedure OnMessage(msg: TScriptMsg);
begin
  if (msg.id = $123) and (msg.data[0] > 10) then
    Inc(count);
end;

procedure OnStop;
begin
  Write(IntToStr(count));
end;
)";

bool writeScript(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(kCounterScript) > 0;
}

// Frames whose first byte is above 10, of the frames 0 to n - 1 sent below.
int64_t expectedCount(int64_t frames)
{
    int64_t expected = 0;
    for (int64_t i = 0; i < frames; ++i)
        expected += uint8_t(i) > 10;
    return expected;
}

void BM_ScriptHandlerFireOnMessage(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("counter.pas");
    if (!writeScript(path)) {
        state.SkipWithError("cannot write the script");
        return;
    }

    QStringList files{path};
    TOutputLines output;
    TScriptHandler handler;
    handler.ScriptFiles = &files;
    handler.Output = &output;
    if (!handler.LoadScripts()) {
        state.SkipWithError("the script does not compile");
        return;
    }

    TCanMsg msg;
    msg.id = 0x123;
    msg.dlc = 8;
    int64_t frames = 0;
    RateClock clock;
    for (auto _ : state) {
        msg.data[0] = uint8_t(frames);
        handler.FireOnMessage(msg);
        ++frames;
    }
    clock.report(state, "frames", double(frames));

    handler.FireOnStop();
    if (output.Count() != 1 || output.Get(0).toLongLong() != expectedCount(frames))
        state.SkipWithError("the script counted wrongly");
}
BENCHMARK(BM_ScriptHandlerFireOnMessage);


void BM_ReceivedFrameWithScript(benchmark::State &state)
{
    QTemporaryDir dir;
    ExplorerSettings explorer;
    explorer.CanName = QStringLiteral("Loopback CAN");
    explorer.CanHardware = hwLoopback;
    explorer.CanChannel = 1;
    explorer.CanBaudrate = 2;
    explorer.Scripts << dir.filePath("counter.pas");
    if (!writeScript(explorer.Scripts[0])) {
        state.SkipWithError("cannot write the script");
        return;
    }
    TSilentMeasurementView view;
    TMeasurementPartsStore store;
    TMeasurement measurement(view, store.parts(explorer));
    if (!measurement.Start()) {
        state.SkipWithError("the measurement does not start");
        return;
    }

    TCanMsg msg;
    msg.id = 0x123;
    msg.dlc = 8;
    int64_t frames = 0;
    RateClock clock;
    for (auto _ : state) {
        msg.data[0] = uint8_t(frames);
        measurement.HandleMsgReceived(msg); // what the driver's received event calls
        if ((++frames & 0xFFFFF) == 0) {    // keep the trace at a few million entries
            clock.pause(state);
            store.messageList.Clear();
            clock.resume(state);
        }
    }
    clock.report(state, "frames", double(frames));

    measurement.Stop();
    const QString counted = store.output.Count() >= 2 ? store.output.Get(store.output.Count() - 2) : QString();
    if (counted.toLongLong() != expectedCount(frames))
        state.SkipWithError("the script counted wrongly");
}
BENCHMARK(BM_ReceivedFrameWithScript);

} // namespace
