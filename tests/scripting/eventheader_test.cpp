// SPDX-License-Identifier: GPL-3.0-or-later
// The check of the event procedure headers, the appended main block, and the
// new-script text compiled unchanged.

#include "scripting/scriptengine.h"
#include "scripttestutil.h"

#include <gtest/gtest.h>

namespace {

// One row of the table below: a script's source and what compiling it must give. The accepted rows
// fix what the header check lets through, such as a const Char for OnKey or any record type for
// OnMessage, and the rejected rows fix what it refuses.
struct HeaderCase {
    // Becomes the suffix of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as GoogleTest requires.
    const char *name;
    const char *source;
    const char *error;  // nullptr: compiles; else the expected error text
    // Counted from 1 in the source, so a leading line break moves it: "\nprocedure OnKey;" expects
    // 2. Rows that compile carry 0, which is not read.
    int row;            // of the error
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// HeaderCase. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const HeaderCase &c, std::ostream *os)
{
    *os << c.name;
}

class EventHeaderTest : public testing::TestWithParam<HeaderCase> {};

// Compiles the row's source from a temporary file and judges both the result and the output lines.
// A row without an error text ends at the first branch; the others must give exactly one error.
TEST_P(EventHeaderTest, Check)
{
    const HeaderCase &c = GetParam();
    ScriptFolder folder;
    TOutputLines lines;
    const bool ok = CompileScriptFile(folder.write("s.pas", c.source), &lines);
    const QString all = lines.lines().join('\n');
    if (!c.error) {
        EXPECT_TRUE(ok) << all.toStdString();
        return;
    }
    EXPECT_FALSE(ok);
    ASSERT_GE(lines.Count(), 3) << all.toStdString();
    // The header error is the only error, at the routine's name.
    const QString expected = QStringLiteral("[Error] (%1:").arg(c.row);
    // The colon closes the row number, so row 1 cannot match an error in row 10. The column is
    // left open.
    EXPECT_TRUE(lines.Get(1).startsWith(expected)) << all.toStdString();
    // With the "): " in front, the whole message text has to match, not just its tail.
    EXPECT_TRUE(lines.Get(1).endsWith(QStringLiteral("): ") + c.error)) << all.toStdString();
    // A rejected header must not bring follow-up errors from the rest of the script.
    EXPECT_EQ(all.count("[Error]"), 1) << all.toStdString();
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Events, EventHeaderTest, testing::Values(
    HeaderCase{"NoEventProcedures", "var x: Integer;\nfunction Twice(a: Integer): Integer;\nbegin\n  Result := 2 * a;\nend;\n", nullptr, 0},
    HeaderCase{"AllFourAsInTheTemplate",
        "procedure OnStart;\nbegin\nend;\nprocedure OnStop;\nbegin\nend;\n"
        "procedure OnKey(key: Char);\nbegin\nend;\nprocedure OnMessage(msg: TScriptMsg);\nbegin\nend;\n", nullptr, 0},
    HeaderCase{"OnMessageOtherRecordType",
        "type TOther = record a: Integer; s: string; end;\nprocedure OnMessage(m: TOther);\nbegin\nend;\n", nullptr, 0},
    HeaderCase{"OnKeyConstChar", "procedure OnKey(const k: Char);\nbegin\nend;\n", nullptr, 0},
    HeaderCase{"OtherNamesNotChecked", "function OnTimer(a, b: Integer): Boolean;\nbegin\n  Result := a = b;\nend;\n", nullptr, 0},
    HeaderCase{"OnKeyVarChar", "procedure OnKey(var key: Char);\nbegin\nend;\n", "Header for 'OnKey' does not match.", 1},
    HeaderCase{"OnKeyOutChar", "procedure OnKey(out key: Char);\nbegin\nend;\n", "Header for 'OnKey' does not match.", 1},
    HeaderCase{"OnKeyInteger", "procedure OnKey(key: Integer);\nbegin\nend;\n", "Header for 'OnKey' does not match.", 1},
    HeaderCase{"OnKeyString", "procedure OnKey(key: string);\nbegin\nend;\n", "Header for 'OnKey' does not match.", 1},
    HeaderCase{"OnKeyTwoParameters", "procedure OnKey(a, b: Char);\nbegin\nend;\n", "Header for 'OnKey' does not match.", 1},
    HeaderCase{"OnKeyNoParameter", "\nprocedure OnKey;\nbegin\nend;\n", "Header for 'OnKey' does not match.", 2},
    HeaderCase{"OnStartFunction", "function OnStart: Integer;\nbegin\n  Result := 1;\nend;\n", "Header for 'OnStart' does not match.", 1},
    HeaderCase{"OnStartLowerCaseWithParameter", "procedure onstart(a: Integer);\nbegin\nend;\n", "Header for 'OnStart' does not match.", 1},
    HeaderCase{"OnStopWithParameter", "var x: Integer;\n\nprocedure ONSTOP(c: Char);\nbegin\nend;\n", "Header for 'OnStop' does not match.", 3},
    HeaderCase{"OnMessageVarRecord", "procedure OnMessage(var msg: TScriptMsg);\nbegin\nend;\n", "Header for 'OnMessage' does not match.", 1},
    HeaderCase{"OnMessageInteger", "procedure OnMessage(id: LongWord);\nbegin\nend;\n", "Header for 'OnMessage' does not match.", 1},
    HeaderCase{"OnMessageFunction", "function OnMessage(msg: TScriptMsg): Boolean;\nbegin\n  Result := True;\nend;\n", "Header for 'OnMessage' does not match.", 1}),
    [](const testing::TestParamInfo<HeaderCase> &info) { return std::string(info.param.name); });
// clang-format on

TEST(CompileFile, MainBlockIsAppendedWithoutLineBreak)
{
    ScriptFolder folder;
    // A last line that is a comment swallows the appended "begin end.".
    EXPECT_FALSE(CompileScriptFile(folder.write("c.pas", "procedure OnStart;\nbegin\nend;\n// the end"), nullptr));
    // The final line break ends the comment, so the appended block lands on a line of its own.
    EXPECT_TRUE(CompileScriptFile(folder.write("d.pas", "procedure OnStart;\nbegin\nend;\n// the end\n"), nullptr));
    // For an empty file the appended block alone is the whole program.
    EXPECT_TRUE(CompileScriptFile(folder.write("e.pas", ""), nullptr));
}

// The row and column in a message must be usable in the user's own file: four spaces stand before
// Foo in the third line, hence (3:5).
TEST(CompileFile, MessagesPointIntoTheFileAsWritten)
{
    ScriptFolder folder;
    TOutputLines lines;
    EXPECT_FALSE(CompileScriptFile(folder.write("f.pas", "procedure OnStart;\nbegin\n    Foo := 1;\nend;\n"), &lines));
    ASSERT_GE(lines.Count(), 3);
    EXPECT_EQ(lines.Get(0), "Compiling 'f.pas'");
    EXPECT_TRUE(lines.Get(1).startsWith("[Error] (3:5): ")) << lines.Get(1).toStdString();
    EXPECT_TRUE(lines.Get(1).contains("Foo")) << lines.Get(1).toStdString();
    // All lines but the first ("Compiling ...") and the last (the summary) are messages; the
    // summary has to state that number.
    const int n = lines.Count() - 2;
    EXPECT_EQ(lines.Get(lines.Count() - 1), compileSummary(false, n));
}

TEST(CompileFile, SummaryCountsWarningsAndHintsToo)
{
    ScriptFolder folder;
    TOutputLines lines;
    // An unused local is reported, but the compile succeeds.
    ASSERT_TRUE(CompileScriptFile(folder.write("g.pas", "procedure OnStart;\nvar unused: Integer;\nbegin\nend;\n"), &lines));
    const int n = lines.Count() - 2;
    // Without this the summary check would also pass if the unused variable were not reported at
    // all.
    EXPECT_GE(n, 1);
    EXPECT_EQ(lines.Get(lines.Count() - 1), compileSummary(true, n));
}

TEST(ScriptTemplate, CompilesUnchanged)
{
    ScriptFolder folder;
    TOutputLines lines;
    EXPECT_TRUE(CompileScriptFile(folder.write("new.pas", GetScriptTemplate().toUtf8()), &lines))
        << lines.lines().join('\n').toStdString();
    // The summary is spelled out here instead of taken from compileSummary, so the template must
    // give no message at all and the wording is checked too.
    EXPECT_EQ(lines.Get(lines.Count() - 1), "Compile successful (0 warnings)");
}

} // namespace
