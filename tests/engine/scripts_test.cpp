// SPDX-License-Identifier: GPL-3.0-or-later
// Runs every script file below tests/engine: the expectations are written in
// the file itself (support/scriptexpectations.h).
#include "engine/engine.h"
#include "support/scriptexpectations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Turns each .pas file below the test data directory into a test and runs it twice in a fresh
// engine, once per declaration mode. The host functions registered for a run append to one output
// list, so lines from different functions keep the order in which the script caused them. Output,
// compile messages and any runtime error are gathered in one result, which is compared with the
// expectations parsed from the same source text.
struct ScriptCase {
    std::string name;  // path below tests/engine
    fs::path path;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }

std::vector<ScriptCase> findScripts() {
    std::vector<ScriptCase> out;
    fs::path root(TEST_DATA_DIR);
    for (auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file() && e.path().extension() == ".pas")
            out.push_back({fs::relative(e.path(), root).generic_string(), e.path()});
    // Directory iteration has no specified order; sorting keeps the test order stable between
    // runs.
    std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.name < b.name; });
    return out;
}

class ScriptFile : public ::testing::TestWithParam<ScriptCase> {};

// Each file runs twice: with every registration declared before the compile,
// and with registrations declared as the script names them.
TEST_P(ScriptFile, RunsAsExpected) {
    const ScriptCase& sc = GetParam();
    std::string src = readScriptFile(sc.path);
    const ScriptExpectations expected = ScriptExpectations::parse(src);
    for (const bool lazy : {false, true}) {
        SCOPED_TRACE(lazy ? "declared when named" : "all declared");
        engine::Script script;
        script.setLazyDeclarations(lazy);
        ScriptResult result;
        // An alias, so the handlers below write straight into the result that is compared at the
        // end.
        std::vector<std::string>& out = result.output;
        script.writeLine = [&](std::string_view s) { out.emplace_back(s); };
        script.addType("TScriptMsg", "record id: LongWord; dlc: Byte; data: array [0..7] of Byte; ext: Boolean; end;");
        script.addType("TScriptTimerCallback", "Procedure of object");
        script.addFunction("procedure Write(const s: string);", [&](engine::HostCall& c) { out.emplace_back(c.string(0)); });
        // A timer handle is an index into this list. It is created anew for each run, so the first
        // CreateTimer returns 0 in both modes.
        std::vector<engine::MethodRef> callbacks;
        script.addFunction("function CreateTimer(callback: TScriptTimerCallback): Integer;", [&](engine::HostCall& c) {
            callbacks.push_back(c.method(0));
            c.returnInteger(int64_t(callbacks.size()) - 1);
        });
        script.addFunction("procedure FireTimer(handle: Integer);", [&](engine::HostCall& c) {
            // at() throws for an unknown handle; a negative one becomes a huge size_t and is
            // refused in the same way.
            callbacks.at(size_t(c.integer(0))).call();
        });
        script.addFunction("procedure HostFail(const msg: string);", [&](engine::HostCall& c) { c.raise(std::string(c.string(0))); });
        script.addFunction("procedure SendMessage(msg: TScriptMsg);", [&](engine::HostCall& c) {
            // Writes the record as decimal bytes: two bytes 1 and 255 would give "sent 2: 1 255".
            const uint8_t* b = c.record(0);
            std::string s = "sent " + std::to_string(c.recordSize(0)) + ":";
            for (size_t i = 0; i < c.recordSize(0); ++i) s += " " + std::to_string(b[i]);
            out.push_back(s);
        });
        script.addFunction("function IntToHex ( DecimalValue : Integer; MinimumWidth : Integer ) : string;", {});
        script.setVerifyHook([](const engine::RoutineInfo& r) -> std::string {
            // Upper-casing makes the comparison ignore case, as Pascal names do. A returned text
            // reports a wrong header, an empty one accepts the routine.
            std::string n = r.name;
            std::transform(n.begin(), n.end(), n.begin(), ::toupper);
            if (n == "ONKEY" && (r.hasResult || r.params.size() != 1 || r.params[0].mode == engine::ParamMode::Var ||
                                 r.params[0].mode == engine::ParamMode::Out || r.params[0].type != engine::TypeKind::Char))
                return "Header for 'OnKey' does not match.";
            if (n == "ONSTART" && (r.hasResult || !r.params.empty())) return "Header for 'OnStart' does not match.";
            return {};
        });

        try {
            result.compiled = script.compile(src);
            if (result.compiled) script.runMain();
        } catch (const engine::ScriptRuntimeError& e) {
            // If compile() itself throws, the assignment above never happens, so the flag is set
            // here as well.
            result.compiled = true;
            result.runtimeError = e.what();
        }
        // Done after the try block, so messages are collected whether the run succeeded, failed to
        // compile or threw.
        for (auto& m : script.messages()) result.messages.push_back(m.toString());
        expectScriptResult(sc.name, expected, result);
    }
}

INSTANTIATE_TEST_SUITE_P(Engine, ScriptFile, ::testing::ValuesIn(findScripts()), scriptCaseName<ScriptCase>);

}  // namespace
