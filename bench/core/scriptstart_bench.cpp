// SPDX-License-Identifier: GPL-3.0-or-later
// What a script costs before it runs: the program's script object made and an
// empty script compiled against the whole library and interface.
//   BM_EmptyScriptCompile/0   every registration declared at the compile
//   BM_EmptyScriptCompile/1   registrations declared when the script names
//                             them (what the programs do)
//   BM_ScriptObject           making the script object (the registrations)
// Run by hand: bench_core --benchmark_filter='EmptyScript|ScriptObject'

#include "scripting/scriptengine.h"
#include "scripting/scriptstate.h"

#include <benchmark/benchmark.h>

namespace {

void BM_EmptyScriptCompile(benchmark::State &state)
{
    TCustomPascalScript script;
    script.state().program.setLazyDeclarations(state.range(0) != 0);
    const QByteArray text = "procedure OnStart;\nbegin\nend;\nbegin end.";
    for (auto _ : state) {
        if (!script.compileText(text)) {
            state.SkipWithError("the script does not compile");
            return;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_EmptyScriptCompile)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ScriptObject(benchmark::State &state)
{
    for (auto _ : state) {
        TCustomPascalScript script;
        benchmark::DoNotOptimize(&script);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_ScriptObject)->Unit(benchmark::kMicrosecond);

} // namespace
