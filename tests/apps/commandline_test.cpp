// SPDX-License-Identifier: GPL-3.0-or-later
// Every program answers --help and --version on standard output with exit
// code 0, and an unknown option with its usage on standard error and exit
// code 2; the window programs answer all of it without a display.

#include "main/commandline.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

// Starts the built programs as child processes, with standard input closed, and compares exit
// code, standard output and standard error with what the command line promises. The programs array
// feeds the parameterised CommandLine tests, so an entry there runs through all three of them;
// run() does the process work and returns a Result. The last test starts no process: it calls
// FileArguments() directly with a table of argument lists and captures what it prints.
struct Program {
    const char *name;
    const char *path; // empty when the program is not built
};

// The first entry stands outside the conditions, so the array is not empty in a build without the
// optional programs.
const Program programs[] = {
    {"trelvano-run", TRELVANO_RUN_PATH},
#ifdef TRELVANO_SCRIPT_PATH
    {"trelvano-script", TRELVANO_SCRIPT_PATH},
#endif
#ifdef TRELVANO_LOG_PATH
    {"trelvano-log", TRELVANO_LOG_PATH},
#endif
#ifdef TRELVANO_PATH
    {"Trelvano", TRELVANO_PATH},
#endif
#ifdef QUILLOTRA_PATH
    {"Quillotra", QUILLOTRA_PATH},
#endif
};

struct Result {
    // No test expects -1, so a crashed program cannot pass for one that answered.
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the program without any display.
Result run(const Program &program, const QStringList &args)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes too: a value such as offscreen would let a window program start without
    // a display and hide that it needs one.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(environment);
    process.start(QString::fromUtf8(program.path), args);
    // A program that reads standard input meets its end at once instead of waiting for the test.
    process.closeWriteChannel();
    if (!process.waitForFinished(20000))
        process.kill();
    Result result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

class CommandLine : public ::testing::TestWithParam<Program> {};

TEST_P(CommandLine, HelpNamesUsageOptionsExitCodesAndAnExample)
{
    const Program &program = GetParam();
    for (const char *option : {"--help", "-h"}) {
        SCOPED_TRACE(option);
        const Result r = run(program, {QString::fromLatin1(option)});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        // The space after the name makes sure the name ends there and is not just the start of a
        // longer one.
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("Usage: ") + QString::fromLatin1(program.name) + ' '))
            << r.out.toStdString();
        for (const char *part : {"--help", "--version", "Exit codes:", "Example"})
            EXPECT_TRUE(r.out.contains(QString::fromLatin1(part))) << part;
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    }
    // Help wins wherever it stands among the arguments.
    const Result late = run(program, {QStringLiteral("somefile"), QStringLiteral("--help")});
    EXPECT_EQ(late.exitCode, 0);
    EXPECT_TRUE(late.out.startsWith(QStringLiteral("Usage: "))) << late.out.toStdString();
}

TEST_P(CommandLine, VersionNamesProgramNumberAndLicence)
{
    const Program &program = GetParam();
    const Result r = run(program, {QStringLiteral("--version")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The whole first line is compared, for example "trelvano-log (Trelvano) 1.00", so text added
    // to it fails the test.
    EXPECT_EQ(r.out.section('\n', 0, 0), QString::fromLatin1(program.name) + QStringLiteral(" (Trelvano) 1.00"));
    EXPECT_TRUE(r.out.contains(QStringLiteral("GPL-3.0-or-later"))) << r.out.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
}

TEST_P(CommandLine, UnknownOptionGivesUsageOnStandardErrorAndExitTwo)
{
    const Program &program = GetParam();
    // The long and the short form are both tried, and the message has to name the option as it was
    // typed.
    for (const char *option : {"--no-such-option", "-q"}) {
        SCOPED_TRACE(option);
        const Result r = run(program, {QString::fromLatin1(option)});
        EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(option))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("Usage: ") + QString::fromLatin1(program.name) + ' '))
            << r.err.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, CommandLine, ::testing::ValuesIn(programs),
                         [](const ::testing::TestParamInfo<Program> &info) {
                             // GoogleTest allows just letters, digits and underscores in these
                             // names, so trelvano-run becomes trelvano_run.
                             std::string name = info.param.name;
                             for (char &c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

// The file arguments of the window programs, around Qt's own options.
TEST(FileArguments, OptionsFilesAndTheEndOfOptions)
{
    // The usage text given here is what the refused cases look for on standard error.
    const TProgramHelp help{QStringLiteral("Trelvano"), QStringLiteral("Usage: Trelvano [CONFIG]"), QString()};
    // Qt's options are dropped together with their values: "-platform offscreen a.trx" leaves
    // a.trx. "-style" without its value is refused, and so is "-platformx", which merely begins
    // like a Qt option. After "--" everything is a file, even "-platform" or a second "--".
    const struct {
        QStringList args;
        int maxFiles;
        bool ok;
        QStringList files;
    } cases[] = {
        {{}, 1, true, {}},
        {{"a.trx"}, 1, true, {"a.trx"}},
        {{"-"}, 1, true, {"-"}},
        {{"--", "-odd.trx"}, 1, true, {"-odd.trx"}},
        {{"--", "--"}, 1, true, {"--"}},
        {{"a.trx", "b.trx"}, 1, false, {}},
        {{"a.pas", "b.pas"}, 5, true, {"a.pas", "b.pas"}},
        {{"-x"}, 1, false, {}},
        {{"a.trx", "--frob"}, 1, false, {}},
        {{"-platform", "offscreen", "a.trx"}, 1, true, {"a.trx"}},
        {{"--style=Fusion", "-reverse", "a.trx", "-geometry", "800x600"}, 1, true, {"a.trx"}},
        {{"-style"}, 1, false, {}},
        {{"-platformx", "offscreen"}, 1, false, {}},
        {{"--", "-platform"}, 1, true, {"-platform"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QStringList files;
        // FileArguments() prints its complaint itself, so the stream has to be captured around the
        // call.
        testing::internal::CaptureStderr();
        EXPECT_EQ(FileArguments(c.args, help, c.maxFiles, files), c.ok);
        const std::string err = testing::internal::GetCapturedStderr();
        // The file list is compared for accepted lines alone; what a refused line leaves in it is
        // not laid down here.
        if (c.ok) {
            EXPECT_EQ(files, c.files);
            EXPECT_TRUE(err.empty()) << err;
        } else {
            EXPECT_NE(err.find("Usage: Trelvano [CONFIG]"), std::string::npos) << err;
        }
    }
}

} // namespace
