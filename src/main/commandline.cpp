// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/commandline.h"

#include "main/version.h"

#include <cstdio>

// Command line handling in steps: the arguments are decoded without the program name, checked for
// a help or version request, then sorted into options and file names. AnswerHelpOrVersion has to
// come before FileArguments, which knows neither --help nor --version and would report them as
// unknown. Its -1 means that nothing was asked for and the program goes on. Text for the user
// leaves through PrintText, on stdout for answers and stderr for usage errors.
QStringList CommandLineArguments(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

QString HelpText(const TProgramHelp &help)
{
    return help.usage + QStringLiteral("\n\n") + help.details;
}

QString VersionText(const QString &programName)
{
    return programName + QStringLiteral(" (Trelvano) ") + GetVersionNumber() + QLatin1Char('\n') + CopyrightText()
        + QStringLiteral("\nLicense GPL-3.0-or-later: GNU GPL version 3 or later <https://www.gnu.org/licenses/gpl-3.0.html>.\n"
                         "This is free software: you are free to change and redistribute it.\n"
                         "There is NO WARRANTY, to the extent permitted by law.");
}

int AnswerHelpOrVersion(const QStringList &args, const TProgramHelp &help)
{
    for (const QString &arg : args) {
        // What follows "--" is a file name, even one spelled --help.
        if (arg == QLatin1String("--"))
            break;
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            PrintText(stdout, HelpText(help));
            return 0;
        }
        if (arg == QLatin1String("--version")) {
            PrintText(stdout, VersionText(help.name));
            return 0;
        }
    }
    return -1;
}

bool IsOptionArgument(const QString &arg)
{
    // A lone "-" is too short to be an option, so FileArguments takes it as a file name.
    return arg.size() > 1 && arg.startsWith(QLatin1Char('-'));
}

namespace {

// The options QGuiApplication and QApplication take for themselves (Qt 6),
// given with one dash or two.
const char *const qtOptionsWithValue[] = {"platform", "platformpluginpath", "platformtheme", "plugin",
                                          "qwindowgeometry", "geometry", "qwindowicon", "icon", "qwindowtitle",
                                          "title", "session", "display", "name", "style", "stylesheet"};
const char *const qtFlags[] = {"reverse", "nograb", "dograb", "widgetcount", "sync", "qmljsdebugger"};

// 0: not one of Qt's options; 1: a flag or "-name=value"; 2: it takes the next argument as its value.
int qtOptionLength(const QString &arg)
{
    // The caller has made sure of a leading dash, so cutting at least one character is right.
    QString name = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
    const int eq = name.indexOf(QLatin1Char('='));
    const bool hasValue = eq >= 0;
    if (hasValue)
        name.truncate(eq);
    // "-style" gives 2, as its value is the next argument; "--style=fusion" carries the value
    // along and gives 1.
    for (const char *option : qtOptionsWithValue)
        if (name == QLatin1String(option))
            return hasValue ? 1 : 2;
    for (const char *flag : qtFlags)
        if (name == QLatin1String(flag))
            return 1;
    return 0;
}

} // namespace

bool FileArguments(const QStringList &args, const TProgramHelp &help, int maxFiles, QStringList &files)
{
    // On a false return the list can still hold the names gathered before the error.
    files.clear();
    bool optionsEnded = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        // Only the first "--" ends the options; a second one is a file name.
        if (!optionsEnded && arg == QLatin1String("--")) {
            optionsEnded = true;
        } else if (!optionsEnded && IsOptionArgument(arg)) {
            const int length = qtOptionLength(arg);
            if (length == 0) {
                UsageError(help, QStringLiteral("Unknown option: %1").arg(arg));
                return false;
            }
            // The increment runs only for a length of 2 and steps over the value, so it is not
            // taken for a file. In "-style fusion a.log" only a.log is listed; with "-style" last,
            // the index reaches the end and the error is reported.
            if (length == 2 && ++i >= args.size()) {
                UsageError(help, QStringLiteral("Option %1 needs a value.").arg(arg));
                return false;
            }
        } else {
            files << arg;
        }
    }
    if (files.size() > maxFiles) {
        UsageError(help, maxFiles == 1 ? QStringLiteral("Only one file may be given.")
                                       : QStringLiteral("At most %1 files may be given.").arg(maxFiles));
        return false;
    }
    return true;
}

int UsageError(const TProgramHelp &help, const QString &message)
{
    PrintText(stderr, help.name + QStringLiteral(": ") + message + QLatin1Char('\n') + help.usage
                          + QStringLiteral("\nTry '") + help.name + QStringLiteral(" --help' for more information."));
    // Returned so that a caller can pass it on as the exit code; FileArguments drops it and
    // returns false.
    return ExitUsage;
}

void PrintText(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    // Adds the line end only where the text lacks one; an empty text prints as a blank line.
    if (!bytes.endsWith('\n'))
        std::fputc('\n', stream);
    std::fflush(stream);
}
