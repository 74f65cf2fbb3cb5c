// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/replayplayer.h"

#include "can/candriver.h"
#include "trace/logreader.h"

#include <QFileInfo>

#include <cmath>
#include <cstring>

// Plays a log file onto the CAN bus from two threads that share one queue. read() parses the file
// pass by pass, and handleFrame() leaves out unwanted frames, turns log time into a due time on
// the measurement's clock and queues the rest. send() takes frames from the front once they are
// due, hands them to the driver and returns the time of its next call or one of two special
// values. Counts cross between the threads as atomics, while the file's problem lists are plain
// members that may be read only after read() has returned.
TReplayPlayer::TReplayPlayer(const TReplayEntry &entry, TCanDriver &driver, TransmitStamp stamp, OutputLine output,
                             TReplayQueue::Wake wake)
    : m_entry(entry), m_filter(QString(), entry.filterType), m_driver(driver), m_stamp(stamp),
      m_output(std::move(output)), m_speed(boundedReplaySpeed(entry.speed)), m_queue(wake)
{
    // The filter is complete before read() can run, so the reading thread uses it without a lock.
    for (const TFilterId &id : entry.ids)
        m_filter.AddId(id.id, id.ext);
}

TReplayPlayer::~TReplayPlayer() = default;

// Each turn of the loop is one pass with a fresh reader. Every way out is a break that leads to
// finish(); without it drained() would stay false and send() would answer WaitForFrames for ever.
void TReplayPlayer::read(int64_t startUs)
{
    const QString name = QFileInfo(m_entry.file).fileName();
    m_passStartUs = startUs;
    for (;;) {
        TLogFileReader reader;
        // m_passes rises only after a successful open, so zero here means that the file never
        // opened, and any other value that a loop could not open it again.
        if (!reader.open(m_entry.file)) {
            m_queue.addLine(m_passes == 0 ? QStringLiteral("[ERROR] Replay %1: the log file cannot be opened: %2.")
                                                .arg(m_entry.file, reader.errorText())
                                          : QStringLiteral("[ERROR] Replay %1: the log file can no longer be opened "
                                                           "(%2): the replay stops.")
                                                .arg(m_entry.file, reader.errorText()));
            break;
        }
        const bool firstPass = ++m_passes == 1;
        m_passBegun = false;
        m_passQueued = false;
        m_blf = reader.format() == TLogFormat::Blf;
        const bool read = reader.forEachFrame([this](const TLogFrame &frame) { return handleFrame(frame); });
        // Only the first pass sets these, so loops do not report the same problems again. They are
        // taken before the stop check, which gives summaryLines() what was found even when the
        // replay is stopped in its first pass.
        if (firstPass) {
            m_badLines = reader.badLines();
            m_firstBadLine = reader.firstBadLine();
            m_unheld = reader.unheld();
            m_objectTexts = reader.objectTexts();
        }
        // Checked before the result of the read, so a pass cut short by stop() leaves no error
        // line.
        if (m_queue.stopRequested())
            break;
        if (!read) {
            m_queue.addLine(QStringLiteral("[ERROR] Replay %1: reading the log file failed (%2): the replay stops.")
                                .arg(name, reader.errorText()));
            break;
        }
        if (reader.frames() == 0) {
            m_queue.addLine(QStringLiteral("[ERROR] Replay %1: the file holds no frames Trelvano can read.").arg(m_entry.file));
            break;
        }
        // A pass of which the filter and the frame choice kept nothing would
        // only read the file again and again: such a replay ends here.
        if (!m_entry.loop || !m_passQueued)
            break;
        // The next pass keeps the log's rhythm: its first frame follows the
        // last one by the log's mean spacing.
        const int64_t spanUs = m_lastLogUs + m_shiftUs - m_passFirstLogUs;
        // The span is log time, so it is divided by the speed as well: 10 frames over 900000 us at
        // speed 2 give 900000 / 9 / 2 = 50000 us. A single frame has no spacing, and 1000 us
        // stands in for it.
        const int64_t gapUs =
            reader.frames() > 1 ? int64_t(std::llround(double(spanUs) / double(reader.frames() - 1) / m_speed)) : 1000;
        // At least 1 us is added, so a log whose frames all carry the same time still moves
        // forward with each pass.
        m_passStartUs = m_lastScheduledUs + std::max<int64_t>(gapUs, 1);
    }
    m_queue.finish();
}

// False comes only from a push() refused after stop(); a frame left out returns true and reading
// goes on. The time bookkeeping comes before the choices, so frames left out still count for the
// log's start, its end and its backward steps.
bool TReplayPlayer::handleFrame(const TLogFrame &frame)
{
    const int64_t logUs = frame.msg.timestamp;
    if (!m_passBegun) {
        m_passBegun = true;
        m_passFirstLogUs = logUs;
        m_shiftUs = 0;
        m_lastLogUs = logUs;
    } else if (logUs < m_lastLogUs) {
        // Replayed in file order: the frame goes with the one before it, and
        // the spacing of those after it is kept.
        if (!m_timeBackReported) {
            m_timeBackReported = true;
            m_queue.addLine(QStringLiteral("[WARNING] Replay %1: the log's times go back at %2 %3; its frames are "
                                           "replayed in file order.")
                                .arg(QFileInfo(m_entry.file).fileName(), m_blf ? QStringLiteral("object") : QStringLiteral("line"))
                                .arg(frame.lineNumber));
        }
        // Log times of 10.0, 10.5, 10.2 and 10.3 s add 0.3 s at the third frame, which gives
        // relative times of 0, 0.5, 0.5 and 0.6 s. Due times therefore never fall within a pass,
        // and send() relies on that when it looks at the front frame alone.
        m_shiftUs += m_lastLogUs - logUs;
    }
    m_lastLogUs = logUs;

    if (frame.msg.error) {
        // Counted in every pass, so a looping replay adds the log's error frames again each time;
        // the same holds for the filtered count below.
        m_errorFrames.fetch_add(1, std::memory_order_relaxed);
        return true;
    }
    const bool received = frame.direction != 0;
    if ((m_entry.frames == TReplayFrames::Received && !received) ||
        (m_entry.frames == TReplayFrames::Transmitted && received) || !m_filter.Passes(frame.msg.id, frame.msg.ext)) {
        m_filtered.fetch_add(1, std::memory_order_relaxed);
        return true;
    }

    const int64_t relativeUs = logUs + m_shiftUs - m_passFirstLogUs;
    // Computed from the start of the pass and not from the frame before, so rounding does not add
    // up. At speed 2 a frame 3 s into the log is due 1.5 s after m_passStartUs.
    m_lastScheduledUs = m_passStartUs + int64_t(std::llround(double(relativeUs) / m_speed));
    m_next.frame.msg = frame.msg;
    // A classic frame leaves the data of an earlier CAN FD frame in m_next; that does no harm,
    // since send() passes on only frame.msg for it.
    if (frame.msg.fd)
        std::memcpy(m_next.frame.data, frame.fdData, sizeof m_next.frame.data);
    m_next.scheduledUs = m_lastScheduledUs;
    m_next.logTimeUs = relativeUs;
    m_next.pass = m_passes.load(std::memory_order_relaxed);
    m_passQueued = true;
    return m_queue.push(m_next);
}

void TReplayPlayer::writeOutput()
{
    for (const QString &line : m_queue.takeLines())
        m_output(line);
}

// Works on the front frame until one is not yet due, must be retried, or the queue is empty. As
// frames are taken strictly in order, a refused frame holds back all those behind it.
int64_t TReplayPlayer::send(int64_t nowUs)
{
    writeOutput();
    while (const TReplayFrame *pending = m_queue.front()) {
        if (pending->scheduledUs > nowUs)
            return pending->scheduledUs;
        const TCanMsg &msg = pending->frame.msg;
        const bool fd = msg.fd;
        const bool sendable = TCanDriver::IdFits(msg) && (!fd || m_driver.FdCapable());
        // A frame never sendable here is still handed over: the driver counts it and says so.
        const bool sent = fd ? m_driver.TransmitFd(pending->frame) : m_driver.Transmit(msg);
        if (!sendable) {
            ++m_sent.unsendable;
            m_queue.pop();
            continue;
        }
        if (!sent) {
            ++m_sent.refusals;
            // -1 marks a front frame not refused so far, so retried rises once per frame while
            // refusals rises at each attempt.
            if (m_firstRefusalUs < 0) {
                m_firstRefusalUs = nowUs;
                ++m_sent.retried;
            }
            // A frame first refused at 5000000 us is given up when it is refused again at 6000000
            // us or later. Without a connection it is given up at once, as waiting would not help.
            if (m_driver.IsConnected() && nowUs - m_firstRefusalUs < RetryLimitUs)
                return nowUs + RetryDelayUs; // tried again after a pause
            ++m_sent.givenUp;
            // The next frame starts with a full retry period of its own.
            m_firstRefusalUs = -1;
            m_queue.pop();
            continue;
        }
        m_firstRefusalUs = -1;
        ++m_sent.sent;
        m_sent.logTimeUs = pending->logTimeUs;
        // Taken from the frame and not from m_passes, because the reading side may already be in a
        // later pass.
        m_sent.passes = pending->pass;
        // The stamp belongs to the frame the driver took last, so it is fetched before another is
        // sent. pending points into the ring and must not be used after pop(), when the writer may
        // fill the slot again.
        m_lateness.add(pending->scheduledUs, m_stamp());
        m_queue.pop();
    }
    writeOutput();
    if (!m_queue.drained())
        return WaitForFrames;
    m_finished = true;
    return Finished;
}

// Joins the driver thread's own counts with the two that the reading thread keeps; they may be
// from slightly different moments while reading goes on.
TReplayCounts TReplayPlayer::counts() const
{
    TReplayCounts counts = m_sent;
    counts.filtered = m_filtered.load(std::memory_order_relaxed);
    counts.errorFrames = m_errorFrames.load(std::memory_order_relaxed);
    return counts;
}

// Call it only after read() has returned: m_unheld, m_objectTexts and m_blf are read here without
// a lock.
QStringList TReplayPlayer::summaryLines() const
{
    const TReplayCounts shown = counts();
    const QString name = QFileInfo(m_entry.file).fileName();
    const auto ms = [](double us) { return QString::number(us / 1000.0, 'f', 3); };
    QStringList lines;
    lines << QStringLiteral("Replay %1: %2 frames sent, %3 refused and retried (%4 refusals), %5 filtered; "
                            "lateness mean %6 ms, p99 %7 ms, max %8 ms.")
                 .arg(name)
                 .arg(shown.sent)
                 .arg(shown.retried)
                 .arg(shown.refusals)
                 .arg(shown.filtered)
                 .arg(ms(m_lateness.meanUs()), ms(double(m_lateness.percentileUs(0.99))), ms(double(m_lateness.maxUs())));
    if (shown.givenUp)
        lines << QStringLiteral("[ERROR] Replay %1: %2 frames were not sent: the CAN interface refused them for %3 s.")
                     .arg(name)
                     .arg(shown.givenUp)
                     .arg(RetryLimitUs / 1000000);
    if (shown.unsendable)
        lines << QStringLiteral("[ERROR] Replay %1: %2 frames were not sent: the CAN interface cannot carry them.")
                     .arg(name)
                     .arg(shown.unsendable);
    if (shown.errorFrames)
        lines << QStringLiteral("Replay %1: %2 error frames of the log were not replayed.").arg(name).arg(shown.errorFrames);
    // A BLF file tells its damages by byte offset, among its own lines.
    for (const QString &text : m_objectTexts)
        lines << QStringLiteral("[WARNING] Replay %1: %2").arg(name, text);
    if (badLines() && !m_blf)
        lines << QStringLiteral("[WARNING] Replay %1: %2 lines of the log could not be read (the first at line %3); "
                                "they were skipped.")
                     .arg(name)
                     .arg(badLines())
                     .arg(firstBadLine());
    for (const TLogUnheldCount &kind : m_unheld)
        lines << QStringLiteral("Replay %1: %2 %3 of the log were not replayed (the first at %4 %5).")
                     .arg(name)
                     .arg(kind.count)
                     .arg(QString::fromLatin1(kind.kind), m_blf ? QStringLiteral("object") : QStringLiteral("line"))
                     .arg(kind.firstLine);
    return lines;
}

// Uses only counts(), so it also works while the log is being read. A log time of 12345678 us
// shows as 12.3 s, and it starts again from the beginning with each pass.
QString TReplayPlayer::positionText() const
{
    const TReplayCounts shown = counts();
    QString text = QStringLiteral("%1: %2 frames, %3 s")
                       .arg(QFileInfo(m_entry.file).fileName())
                       .arg(shown.sent)
                       .arg(QString::number(double(shown.logTimeUs) / 1e6, 'f', 1));
    if (shown.passes > 1)
        text += QStringLiteral(", pass %1").arg(shown.passes);
    return text;
}
