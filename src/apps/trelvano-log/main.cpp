// SPDX-License-Identifier: GPL-3.0-or-later
// trelvano-log decode --db FILE [--db FILE ...] IN [-o OUT.csv]
// trelvano-log info FILE...
// trelvano-log convert IN OUT [--format NAME]
// trelvano-log plot --db FILE IN --signal MESSAGE.SIGNAL [...] -o OUT.png|OUT.svg [--size WxH]
//
// Log files without windows. Exit codes: 0 done, 1 bad input (reported as
// FILE:LINE: ... on standard error), 2 a wrong command line.

#include "convertcommand.h"
#include "decodecommand.h"
#include "infocommand.h"
#include "plotcommand.h"
#include "logtoolarguments.h"
#include "textoutput.h"

#include "main/commandline.h"

int main(int argc, char *argv[])
{
    const QStringList args = CommandLineArguments(argc, argv);
    if (const int answered = AnswerHelpOrVersion(args, ProgramHelp()); answered >= 0)
        return answered;
    TLogToolCommand command;
    QString error;
    if (!parseLogToolArguments(args, command, error))
        return UsageError(ProgramHelp(), error);

    switch (command.action) {
    case TLogToolAction::Decode:
        return runDecode(command.databases, command.inputs.first(), command.output);
    case TLogToolAction::Convert:
        return runConvert(command.inputs.first(), command.output, *command.format);
    case TLogToolAction::Plot:
        return runPlot(command.databases, command.inputs.first(), command.signalNames, command.output, command.size);
    case TLogToolAction::Info:
        break;
    }
    TTextOutput out;
    out.open({});
    const int code = runInfo(command.inputs, out);
    if (!out.close()) {
        printError(QStringLiteral("standard output: cannot be written: %1").arg(out.errorText()));
        return 1;
    }
    return code;
}
