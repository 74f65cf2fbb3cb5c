// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A log file as the tool reads it: the frame-by-frame reader, with lines that
// cannot be read reported on standard error as "FILE:LINE: ..." (the first
// few, then how many in all; a BLF file's damages as "FILE: byte offset N:
// ..." and the objects it skipped by type) and a file without a single frame
// among lines that cannot be read, or without any line, refused as no log file.

#include "trace/logreader.h"

#include <QString>

class TLogInput {
public:
    // False, reported, when the file cannot be opened. "-" is standard input.
    bool open(const QString &fileName);
    TLogFormat format() const { return m_reader.format(); }
    const TLogFileReader &reader() const { return m_reader; }

    // Hands every frame to handle(const TLogFrame &) (which returns false to
    // stop). False, reported, when a read fails or the file is no log at all.
    template <typename Handle>
    bool forEachFrame(Handle &&handle)
    {
        const bool read = m_reader.forEachFrame(
            handle, [this](int64_t line, std::string_view text) { badLine(line, text); });
        return finish(read);
    }
    // True when no line was skipped.
    bool clean() const { return m_reader.badLines() == 0; }

private:
    void badLine(int64_t line, std::string_view text);
    bool finish(bool read);

    TLogFileReader m_reader;
    QString m_fileName;
};

// True when both names lead to one existing file: an output that would
// overwrite an input is refused.
bool isSameFile(const QString &a, const QString &b);

// The name of a format on the command line and in messages.
QString formatName(TLogFormat format);
