// SPDX-License-Identifier: GPL-3.0-or-later
// Compiling runs nothing; the interrupt flag stops a running script.

#include "engine/engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using engine::InterruptFlag;
using engine::Script;
using engine::ScriptRuntimeError;

// Checks that compiling a script runs none of it, that declarations-only mode refuses a main block
// written in the source, and that a flag set from another thread ends a running script with a
// runtime error. The interrupt tests share one fixture: the script calls Started, a waiting thread
// sees this, pauses briefly and sets the flag while the script is still busy. The host functions
// are registered before the compile, because the sources name them.
TEST(EngineCompile, CompilingRunsNoCodeAndRunMainDoes)
{
    Script s;
    int writes = 0;
    s.writeLine = [&](std::string_view) { ++writes; };
    // n starts at 3, so n - 3 is 0 and the div on row 2 fails. WriteLn comes before it, which is
    // why exactly one write is expected at the end.
    ASSERT_TRUE(s.compile("var n: Integer = 3;\nbegin WriteLn('main'); n := 1 div (n - 3); end."));
    EXPECT_EQ(writes, 0);
    try {
        s.runMain();
        // FAIL returns from the test, so the last check is reached only through the catch block.
        FAIL() << "no error";
    } catch (const ScriptRuntimeError &e) {
        EXPECT_STREQ(e.what(), "Division by zero");
        EXPECT_EQ(e.row(), 2);
    }
    EXPECT_EQ(writes, 1);
}

struct MainBlockCase {
    const char *name;
    const char *source;
    int row;     // of the error, 0: compiles
    // Compared only when row is not 0.
    int column;
};

class EngineDeclarationsOnly : public testing::TestWithParam<MainBlockCase> {};

TEST_P(EngineDeclarationsOnly, OnlyTheAppendedEmptyMainBlockIsAccepted)
{
    const MainBlockCase &c = GetParam();
    Script s;
    s.setDeclarationsOnly(true);
    const bool ok = s.compile(c.source);
    if (c.row == 0) {
        EXPECT_TRUE(ok);
        return;
    }
    ASSERT_FALSE(ok);
    ASSERT_EQ(s.messages().size(), 1u);
    EXPECT_EQ(s.messages()[0].text, "Main block not allowed: a script file holds declarations only");
    EXPECT_EQ(s.messages()[0].row, c.row);
    EXPECT_EQ(s.messages()[0].column, c.column);
}

// An error is placed at the begin of the first main block, not at its first statement:
// "statements" gives row 2, though the assignment is on row 3. In "emptyOwnBlock" the first block
// is refused although it is empty too, because another one follows it.
INSTANTIATE_TEST_SUITE_P(
    Cases, EngineDeclarationsOnly,
    testing::Values(MainBlockCase{"declarations", "procedure P; begin end;\nbegin end.", 0, 0},
                    MainBlockCase{"statements", "var n: Integer;\nbegin\n  n := 1;\nend.begin end.", 2, 1},
                    MainBlockCase{"emptyOwnBlock", "procedure P; begin end;\nbegin end.\nbegin end.", 2, 1},
                    MainBlockCase{"statementsOnly", "begin WriteLn('x'); end.", 1, 1}),
    [](const testing::TestParamInfo<MainBlockCase> &info) { return std::string(info.param.name); });

// Sets the flag from another thread once the script has started to run.
class EngineInterrupt : public testing::Test {
protected:
    void SetUp() override
    {
        script.setInterruptFlag(&flag);
        script.addFunction("procedure Started;", [this](engine::HostCall &) { started = true; });
    }
    // Destroying a joinable std::thread terminates the process, so the join must happen here even
    // after a failed check.
    void TearDown() override
    {
        if (setter.joinable())
            setter.join();
    }
    // The script has to call Started: the thread waits for that call, and TearDown waits for the
    // thread.
    void interruptSoon()
    {
        setter = std::thread([this] {
            while (!started)
                std::this_thread::yield();
            // Gives the script time to get from Started into its loop, so the flag arrives in the
            // middle of the work.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            flag.set();
        });
    }
    // Runs the procedure Run; the runtime error it ends with.
    ScriptRuntimeError runInterrupted(const std::string &source)
    {
        // Adds the main block itself, so callers pass declarations only. EXPECT is used because
        // the ASSERT macros need a function that returns void.
        EXPECT_TRUE(script.compile(source + "begin end.")) << (script.messages().empty() ? "" : script.messages()[0].toString());
        interruptSoon();
        try {
            script.call(script.findProc("Run"));
        } catch (const ScriptRuntimeError &e) {
            return e;
        }
        ADD_FAILURE() << "not interrupted";
        return ScriptRuntimeError("");
    }

    Script script;
    InterruptFlag flag;
    // Atomic because the script's thread writes it while the setter thread polls it.
    std::atomic<bool> started{false};
    std::thread setter;
};

struct LoopCase {
    const char *name;
    const char *source;
    int row;
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second testing::Test
// base.
class EngineInterruptLoops : public EngineInterrupt, public testing::WithParamInterface<LoopCase> {};

TEST_P(EngineInterruptLoops, EndlessCodeEndsWithARuntimeErrorAtItsPosition)
{
    const ScriptRuntimeError e = runInterrupted(GetParam().source);
    EXPECT_STREQ(e.what(), engine::kInterruptedMessage);
    EXPECT_EQ(e.row(), GetParam().row);
}

// Rows count from 1 within the source. In "finallyLoops" the error must name row 5, the loop in
// the try part, and not row 7, the loop in the finally part.
INSTANTIATE_TEST_SUITE_P(
    Cases, EngineInterruptLoops,
    testing::Values(
        LoopCase{"whileTrue", "procedure Run;\nbegin\n  Started;\n  while True do ;\nend;\n", 4},
        LoopCase{"repeatForever", "procedure Run;\nvar i: Integer;\nbegin\n  Started;\n  repeat Inc(i) until False;\nend;\n", 5},
        LoopCase{"forLoop", "procedure Run;\nvar i, j: Integer;\nbegin\n  Started;\n  for i := 0 to 2000000000 do j := i;\nend;\n", 5},
        // an except or finally handler neither catches it nor loops on
        LoopCase{"caughtAndRetried",
                 "procedure Run;\nbegin\n  Started;\n  while True do\n    try\n      while True do ;\n    except\n    end;\nend;\n", 6},
        LoopCase{"finallyLoops",
                 "procedure Run;\nbegin\n  Started;\n  try\n    while True do ;\n  finally\n    while True do ;\n  end;\nend;\n", 5},
        // recursion that would take ages without any loop ends at a call or
        // where the then-branch's jump lands (the function's end, kept on the same row)
        LoopCase{"recursion",
                 "function F(n: Integer): Integer;\nbegin\n  if n < 2 then Result := n else Result := F(n - 1) + F(n - 2); end;\n"
                 "procedure Run;\nbegin\n  Started;\n  F(90);\nend;\n", 3}),
    [](const testing::TestParamInfo<LoopCase> &info) { return std::string(info.param.name); });

TEST_F(EngineInterrupt, ClearedFlagLetsTheScriptRunAgain)
{
    runInterrupted("var n: Integer;\nprocedure Run;\nbegin\n  Started;\n  while True do Inc(n);\nend;\n"
                   "procedure Once;\nvar i: Integer;\nbegin\n  for i := 1 to 10 do Inc(n);\n  n := -1;\nend;\n");
    // The setter thread has already set the flag, or the script would not have ended, so no late
    // set() can undo this clear.
    flag.clear();
    EXPECT_NO_THROW(script.call(script.findProc("Once")));  // loops and calls work again
}

TEST_F(EngineInterrupt, InterruptUnwindsNestedHostCallbacks)
{
    // a host function calling back into the script: the whole stack unwinds,
    // past the caller's except handler
    int spin = -1;
    // Captures spin by reference: the function must exist before the compile, but the procedure's
    // index is known only after it.
    script.addFunction("procedure Again;", [&](engine::HostCall &) { script.call(spin); });
    ASSERT_TRUE(script.compile("procedure Spin;\nbegin\n  while True do ;\nend;\n"
                               "procedure Run;\nbegin\n  Started;\n  try\n    Again;\n  except\n  end;\nend;\n"
                               "begin end."));
    spin = script.findProc("Spin");
    interruptSoon();
    EXPECT_THROW(script.call(script.findProc("Run")), ScriptRuntimeError);
}

TEST(EngineInterruptFlag, AScriptWithoutAFlagIsNotInterruptible)
{
    InterruptFlag flag;
    flag.set();
    Script s;
    s.setInterruptFlag(&flag);
    // Detaches a flag that is already set. The loop reaching 1000 shows that the script no longer
    // looks at it.
    s.setInterruptFlag(nullptr);
    int64_t result = 0;
    s.addFunction("procedure Done(n: Integer);", [&](engine::HostCall &c) { result = c.integer(0); });
    ASSERT_TRUE(s.compile("procedure Run;\nvar i, n: Integer;\nbegin\n  for i := 1 to 1000 do Inc(n);\n  Done(n);\nend;\n"
                          "begin end."));
    s.call(s.findProc("Run"));
    EXPECT_EQ(result, 1000);
}

}  // namespace
