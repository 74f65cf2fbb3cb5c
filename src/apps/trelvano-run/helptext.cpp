// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/commandline.h"
#include "main/runoptions.h"
#include "trace/logformats.h"

// Builds the help of trelvano-run from the program name, the usage lines of runUsage() and a fixed
// text, for main() to use in answering --help and in reporting usage errors. The format names are
// filled in from LogFormatNames() through the %1 marker, so that list needs no upkeep here. The
// rest is written by hand: the extensions, the speed range and the exit codes must be changed
// together with the code that applies them. Line breaks and indents in the raw string are printed
// as they stand.
TProgramHelp ProgramHelp()
{
    return {QStringLiteral("trelvano-run"), runUsage(), QStringLiteral(R"(Runs one measurement of a Trelvano configuration (.trx) without windows: its CAN
interface, scripts, filters and generator list come from the file, and every
line of the output window is printed on standard output. Each byte typed on
standard input is a key press (generator trigger keys, then the scripts'
OnKey). The run ends after --duration or at Ctrl+C or SIGTERM; then the line
"Tx: n  Rx: n  Traced: n" is printed.

Options:
  --duration SECONDS  stop after this many seconds (fractions allowed)
  --log FILE          write the trace to FILE as the frames come, in the
                      format --log-format names, else in the one its
                      extension names: .log Trelvano's own, .asc Vector
                      ASC, .trc PEAK TRC 2.1, .blf Vector BLF
  --log-format NAME   the format of the --log file: %1
  --replay FILE       also play the log FILE (any format Trelvano reads) onto
                      the bus at its recorded times, besides the replays of
                      the configuration; may be given more than once
  --speed X           the replay before it runs X times as fast (0.01 to 1000)
  --loop              the replay before it starts again at the log's end
  -h, --help          print this help and exit
  --version           print the version and exit

Options take their value as the next argument or after "=" (--log=run.asc).

Exit codes:
  0  the run ended normally
  1  the start was aborted, writing the log file failed during the run, or
     the trace ran out of memory
  2  the configuration is missing or unreadable, the log file cannot be
     written where asked, or the command line is wrong

Examples:
  trelvano-run bench.trx --duration 10 --log bench.asc
  trelvano-run bench.trx --replay drive.asc --speed 2 --loop --duration 60)")
                .arg(LogFormatNames())};
}
