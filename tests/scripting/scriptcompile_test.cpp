// Compile report: summary wording, the ".trz" removal, unreadable files, and
// the text of a new script.

#include "scripting/scriptengine.h"
#include "scripttestutil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <stdexcept>

namespace {

// Checks what a compile reports and leaves on disk, and the exact layout of the text offered for a
// new script. The summary cases run as a parameterised test over this struct, one test per row.
// The file tests compile real scripts in a temporary folder, then look at the collected output
// lines and at which files exist afterwards. The template test works on the text alone.
struct SummaryCase {
    bool success;
    int count;
    const char *expected;
};

// Lets googletest name a case by its expected text instead of dumping the bytes of the struct. It
// is found through the namespace of SummaryCase, so the two must stay together.
void PrintTo(const SummaryCase &c, std::ostream *os)
{
    *os << c.expected;
}

class SummaryTest : public testing::TestWithParam<SummaryCase> {};

TEST_P(SummaryTest, Wording)
{
    const SummaryCase &c = GetParam();
    EXPECT_EQ(compileSummary(c.success, c.count).toStdString(), c.expected);
}

// One message of any kind takes the singular; none takes the plural with 0.
INSTANTIATE_TEST_SUITE_P(Compile, SummaryTest, testing::Values(
    SummaryCase{true, 0, "Compile successful (0 warnings)"},
    SummaryCase{true, 1, "Compile successful (1 warning)"},
    SummaryCase{true, 2, "Compile successful (2 warnings)"},
    SummaryCase{false, 1, "Compile failed (1 error)"},
    SummaryCase{false, 2, "Compile failed (2 errors)"},
    SummaryCase{false, 11, "Compile failed (11 errors)"}));

TEST(CompiledScriptPath, ReplacesOnlyTheLastExtensionOfTheName)
{
    // Only a dot in the file name counts: the one in the folder "b.d" is left alone, and a name
    // without an extension gets one added.
    EXPECT_EQ(compiledScriptPath("/a/b/script.pas"), "/a/b/script.trz");
    EXPECT_EQ(compiledScriptPath("/a/b/script.x.pas"), "/a/b/script.x.trz");
    EXPECT_EQ(compiledScriptPath("/a/b.d/script"), "/a/b.d/script.trz");
    EXPECT_EQ(compiledScriptPath("script.pas"), "script.trz");
}

TEST(CompileFile, UnreadableFileThrowsAfterTheCompilingLine)
{
    QTemporaryDir dir;
    TOutputLines lines;
    // A missing file is an exception, not a false result, yet the line naming the file is already
    // written by then.
    EXPECT_THROW(CompileScriptFile(dir.filePath("missing.pas"), &lines), std::runtime_error);
    ASSERT_EQ(lines.Count(), 1);
    EXPECT_EQ(lines.Get(0), "Compiling 'missing.pas'");
}

TEST(CompileFile, RemovesTheTrzFileBesideTheScriptWhateverTheOutcome)
{
    QTemporaryDir dir;
    // The first source compiles and the second does not; the old file has to go in both cases.
    for (const char *source : {"procedure OnStart; begin end;\n", "procedure OnStart; begin x end;\n"}) {
        QFile script(dir.filePath("a.pas"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write(source);
        script.close();
        QFile trz(dir.filePath("a.trz"));
        ASSERT_TRUE(trz.open(QIODevice::WriteOnly));
        trz.close();
        QFile other(dir.filePath("b.trz"));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.close();

        // The output may be null, in which case the report is not collected.
        CompileScriptFile(dir.filePath("a.pas"), nullptr);
        EXPECT_FALSE(QFile::exists(dir.filePath("a.trz"))) << source;
        EXPECT_TRUE(QFile::exists(dir.filePath("b.trz"))) << source;
    }
    // The compile writes nothing of its own beside the script.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

TEST(ScriptTemplate, FortySevenLinesEndedByCrLf)
{
    const QString text = GetScriptTemplate();
    ASSERT_TRUE(text.endsWith("end;\r\n\r\n"));
    QStringList lines = text.split("\r\n");
    // Splitting at the final line break leaves an empty piece, which must be taken off before the
    // lines are counted.
    ASSERT_EQ(lines.takeLast(), QString()); // the text ends with a line break
    ASSERT_EQ(lines.size(), 47);
    // Finds a line feed without a carriage return before it.
    EXPECT_FALSE(text.contains(QRegularExpression("[^\r]\n")));

    const QString dash = "//" + QString(87, '-');
    // Rows are numbered from 1 as in an editor, hence the row - 1; direct indexes such as lines[9]
    // mean row 10.
    for (int row : {1, 3, 6, 9, 15, 18, 24, 28, 34, 42})
        EXPECT_EQ(lines[row - 1], dash) << "line " << row;
    EXPECT_EQ(lines[1], "// Global variables");
    EXPECT_EQ(lines[9], "procedure OnStart;");
    EXPECT_EQ(lines[18], "procedure OnStop;");
    EXPECT_EQ(lines[28], "procedure OnKey(key: Char);");
    EXPECT_EQ(lines[42], "procedure OnMessage(msg: TScriptMsg);");
    // The texts after the labels start in column 20.
    const QRegularExpression label("^// [A-Z]+: +(\\S)");
    for (int row : {7, 8, 16, 17, 25, 26, 27, 35, 36, 41}) {
        const auto match = label.match(lines[row - 1]);
        ASSERT_TRUE(match.hasMatch()) << "line " << row;
        // capturedStart counts from 0, so 19 is column 20.
        EXPECT_EQ(match.capturedStart(1), 19) << "line " << row;
    }
    EXPECT_EQ(lines[36], "//" + QString(23, ' ') + "msg.id     --> message identifier");
    EXPECT_EQ(lines[39], "//" + QString(23, ' ') + "msg.data[] --> array with message data bytes.");
    for (int row : {4, 5, 12, 14, 21, 23, 31, 33, 45, 47})
        EXPECT_TRUE(lines[row - 1].isEmpty()) << "line " << row;
}

} // namespace

// A main block of the file's own is refused, and nothing of it runs.
TEST(CompileFile, MainBlockOfTheFileIsACompileErrorAndNeverRuns)
{
    ScriptFolder folder;
    const QString marker = folder.path("ran.txt");
    const QString path = folder.write("main.pas", ("procedure OnStart;\nbegin\nend;\n\nbegin\n  CreateDir('"
                                                   + marker + "');\nend.\n").toUtf8());
    TOutputLines lines;
    EXPECT_FALSE(CompileScriptFile(path, &lines));
    EXPECT_EQ(lines.lines(), (QStringList{"Compiling 'main.pas'",
                                          "[Error] (5:1): Main block not allowed: a script file holds declarations only",
                                          "Compile failed (1 error)"}));
    EXPECT_FALSE(QFileInfo::exists(marker));
}
