// SPDX-License-Identifier: GPL-3.0-or-later
#include "loginput.h"

#include "textoutput.h"

#include <QFileInfo>

namespace {

// Wraps the log reader for the commands and puts its troubles into words through printError.
// open() comes first, as it sets the name that the later messages begin with; badLine() reports a
// skipped place, and finish() gives the totals and decides whether the reading counts as a
// success. This limit ties the two together: badLine() falls silent beyond it, and finish() then
// states the full number.
constexpr int64_t ShownBadLines = 10;  // lines reported one by one; the rest only counted

} // namespace

// Canonical paths have links and ".." resolved, so two spellings of one file compare equal. Both
// files must exist, because a missing one has an empty canonical path and two missing files would
// otherwise look the same.
bool isSameFile(const QString &a, const QString &b)
{
    const QFileInfo first(a), second(b);
    return first.exists() && second.exists() && first.canonicalFilePath() == second.canonicalFilePath();
}

QString formatName(TLogFormat format)
{
    return LogFormatInfo(format).name;
}

bool TLogInput::open(const QString &fileName)
{
    const bool standardInput = fileName == QLatin1String("-");
    m_fileName = standardInput ? QStringLiteral("standard input") : fileName;
    if (!(standardInput ? m_reader.openStandardInput() : m_reader.open(fileName))) {
        printError(QStringLiteral("%1: cannot be read: %2").arg(m_fileName, m_reader.errorText()));
        return false;
    }
    return true;
}

void TLogInput::badLine(int64_t line, std::string_view text)
{
    // With a count of 10 the message is still printed, with 11 no longer.
    if (m_reader.badLines() > ShownBadLines)
        return;
    // For a BLF log, line holds a byte offset and text the reason; for the text formats it is a
    // line number, and text is not printed.
    if (format() == TLogFormat::Blf)
        printError(QStringLiteral("%1: byte offset %2: skipped: %3")
                       .arg(m_fileName, QString::number(line),
                            QString::fromUtf8(text.data(), qsizetype(text.size()))));
    else if (m_reader.cutLastLine())
        printError(QStringLiteral("%1:%2: skipped: the last line has no line end (the file was cut)")
                       .arg(m_fileName, QString::number(line)));
    else
        printError(QStringLiteral("%1:%2: skipped: not a frame of the %3 format")
                       .arg(m_fileName, QString::number(line), formatName(format())));
}

bool TLogInput::finish(bool read)
{
    // A failed read reports only its error; the totals below are left out.
    if (!read) {
        printError(QStringLiteral("%1: reading failed: %2").arg(m_fileName, m_reader.errorText()));
        return false;
    }
    if (m_reader.badLines() > ShownBadLines)
        printError(QStringLiteral("%1: %2 %3 skipped in all (the first %4 are shown)")
                       .arg(m_fileName, QString::number(m_reader.badLines()),
                            format() == TLogFormat::Blf ? QStringLiteral("damaged places") : QStringLiteral("lines"),
                            QString::number(ShownBadLines)));
    if (const TBlfReadReport *blf = m_reader.blfReport(); blf && blf->skippedObjects > 0)
        printError(QStringLiteral("%1: %2").arg(m_fileName, blf->texts().first()));
    // Kinds of entries that were left out are reported but do not make the result false.
    for (const TLogUnheldCount &kind : m_reader.unheld())
        printError(QStringLiteral("%1:%2: left out %3, which the trace does not hold: %4 in all")
                       .arg(m_fileName, QString::number(kind.firstLine), QString::fromLatin1(kind.kind),
                            QString::number(kind.count)));
    // Tested last, so the counts above are printed for such a file as well. A firstBadLine() of 0
    // means there was no line to point at, hence the second wording.
    if (m_reader.isNoLog()) {
        printError(m_reader.firstBadLine() ? QStringLiteral("%1:%2: not a log file trelvano-log can read")
                                                 .arg(m_fileName, QString::number(m_reader.firstBadLine()))
                                           : QStringLiteral("%1: not a log file trelvano-log can read (no line in it)")
                                                 .arg(m_fileName));
        return false;
    }
    return true;
}
