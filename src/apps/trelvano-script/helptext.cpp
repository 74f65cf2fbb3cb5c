// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/commandline.h"

// Supplies the program name, usage lines and help body that main.cpp passes both to
// AnswerHelpOrVersion and to UsageError, so a help request and a rejected command line draw on the
// same text. The options, the default of 10000 ms and the exit codes are written out by hand here;
// a change to main() or its Exit constants has to be repeated in this text.
TProgramHelp ProgramHelp()
{
    // The body is a raw string literal: line breaks and indentation are part of the text, and a
    // closing parenthesis directly followed by a quote would end it early.
    return {QStringLiteral("trelvano-script"),
            QStringLiteral("Usage: trelvano-script check FILE [--db DBC ...]\n"
                           "       trelvano-script run FILE [--db DBC ...] [--loopback] [--duration MS]"),
            QStringLiteral(R"(Compiles or runs one Trelvano script file (.pas) with the compiler and runtime
Trelvano uses.

Commands:
  check FILE    compile FILE and print the compiler's lines ("Compiling '...'",
                the errors, warnings and hints, the summary)
  run FILE      compile FILE, run OnStart, keep running while a script timer is
                armed, then run OnStop; lines the script writes go to standard
                output at once

Options (in any order after FILE):
  --db DBC       a signal database for the signal routines (GetSignal,
                 SetSignal, NewMessage, NewFdMessage, OnMessage_<name>, ...); may be given
                 several times, the first wins a message both define; names
                 written as literals are checked against them when compiling
  --loopback     run: give the script a connected loopback CAN interface for
                 SendMessage (its frames come back to OnMessage)
  --duration MS  run: run at most MS milliseconds (default 10000)

  -h, --help     print this help and exit
  --version      print the version and exit

Exit codes:
  0  compiled (check) or ran without a runtime error (run)
  1  the script does not compile
  2  the file or a database cannot be read, or the command line is wrong
  3  the run had an uncaught runtime error ("Runtime error: ..." on standard
     error)

Example:
  trelvano-script run responder.pas --db vehicle.dbc --loopback --duration 2000)")};
}
