// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/commandline.h"

// Supplies the program name, usage line and help text that main() hands to AnswerHelpOrVersion and
// FileArguments before a TApplication exists.
TProgramHelp ProgramHelp()
{
    // Line breaks inside the raw string are printed as they stand, so the text is wrapped by hand.
    return {QStringLiteral("Trelvano"), QStringLiteral("Usage: Trelvano [CONFIG]"),
            QStringLiteral(R"(The CAN-bus measurement program: trace, message generator, filters and Pascal
scripts on a PEAK PCAN adapter, a SocketCAN interface or the built-in loopback
interface. Without CONFIG it reopens the configuration used last; with CONFIG
(a .trx file) it opens that one.

Options:
  -h, --help  print this help and exit
  --version   print the version and exit

Qt's own options (-platform, -style, ...) are accepted as well.

Exit codes:
  0  the program was closed
  2  the command line is wrong

Example:
  Trelvano ~/benches/door-module.trx)")};
}
