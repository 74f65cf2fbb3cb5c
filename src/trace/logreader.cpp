// SPDX-License-Identifier: GPL-3.0-or-later
#include "trace/logreader.h"

#include "trace/candumplog.h"
#include "trace/logfile.h"
#include "trace/logtext.h"

#include <QFileInfo>

#include <cstdio>

// Turns the lines of the text formats into records and prepares a file for a pass over its frames.
// Opening clears the state of the previous file, peeks at the content to choose the format and,
// for BLF, sets up a separate binary reader. forEachFrame then feeds each line that is not blank
// to parse and keeps the counts that the callers report. Lines must be parsed in file order,
// because the ASC and TRC readers remember their headers, from which timeBase and absoluteTimes
// answer.
TLogLine TLogLineReader::parse(std::string_view line, TLogRecord &record)
{
    switch (m_format) {
    case TLogFormat::Trelvano: {
        size_t start = 0;
        while (start < line.size() && logtext::isSpace(line[start]))
            ++start;
        if (start == line.size() || line[start] == ';')
            return TLogLine::Other;
        if (!ParseLogLine(line, record.msg, record.direction, record.fdData))
            return TLogLine::Bad;
        record.timeUs = record.msg.timestamp;
        record.channel = {};
        return TLogLine::Frame;
    }
    case TLogFormat::Candump:
        return ParseCandumpLine(line, record);
    case TLogFormat::VectorAsc:
        return m_asc.parse(line, record);
    case TLogFormat::PeakTrc11:
    case TLogFormat::PeakTrc21:
        return m_trc.parse(line, record);
    case TLogFormat::Blf:
        return TLogLine::Bad;  // read by TBlfReader, not by lines
    }
    return TLogLine::Bad;
}

int64_t TLogLineReader::timeBase() const
{
    switch (m_format) {
    case TLogFormat::Trelvano:
    case TLogFormat::Candump:
        return 0;  // the own format's times are relative, candump's absolute already
    case TLogFormat::VectorAsc:
        return m_asc.startTime();
    case TLogFormat::PeakTrc11:
    case TLogFormat::PeakTrc21:
        return m_trc.startTime();
    case TLogFormat::Blf:
        return 0;
    }
    return 0;
}

bool TLogLineReader::absoluteTimes() const
{
    // candump counts as absolute although its base is 0, since its times are absolute already. ASC
    // and TRC become absolute once their reader knows a start time.
    return m_format == TLogFormat::Candump || timeBase() != 0;
}

void TLogFileReader::reset()
{
    m_lines = m_frames = m_badLines = m_firstBadLine = m_knownLines = 0;
    m_firstBadText.clear();
    m_cutLastLine = false;
    m_unheld.clear();
    m_error.clear();
    // The BLF reader was opened on m_file, so it goes before the file is closed. A null m_blf also
    // makes forEachFrame read by lines.
    m_blf.reset();
    m_blfHeaderBad = false;
    m_file.close();
}

bool TLogFileReader::open(const QString &fileName)
{
    reset();
    if (QFileInfo(fileName).isDir()) {
        m_error = QStringLiteral("is a folder, not a file");
        return false;
    }
    m_file.setFileName(fileName);
    return opened(m_file.open(QIODevice::ReadOnly));
}

bool TLogFileReader::openStandardInput()
{
    reset();
    return opened(m_file.open(stdin, QIODevice::ReadOnly));
}

bool TLogFileReader::opened(bool ok)
{
    if (!ok) {
        m_error = m_file.errorString();
        return false;
    }
    // Peeking leaves the bytes unread, so the pass still starts at the first line, even on a pipe
    // that cannot seek back.
    const QByteArray head = m_file.peek(64 * 1024);
    m_format = DetectLogFormat(std::string_view(head.constData(), size_t(head.size())));
    if (m_format == TLogFormat::Blf) {
        m_blf = std::make_unique<TBlfReader>();
        // a damaged header makes the file no log, which forEachFrame reports
        m_blfHeaderBad = !m_blf->open(m_file);
        if (m_blfHeaderBad)
            m_blfHeaderError = m_blf->errorText().toStdString();
    }
    return true;
}

void TLogFileReader::countBadAt(int64_t position, std::string_view text)
{
    // Only the first bad place is kept, as a copy, because the view is valid only during the call.
    if (m_badLines++ == 0) {
        m_firstBadLine = position;
        m_firstBadText.assign(text.substr(0, 200));
    }
}

void TLogFileReader::countBad(std::string_view line)
{
    countBadAt(m_lines, line);
}

void TLogFileReader::countUnheld(const char *kind)
{
    if (!kind)
        kind = "records of other kinds";
    for (TLogUnheldCount &known : m_unheld) {
        // Equal texts may lie at different addresses, so the contents are compared when the
        // pointers differ.
        if (known.kind == kind || std::strcmp(known.kind, kind) == 0) {
            ++known.count;
            return;
        }
    }
    // The pointer is stored, not the text, so kind must be static text.
    m_unheld.push_back({kind, 1, m_lines});
}
