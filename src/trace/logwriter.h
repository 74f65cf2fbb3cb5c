// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writes a log file of any format frame by frame through a block buffer, so
// a log of any length costs the same memory. Save Log File, and the tools
// that convert or record logs, write through it.
//
//   TLogWriter writer(TLogFormat::VectorAsc);
//   if (!writer.open(fileName, startTimeUs)) ... writer.errorText() ...
//   for (...) writer.write(msg, direction);   // msg.timestamp: microseconds since startTimeUs
//   if (!writer.close()) ... writer.errorText() ...

#include "trace/blfwriter.h"
#include "trace/logformats.h"

#include <QFile>
#include <QString>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

// The format holds the frame's kind (remote, error, CAN FD); classic data frames go in every one.
bool LogFormatCarries(TLogFormat format, const TCanMsg &msg);

class TLogWriter {
public:
    explicit TLogWriter(TLogFormat format) : m_format(format) {}
    ~TLogWriter() { close(); }
    TLogWriter(const TLogWriter &) = delete;
    TLogWriter &operator=(const TLogWriter &) = delete;

    // Creates fileName (an existing file is replaced) and writes the header.
    // startTimeUs: wall-clock time of trace time 0 in microseconds since 1970,
    // which the formats with absolute times write.
    bool open(const QString &fileName, int64_t startTimeUs);
    // One frame; false once a write has failed. A frame that the format
    // cannot hold so that it reads back the same (an identifier beyond 11 or
    // 29 bits, a time beyond what its readers take) is left out and counted.
    // payload: the frame's bytes (a stored CAN FD frame's are elsewhere; nullptr:
    // msg.data); channel: its interface, channel or bus as a log names it, or empty.
    bool write(const TCanMsg &msg, int32_t direction, const uint8_t *payload = nullptr,
               std::string_view channel = {});
    // Writes the footer and what is buffered; false when any write failed.
    bool close();
    // Writes what is buffered now; false once a write has failed.
    bool flush();

    TLogFormat format() const { return m_format; }
    uint32_t frames() const { return m_frames; }   // written
    int64_t leftOut() const { return m_leftOut; }
    int64_t firstLeftOut() const { return m_firstLeftOut; }  // 1-based among the frames handed over; 0 when none
    QString errorText() const { return m_error; }

private:
    bool put(const std::string &text);
    bool fits(const TCanMsg &msg) const;

    TLogFormat m_format;
    QFile m_file;
    std::vector<char> m_block;
    size_t m_used = 0;
    int64_t m_startTime = 0;
    int64_t m_timeShift = 0;  // what the format adds to a time stamp before writing it
    uint32_t m_frames = 0;
    int64_t m_leftOut = 0;
    int64_t m_firstLeftOut = 0;
    bool m_ok = false;
    QString m_error;
    std::unique_ptr<TBlfWriter> m_blf;  // the binary format's
};
