#pragma once
// The log formats the trace loads and saves: its own (the default), and those
// of can-utils (candump), Vector (ASC) and PEAK (TRC 1.1 and 2.1), so traces
// travel between Trelvano and the other CAN tools.
//
// Loading recognises the format by the file's content (candump files often
// end in .log too). Lines of the other formats that do not parse are skipped
// and counted; the first frame of such a file is time 0, and the file's
// absolute time is kept as the message list's start time, which saving in a
// format with absolute times writes back.

#include "trace/logfile.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

enum class TLogFormat { Trelvano, Candump, VectorAsc, PeakTrc11, PeakTrc21 };

// The format of a file that begins with head (a few kilobytes are enough).
TLogFormat DetectLogFormat(std::string_view head);
// The format a file name's extension names: .asc, .trc (2.1); anything else is the own format.
TLogFormat LogFormatForFileName(const QString &fileName);

struct TLogLoadReport {
    TLogFormat format = TLogFormat::Trelvano;
    int64_t badLines = 0;      // lines of another tool's format that did not parse
    int64_t firstBadLine = 0;  // 1-based number of the first of them; 0 when none
    // The output-window line about skipped lines; empty when none were skipped.
    QString skippedLinesText() const;
};

// Loads a log file of any of the formats into List, as ReadLogFile does for
// the own format (filters apply to received messages; List and the rows stay
// as they were unless the whole file was read).
bool LoadLogFile(const QString &FileName, TMessageList &List, TLogLoadReport &report,
                 const std::function<void()> &clearRows = {}, const TLogProgress &processEvents = {});

// Writes entries 0 to Last of List in format (see WriteLogFile).
bool SaveLogFile(TLogFormat format, const QString &FileName, const TMessageList &List, int32_t Last,
                 const TLogProgress &processEvents = {});

struct TLogFormatInfo {
    TLogFormat format;
    QString filter;  // file dialog filter, "Name (*.ext)"
    QString suffix;  // default extension without the dot
    QString name;    // the name command lines use: trelvano, candump, asc, trc21, trc11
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
// own format, .asc, .trc (2.1); none for another extension or none at all.
std::optional<TLogFormat> LogFormatOfExtension(const QString &fileName);
// The open dialog's filter for a log file of any format.
QString AnyLogFileFilter();
