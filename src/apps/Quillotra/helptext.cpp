// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/commandline.h"

// Supplies the name, usage line and help text that main() uses to answer help or version requests
// and to report usage errors. That happens before the application object exists, so nothing here
// may depend on one.
TProgramHelp ProgramHelp()
{
    // The raw literal is kept as typed, line breaks and indentation included, and ends at the
    // first parenthesis followed by a quote. The exit codes listed repeat what main() returns, so
    // both must change together.
    return {QStringLiteral("Quillotra"), QStringLiteral("Usage: Quillotra [SCRIPT...] [--db DBC ...]"),
            QStringLiteral(R"(The script editor that comes with Trelvano: script files (.pas) in tabs with
Pascal highlighting; F9 saves and compiles the active script with the
compiler Trelvano uses. It opens the first SCRIPT given; one that does not
exist is not created (the editor says so). One instance runs per user: a
second start hands its arguments to the running editor, which opens the first
SCRIPT, and ends; while the running editor does not answer, it waits.

Options:
  --db DBC    a signal database that compiling checks the script's signal and
              message names against; may be given several times (Trelvano
              passes its configuration's), and reaches a running editor too
  -h, --help  print this help and exit
  --version   print the version and exit

Qt's own options (-platform, -style, ...) are accepted as well.

Exit codes:
  0  the editor was closed, or SCRIPT was handed to the running editor
  1  the wait for a running editor that did not answer was cancelled
  2  the command line is wrong

Example:
  Quillotra responder.pas)")};
}
