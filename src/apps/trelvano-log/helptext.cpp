// SPDX-License-Identifier: GPL-3.0-or-later
#include "logtoolarguments.h"

#include "main/commandline.h"
#include "trace/logformats.h"

// Supplies the tool's name, usage line and help text, which the commands pass to UsageError when
// the command line is wrong. The usage line and the list of format names are taken from functions;
// the rest is written by hand and has to be kept in step with the code. That concerns above all
// the CSV columns, which repeat Header in decodecommand.cpp, and the exit codes, which the run
// functions return.
TProgramHelp ProgramHelp()
{
    // Line breaks and indentation in the raw string are printed as they stand. arg() applies to
    // this third text alone and puts the format names in place of %1; a percent sign followed by a
    // digit elsewhere in the text would count as a place marker too, so new help text must avoid
    // one.
    return {QStringLiteral("trelvano-log"), logToolUsage(), QStringLiteral(R"(Log files without windows: signals decoded to CSV or drawn as plots,
conversions between log formats, and summaries of logs and signal databases. Logs are read in every
format Trelvano loads (its own, candump, Vector ASC, PEAK TRC), recognised by
their content; they are read as a stream, so a log of any size fits.

Commands:
  decode --db FILE [--db FILE ...] IN [-o OUT.csv]
      decodes every frame of the log IN with the signal databases (DBC files;
      where two define the same identifier the first one given wins) and
      writes CSV to OUT.csv, else to standard output, one row per signal:
        time,channel,id,ext,dir,message,signal,raw,value,unit,label
      Frames that no database knows give no rows.
  info FILE...
      for a log: its format, frame count, time span and identifiers with
      counts; for a signal database (.dbc): its messages, signals and every
      problem found in it.
  convert IN OUT [--format NAME]
      writes the frames of the log IN to OUT in the format NAME, else in the
      one OUT's extension names: .log Trelvano's own, .asc Vector ASC,
      .trc PEAK TRC 2.1, .blf Vector BLF. Format names: %1
  plot --db FILE [--db FILE ...] IN --signal MESSAGE.SIGNAL [--signal ...]
       -o OUT.png|OUT.svg [--size WxH]
      draws the named signals of the log IN as the plot window does, one
      pane per signal on a shared time axis, and writes a PNG or SVG image
      of WxH pixels (default 1600x900). A signal no database has is drawn
      as missing and reported.

A log named - is read from standard input (zcat drive.log.gz | trelvano-log
decode --db car.dbc -). Options take their value as the next argument or
after "=" (--db=car.dbc).
  -h, --help  print this help and exit
  --version   print the version and exit

Exit codes:
  0  done
  1  bad input: a file that cannot be read, lines or statements that were
     skipped (each reported as FILE:LINE: ... on standard error); everything
     that could be read is still written
  2  the command line is wrong

Example:
  trelvano-log decode --db powertrain.dbc drive.asc -o drive.csv
  trelvano-log convert capture.log capture.asc
  trelvano-log info powertrain.dbc drive.asc
  trelvano-log plot --db powertrain.dbc drive.asc --signal Engine.EngineSpeed -o speed.png)")
                .arg(LogFormatNames())};
}
