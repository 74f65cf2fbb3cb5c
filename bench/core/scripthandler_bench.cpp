// Script calls on the received-frame path:
//   frames_per_second  TScriptHandler::FireOnMessage with one loaded script
//                      whose OnMessage reads msg.id and msg.data[0], compares
//                      and increments a global counter
// Run by hand: bench_core --benchmark_filter=ScriptHandler

#include "main/outputlines.h"
#include "scripting/scripthandler.h"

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

void BM_ScriptHandlerFireOnMessage(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("counter.pas");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(kCounterScript) < 0) {
        state.SkipWithError("cannot write the script");
        return;
    }
    file.close();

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
    for (auto _ : state) {
        msg.data[0] = uint8_t(frames);
        handler.FireOnMessage(msg);
        ++frames;
    }

    handler.FireOnStop();
    // Every frame whose first byte is above 10 was counted.
    int64_t expected = 0;
    for (int64_t i = 0; i < frames; ++i)
        expected += uint8_t(i) > 10;
    if (output.Count() != 1 || output.Get(0).toLongLong() != expected)
        state.SkipWithError("the script counted wrongly");
    state.counters["frames_per_second"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScriptHandlerFireOnMessage);

} // namespace
