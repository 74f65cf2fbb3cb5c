// Runs every script file below tests/engine: the expectations are written in
// the file itself.
//   // expect: LINE                 a line the program writes (Write or WriteLn), in order
//   // expect error: MESSAGE        a compiler message (also "expect warning:", "expect hint:");
//                                   when any is given, the message list must match exactly
//   // expect runtime error: TEXT   the main block ends with this uncaught runtime error
// A file without message expectations must compile without errors.
#include "engine/engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

struct ScriptCase {
    std::string name;  // path below tests/engine
    fs::path path;
};

void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }

std::vector<ScriptCase> findScripts() {
    std::vector<ScriptCase> out;
    fs::path root(TEST_DATA_DIR);
    for (auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file() && e.path().extension() == ".pas")
            out.push_back({fs::relative(e.path(), root).generic_string(), e.path()});
    std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.name < b.name; });
    return out;
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string after(const std::string& line, const std::string& key) {
    size_t at = line.find(key);
    if (at == std::string::npos) return {};
    std::string v = line.substr(at + key.size());
    while (!v.empty() && (v.back() == '\r' || v.back() == ' ')) v.pop_back();
    if (!v.empty() && v[0] == ' ') v.erase(0, 1);
    return v;
}

class ScriptFile : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(ScriptFile, RunsAsExpected) {
    const ScriptCase& sc = GetParam();
    std::string src = readFile(sc.path);
    std::vector<std::string> expectOut, expectMsgs;
    std::string expectRuntime;
    bool wantRuntime = false;
    std::istringstream lines(src);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("// expect: ") != std::string::npos || (line.find("// expect:") != std::string::npos &&
                                                              after(line, "// expect:").empty()))
            expectOut.push_back(after(line, "// expect:"));
        else if (line.find("// expect error: ") != std::string::npos)
            expectMsgs.push_back(after(line, "// expect error: "));
        else if (line.find("// expect warning: ") != std::string::npos)
            expectMsgs.push_back(after(line, "// expect warning: "));
        else if (line.find("// expect hint: ") != std::string::npos)
            expectMsgs.push_back(after(line, "// expect hint: "));
        else if (line.find("// expect runtime error: ") != std::string::npos) {
            expectRuntime = after(line, "// expect runtime error: ");
            wantRuntime = true;
        }
    }

    engine::Script script;
    std::vector<std::string> out;
    script.writeLine = [&](std::string_view s) { out.emplace_back(s); };
    script.addType("TScriptMsg", "record id: LongWord; dlc: Byte; data: array [0..7] of Byte; ext: Boolean; end;");
    script.addType("TScriptTimerCallback", "Procedure of object");
    script.addFunction("procedure Write(const s: string);", [&](engine::HostCall& c) { out.emplace_back(c.string(0)); });
    std::vector<engine::MethodRef> callbacks;
    script.addFunction("function CreateTimer(callback: TScriptTimerCallback): Integer;", [&](engine::HostCall& c) {
        callbacks.push_back(c.method(0));
        c.returnInteger(int64_t(callbacks.size()) - 1);
    });
    script.addFunction("procedure FireTimer(handle: Integer);", [&](engine::HostCall& c) {
        callbacks.at(size_t(c.integer(0))).call();
    });
    script.addFunction("procedure HostFail(const msg: string);", [&](engine::HostCall& c) { c.raise(std::string(c.string(0))); });
    script.addFunction("procedure SendMessage(msg: TScriptMsg);", [&](engine::HostCall& c) {
        const uint8_t* b = c.record(0);
        std::string s = "sent " + std::to_string(c.recordSize(0)) + ":";
        for (size_t i = 0; i < c.recordSize(0); ++i) s += " " + std::to_string(b[i]);
        out.push_back(s);
    });
    script.addFunction("function IntToHex ( DecimalValue : Integer; MinimumWidth : Integer ) : string;", {});
    script.setVerifyHook([](const engine::RoutineInfo& r) -> std::string {
        std::string n = r.name;
        std::transform(n.begin(), n.end(), n.begin(), ::toupper);
        if (n == "ONKEY" && (r.hasResult || r.params.size() != 1 || r.params[0].mode == engine::ParamMode::Var ||
                             r.params[0].mode == engine::ParamMode::Out || r.params[0].type != engine::TypeKind::Char))
            return "Header for 'OnKey' does not match.";
        if (n == "ONSTART" && (r.hasResult || !r.params.empty())) return "Header for 'OnStart' does not match.";
        return {};
    });

    bool ok = false;
    std::string runtime;
    bool gotRuntime = false;
    try {
        ok = script.compile(src);
    } catch (const engine::ScriptRuntimeError& e) {
        ok = true;
        runtime = e.what();
        gotRuntime = true;
    }
    std::vector<std::string> msgs;
    for (auto& m : script.messages()) msgs.push_back(m.toString());
    if (!expectMsgs.empty()) {
        EXPECT_EQ(msgs, expectMsgs) << sc.name;
        return;
    }
    ASSERT_TRUE(ok) << sc.name << ":\n" << [&] {
        std::string all;
        for (auto& m : msgs) all += m + "\n";
        return all;
    }();
    EXPECT_EQ(out, expectOut) << sc.name;
    if (wantRuntime) {
        EXPECT_TRUE(gotRuntime) << sc.name << ": no runtime error";
        EXPECT_EQ(runtime, expectRuntime) << sc.name;
    } else {
        EXPECT_FALSE(gotRuntime) << sc.name << ": runtime error " << runtime;
    }
}

std::string caseName(const ::testing::TestParamInfo<ScriptCase>& info) {
    std::string n = info.param.name;
    for (char& c : n)
        if (!std::isalnum(uint8_t(c))) c = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Engine, ScriptFile, ::testing::ValuesIn(findScripts()), caseName);

}  // namespace
