// SPDX-License-Identifier: GPL-3.0-or-later
// Compile report: summary wording, files left alone, unreadable files, and
// the text of a new script.

#include "scripting/scriptengine.h"
#include "scripting/scriptsource.h"
#include "scripting/scriptstate.h"
#include "scripttestutil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <stdexcept>

#include <sys/stat.h>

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

TEST(CompileFile, DeletesNothingBesideTheScriptWhateverTheOutcome)
{
    QTemporaryDir dir;
    for (const char *source : {"procedure OnStart; begin end;\n", "procedure OnStart; begin x end;\n"}) {
        // A script named like a compiled file is a script like any other.
        for (const char *name : {"a.pas", "b.trz"}) {
            QFile script(dir.filePath(name));
            ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
            script.write(source);
            script.close();
        }
        QFile trz(dir.filePath("a.trz"));
        ASSERT_TRUE(trz.open(QIODevice::WriteOnly));
        trz.close();

        CompileScriptFile(dir.filePath("a.pas"), nullptr);
        CompileScriptFile(dir.filePath("b.trz"), nullptr);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"a.pas", "a.trz", "b.trz"})) << source;
    }
}

// What is not a regular file, or too large, is refused before anything is read:
// a FIFO without a writer would block the start, /dev/zero would never end.
TEST(CompileFile, OnlyRegularFilesWithinTheBoundAreRead)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo.pas");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QDir(dir.path()).mkdir("folder.pas");
    const QString large = dir.filePath("large.pas");
    {
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(MaxScriptFileBytes + 1)); // sparse: costs no disk
    }
    const struct {
        QString path;
        const char *reason;
    } cases[] = {
        {fifo, "not a regular file"},
        {QStringLiteral("/dev/zero"), "not a regular file"},
        {dir.filePath("folder.pas"), "not a regular file"},
        {large, "larger than 16 MiB"},
        {dir.filePath("missing.pas"), "No such file or directory"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        try {
            CompileScriptFile(c.path, nullptr);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error &e) {
            const QString message = QString::fromUtf8(e.what());
            EXPECT_TRUE(message.startsWith(QStringLiteral("Cannot open file \"") + c.path + "\": ")) << e.what();
            EXPECT_TRUE(message.endsWith(QString::fromLatin1(c.reason))) << e.what();
        }
    }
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

// Scripts declare the library's routines and classes as they name them, so a
// faulty registration would only show in a script that uses it: declared all
// at once, every registration of the program's interface compiles cleanly.
TEST(CompileFile, EveryRegistrationOfTheInterfaceCompiles)
{
    TCustomPascalScript script;
    script.state().program.setLazyDeclarations(false);
    EXPECT_TRUE(script.compileText("begin end."));
    QStringList messages;
    for (int i = 0; i < script.messageCount(); ++i)
        messages << TCustomPascalScript::messageLine(script.message(i));
    EXPECT_EQ(messages, QStringList());
}
