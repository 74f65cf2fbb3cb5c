// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every program answers on its command line: --help (usage, options, exit
// codes, an example) and --version on standard output with exit code 0, and an
// unknown option with the usage on standard error and exit code 2. The window
// programs answer --help and --version before they open a display.

#include <QString>
#include <QStringList>

#include <cstdio>

struct TProgramHelp {
    QString name;    // "trelvano-run"
    QString usage;   // "Usage: trelvano-run CONFIG [...]", one or more lines
    QString details; // what the program does, every option, exit codes, one example
};

// Each program defines its own help (src/apps/NAME/helptext.cpp).
TProgramHelp ProgramHelp();

inline constexpr int ExitUsage = 2;

// The arguments after the program name, read before an application object exists.
QStringList CommandLineArguments(int argc, char **argv);

// The full --help text: the usage, an empty line, the details.
QString HelpText(const TProgramHelp &help);

// The --version text: "trelvano-run (Trelvano) 1.00", the copyright and the licence.
QString VersionText(const QString &programName);

// With --help, -h or --version among the arguments (before a "--"), prints the
// answer on standard output and returns 0; otherwise returns -1.
int AnswerHelpOrVersion(const QStringList &args, const TProgramHelp &help);

// True for an argument that looks like an option ("-x", "--x"); "-" alone is a file name.
bool IsOptionArgument(const QString &arg);

// The file names among a window program's arguments, read before the
// application object exists (an unknown option is refused without a display).
// Qt's own options (-platform NAME, -style=NAME, --reverse, ...) are skipped
// with their values; a "--" ends the options. False, after the usage error was
// printed, for an unknown option or more than maxFiles names.
bool FileArguments(const QStringList &args, const TProgramHelp &help, int maxFiles, QStringList &files);

// Prints "NAME: MESSAGE", the usage and a pointer to --help on standard error;
// returns ExitUsage.
int UsageError(const TProgramHelp &help, const QString &message);

// One line of text with a final line end on stdout or stderr, flushed at once.
void PrintText(FILE *stream, const QString &text);
