// SPDX-License-Identifier: GPL-3.0-or-later
#include "trace/logwriter.h"

#include "trace/asclog.h"
#include "trace/candumplog.h"
#include "trace/logfile.h"
#include "trace/logtext.h"
#include "trace/trclog.h"

#include <cstring>

namespace {

// Turns frames into log lines or BLF records and writes them to m_file. open() fixes the time
// shift and writes the header, write() checks a frame with fits() and formats it into m_block, and
// flush() empties the block; BLF goes through m_blf instead and leaves the block unused. m_ok is
// shared by all steps: the first failure clears it and keeps its reason in m_error, after which
// write() refuses frames and close() adds no footer.
constexpr size_t BlockSize = 256 * 1024;
constexpr size_t MaxLine = 512;  // longest frame line of any format, line end included

int trcVersion(TLogFormat format) { return format == TLogFormat::PeakTrc11 ? 11 : 21; }

} // namespace

bool TLogWriter::open(const QString &fileName, int64_t startTimeUs)
{
    close();
    m_error.clear();
    m_frames = 0;
    m_leftOut = m_firstLeftOut = 0;
    m_used = 0;
    m_startTime = startTimeUs;
    // Candump writes times since 1970 (or the start), ASC since the date as it
    // writes it, which holds whole milliseconds.
    // BLF's header holds whole milliseconds too.
    m_timeShift = m_format == TLogFormat::Candump ? startTimeUs
                  : m_format == TLogFormat::VectorAsc || m_format == TLogFormat::Blf
                      ? startTimeUs - AscDateTime(startTimeUs)
                      : 0;
    m_file.setFileName(fileName);
    // Unbuffered because m_block already gathers the lines; Qt's own buffer would only delay a
    // write error.
    m_ok = m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
    if (!m_ok) {
        m_error = m_file.errorString();
        return false;
    }
    if (m_format == TLogFormat::Blf) {
        m_blf = std::make_unique<TBlfWriter>();
        // The header gets the start time without the shift, and write() adds the shift to each
        // frame. A start of 5,000,678 us cut to 5,000,000 gives a shift of 678, so the sum is
        // still exact.
        m_ok = m_blf->open(m_file, startTimeUs - m_timeShift);
        if (!m_ok)
            m_error = m_blf->errorText();
        return m_ok;
    }
    m_block.resize(BlockSize);
    switch (m_format) {
    case TLogFormat::Trelvano:
        return put(LogFileHeader(fileName));
    case TLogFormat::Candump:
        return true;
    case TLogFormat::VectorAsc:
        return put(AscHeader(startTimeUs));
    case TLogFormat::PeakTrc11:
    case TLogFormat::PeakTrc21:
        return put(TrcHeader(trcVersion(m_format), startTimeUs, fileName.toStdString()));
    case TLogFormat::Blf:
        break;
    }
    return true;
}

// Judges only the kind of frame; identifier, length and time limits are checked in fits().
bool LogFormatCarries(TLogFormat format, const TCanMsg &msg)
{
    if (!msg.fd && !msg.remote && !msg.error)
        return true;
    switch (format) {
    case TLogFormat::Candump:
    case TLogFormat::VectorAsc:
    case TLogFormat::Trelvano:
    case TLogFormat::Blf:
        return true;
    case TLogFormat::PeakTrc21:
        return !msg.error;  // its error records name no classes
    case TLogFormat::PeakTrc11:
        return msg.remote && !msg.fd && !msg.error; // remote frames as RTR records; no CAN FD, no error records
    }
    return false;
}

bool TLogWriter::fits(const TCanMsg &msg) const
{
    // The kind is checked first, then the length code (up to 15 for CAN FD, 8 otherwise), the
    // identifier and the time. Error frames skip the identifier limit.
    if (!LogFormatCarries(m_format, msg))
        return false;
    // The own format carries any 32-bit identifier, as it always did.
    if (msg.dlc > (msg.fd ? 15 : 8) ||
        (m_format != TLogFormat::Trelvano && !msg.error && msg.id > (msg.ext ? 0x1FFFFFFFu : 0x7FFu)))
        return false;
    // Compared without adding, so that no sum overflows. Candump and BLF have no negative times.
    const int64_t lowest = m_format == TLogFormat::Candump || m_format == TLogFormat::Blf ? 0 : -logtext::MaxLogTimeUs;
    // The limits apply to the shifted time. A Candump log starting at 5,000,000 us takes time
    // stamps down to -5,000,000, which is written as 0.
    return msg.timestamp >= lowest - m_timeShift && msg.timestamp <= logtext::MaxLogTimeUs - m_timeShift;
}

bool TLogWriter::write(const TCanMsg &msg, int32_t direction, const uint8_t *payload, std::string_view channel)
{
    if (!payload)
        payload = msg.data;
    if (!m_ok)
        return false;
    if (!fits(msg)) {
        // With four frames written and the fifth refused, m_leftOut becomes 1 and m_firstLeftOut 4
        // + 1 = 5. Leaving a frame out is no failure, so the caller still gets true.
        if (m_leftOut++ == 0)
            m_firstLeftOut = int64_t(m_frames) + m_leftOut;
        return true;
    }
    if (m_blf) {
        // fits() has ruled out negative sums. The largest time, 10^16 us, becomes 10^19 ns, which
        // fits 64 bits only unsigned, hence the cast before multiplying.
        const uint64_t timeNs = uint64_t(msg.timestamp + m_timeShift) * 1000;
        if (!m_blf->write(msg, direction, payload, logtext::ChannelNumber(channel), timeNs)) {
            m_ok = false;
            m_error = m_blf->errorText();
            return false;
        }
        ++m_frames;
        return true;
    }
    char *const begin = m_block.data() + m_used;
    char *out = begin;
    switch (m_format) {
    case TLogFormat::Trelvano:
        out = FormatLogFileLine(msg, direction, out, payload);
        break;
    case TLogFormat::Candump:
        out = FormatCandumpLine(msg, direction, m_startTime + msg.timestamp, out, payload, channel);
        break;
    case TLogFormat::VectorAsc:
        out = FormatAscLine(msg, direction, msg.timestamp + m_timeShift, out, payload, channel);
        break;
    case TLogFormat::PeakTrc11:
    case TLogFormat::PeakTrc21:
        // Numbered from 1 by frames written, so a frame left out makes no gap.
        out = FormatTrcLine(trcVersion(m_format), m_frames + 1, msg, direction, msg.timestamp, out, payload);
        break;
    case TLogFormat::Blf:
        break;
    }
    *out++ = '\r';
    *out++ = '\n';
    m_used += size_t(out - begin);
    ++m_frames;
    // Keeps at least MaxLine bytes free for the next line, which is formatted straight into the
    // block without a bounds check. The block is therefore flushed once it holds more than 261,632
    // bytes.
    return m_used <= BlockSize - MaxLine || flush();
}

bool TLogWriter::close()
{
    // A repeated close() returns the first one's result; before any open() it is false.
    if (!m_file.isOpen())
        return m_ok;
    if (m_ok && m_format == TLogFormat::VectorAsc)
        put(AscFooter());
    // finish() must come before m_file is closed, since the writer still has output for it.
    if (m_ok && m_blf && !m_blf->finish()) {
        m_ok = false;
        m_error = m_blf->errorText();
    }
    if (m_ok)
        flush();
    m_file.close();
    m_blf.reset();
    if (m_ok && m_file.error() != QFileDevice::NoError) {
        m_ok = false;
        m_error = m_file.errorString();
    }
    m_block = {};
    return m_ok;
}

bool TLogWriter::flush()
{
    if (m_blf && m_ok && !m_blf->flush()) {
        m_ok = false;
        m_error = m_blf->errorText();
    }
    if (m_used && m_file.write(m_block.data(), qint64(m_used)) != qint64(m_used)) {
        m_ok = false;
        m_error = m_file.errorString();
    }
    // Emptied even after a failed write, so the same bytes are not written twice.
    m_used = 0;
    return m_ok;
}

bool TLogWriter::put(const std::string &text)
{
    // The block goes out first to keep the file in order: a footer must follow the last buffered
    // frames. The text itself bypasses the block, so its length is not bound by BlockSize.
    if (!flush())
        return false;
    if (m_file.write(text.data(), qint64(text.size())) != qint64(text.size())) {
        m_ok = false;
        m_error = m_file.errorString();
    }
    return m_ok;
}
