// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The log formats the trace loads and saves: its own (the default), and those
// of can-utils (candump), Vector (ASC and the binary BLF) and PEAK (TRC 1.1
// and 2.1), so traces travel between Trelvano and the other CAN tools.
//
// Loading recognises the format by the file's content (candump files often
// end in .log too). Lines that do not parse are skipped and counted, and so is
// a frame on a last line without its line end (a file cut short); a file in
// which no line is a frame is refused and changes nothing. The first frame of
// another tool's file is time 0, and the file's absolute time is kept as the
// message list's start time, which saving in a format with absolute times
// writes back; a list without one is written as the format allows ("no start
// time": zero-based candump times, the date of 1 January 1970).
//
// Every line written reads back as the same frame: a frame that a format
// cannot hold (an identifier beyond 11 or 29 bits, a time beyond what its
// readers take) is left out, counted and reported instead.

#include "trace/logfile.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

enum class TLogFormat { Trelvano, Candump, VectorAsc, PeakTrc11, PeakTrc21, Blf };

// The format of a file that begins with head (a few kilobytes are enough).
TLogFormat DetectLogFormat(std::string_view head);
// The format a file name's extension names: .asc, .trc (2.1), .blf; anything else is the own format.
TLogFormat LogFormatForFileName(const QString &fileName);

// Records of one kind the trace does not hold (bus status records and the like).
struct TLogUnheldCount {
    const char *kind = nullptr;  // plural, as the report names it: "bus status records"; static text
    int64_t count = 0;
    int64_t firstLine = 0;       // 1-based line of the first of them
};

struct TLogLoadReport {
    TLogFormat format = TLogFormat::Trelvano;
    int64_t badLines = 0;      // lines that did not parse, a cut last line among them
    int64_t firstBadLine = 0;  // 1-based number of the first of them; 0 when none
    bool cutLastLine = false;  // the last line had no line end and was skipped
    // Why the file was refused ("... is not a log file Trelvano can read ...");
    // empty when it was read or could not be opened at all.
    QString errorText;
    std::vector<TLogUnheldCount> unheld; // records the trace does not hold, by kind
    // What a binary file skipped and where it stopped (see TBlfReadReport); empty for the text formats.
    QStringList objectTexts;
    // The output-window line about skipped lines; empty when none were skipped
    // (a binary file's damages are among objectTexts instead).
    QString skippedLinesText() const;
    // One output-window line per kind of record left out; none when there were none.
    QStringList unheldTexts() const;
    // skippedLinesText(), unheldTexts() and objectTexts: the lines the output window shows after loading.
    QStringList texts() const;
};

struct TLogSaveReport {
    int64_t leftOut = 0;       // frames the format cannot hold
    int64_t firstLeftOut = 0;  // 1-based message number of the first of them; 0 when none
    // The output-window line about them; empty when none were left out.
    QString leftOutText() const;
};

// Loads a log file of any of the formats into List, as ReadLogFile does for
// the own format (filters apply to received messages; List and the rows stay
// as they were unless the whole file was read and held a frame, or, in a
// format it recognises by its header, was a log without frames).
bool LoadLogFile(const QString &FileName, TMessageList &List, TLogLoadReport &report,
                 const std::function<void()> &clearRows = {}, const TLogProgress &processEvents = {});

// Writes entries 0 to Last of List in format (see WriteLogFile), leaving out
// and counting in report the frames the format cannot hold.
bool SaveLogFile(TLogFormat format, const QString &FileName, const TMessageList &List, int32_t Last,
                 const TLogProgress &processEvents = {}, TLogSaveReport *report = nullptr);

struct TLogFormatInfo {
    TLogFormat format;
    QString filter;  // file dialog filter, "Name (*.ext)"
    QString suffix;  // default extension without the dot
    QString name;    // the name command lines use: trelvano, candump, asc, trc21, trc11, blf
};

// The formats in the order the file dialogs offer them, the own first.
const std::vector<TLogFormatInfo> &LogFormats();
// The format of a dialog filter; the own format for an unknown filter.
TLogFormat LogFormatOfFilter(const QString &filter);
const TLogFormatInfo &LogFormatInfo(TLogFormat format);
// The format of a command line's name (case does not matter); none for an unknown name.
std::optional<TLogFormat> LogFormatOfName(const QString &name);
// The names in the order of LogFormats(), separated by ", ".
QString LogFormatNames();
// The format a file name's extension names as Save Log File takes it: .log the
// own format, .asc, .trc (2.1), .blf; none for another extension or none at all.
std::optional<TLogFormat> LogFormatOfExtension(const QString &fileName);
// The open dialog's filter for a log file of any format.
QString AnyLogFileFilter();
// The file types the dialogs offer, in order: the open dialog's begins with
// AnyLogFileFilter(), so that it shows the files of every format.
QStringList LogFileFilters(bool forLoading);
// The format Save Log File writes for fileName when the dialog's file type
// names chosen: the typed extension where it names a known format (.asc, .trc,
// .log), unless chosen has that extension too (candump's .log, TRC 1.1's .trc).
TLogFormat SaveLogFormatFor(const QString &fileName, TLogFormat chosen);
