// SPDX-License-Identifier: GPL-3.0-or-later
// Script engine benchmarks.
//   bench_engine                      Google Benchmark: every *.pas program here, and the
//                                     per-frame call of a small OnMessage handler
// (bench_engine_script runs one program as its own process.)
#include "engine/engine.h"

#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool runProgram(const std::string& source, std::ostream* out, engine::Script& s) {
    s.writeLine = [out](std::string_view v) {
        if (out) *out << v << "\n";
    };
    if (!s.compile(source)) {
        for (auto& m : s.messages()) std::cerr << m.toString() << "\n";
        return false;
    }
    s.runMain();
    return true;
}

void benchProgram(benchmark::State& state, std::string source) {
    for (auto _ : state) {
        engine::Script s;
        if (!runProgram(source, nullptr, s)) {
            state.SkipWithError("compile failed");
            return;
        }
    }
    // one more run, untimed, counting VM instructions: a change that adds
    // instructions shows here before it shows in the time
    engine::Script counted;
    counted.setCountInstructions(true);
    if (runProgram(source, nullptr, counted))
        state.counters["instructions"] = double(counted.instructionCount());
}

// The received-frame path: one prepared call of a small OnMessage per frame.
void BM_OnMessageCall(benchmark::State& state) {
    engine::Script s;
    s.addType("TScriptMsg", "record id: LongWord; dlc: Byte; data: array [0..7] of Byte; ext: Boolean; end;");
    bool ok = s.compile(
        "var count: Integer; last: LongWord;\n"
        "procedure OnMessage(msg: TScriptMsg);\n"
        "begin\n"
        "  Inc(count);\n"
        "  if msg.id = $123 then last := msg.data[0];\n"
        "end;\n"
        "begin end.");
    if (!ok) {
        state.SkipWithError("compile failed");
        return;
    }
    int h = s.findProc("OnMessage");
    std::array<uint8_t, 14> msg{0x23, 0x01, 0, 0, 8, 1, 2, 3, 4, 5, 6, 7, 8, 0};
    for (auto _ : state) s.callRecord(h, msg.data(), msg.size());
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_OnMessageCall);

// A compile of an empty program with the runtime library declared: what a
// script costs to start once the process has compiled one before.
void BM_CompileEmptyScript(benchmark::State& state) {
    engine::Script s;
    for (auto _ : state) {
        if (!s.compile("begin end.")) {
            state.SkipWithError("compile failed");
            return;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_CompileEmptyScript);

// Host classes: a method call and a default indexed property read per item,
// each a host call through the object registry's handle check.
struct Counter : engine::HostObject {
    std::vector<int64_t> items;
};

void BM_MemberCalls(benchmark::State& state) {
    engine::Script s;
    s.addClass("TCounter", "TObject");
    s.addMethod("TCounter", "constructor Create;", [](engine::HostCall& c) { c.returnObject(new Counter); });
    s.addMethod("TCounter", "procedure Add(X: Integer);",
                [](engine::HostCall& c) { c.selfAs<Counter>().items.push_back(c.integer(0)); });
    s.addProperty("TCounter", "property Items[Index: Integer]: Integer; default",
                  [](engine::HostCall& c) { c.returnInteger(c.selfAs<Counter>().items[size_t(c.integer(0))]); });
    const int perRun = 100000;
    bool ok = s.compile(
        "var C: TCounter; sum: Int64;\n"
        "procedure Run;\n"
        "var i: Integer;\n"
        "begin\n"
        "  C := TCounter.Create;\n"
        "  for i := 0 to 99999 do C.Add(i);\n"
        "  for i := 0 to 99999 do sum := sum + C[i];\n"
        "  C.Free;\n"
        "end;\n"
        "begin end.");
    if (!ok) {
        state.SkipWithError("compile failed");
        return;
    }
    int run = s.findProc("Run");
    for (auto _ : state) s.call(run);
    state.SetItemsProcessed(int64_t(state.iterations()) * 2 * perRun);  // calls
}
BENCHMARK(BM_MemberCalls);

}  // namespace

int main(int argc, char** argv) {
    for (auto& e : std::filesystem::directory_iterator(BENCH_DIR)) {
        if (e.path().extension() != ".pas") continue;
        std::string name = "BM_Script/" + e.path().stem().string();
        benchmark::RegisterBenchmark(name.c_str(), benchProgram, readFile(e.path().string()))
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
