// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/replayplayer.h"

#include "can/candriver.h"
#include "trace/logreader.h"

#include <QFileInfo>
#include <QStringList>

#include <cmath>

TReplayPlayer::TReplayPlayer(const TReplayEntry &entry, TCanDriver &driver, TransmitStamp stamp, OutputLine output)
    : m_entry(entry), m_filter(QString(), entry.filterType), m_driver(driver), m_stamp(stamp),
      m_output(std::move(output)), m_speed(boundedReplaySpeed(entry.speed)), m_batch(BatchCapacity)
{
    for (const TFilterId &id : entry.ids)
        m_filter.AddId(id.id, id.ext);
}

TReplayPlayer::~TReplayPlayer() = default;

void TReplayPlayer::note(const QString &line)
{
    m_notes.push_back(line);
}

void TReplayPlayer::run(TReplayClock &clock, int64_t startUs)
{
    const QString name = QFileInfo(m_entry.file).fileName();
    m_passStartUs = startUs;
    bool going = true;
    while (going) {
        TLogFileReader reader;
        if (!reader.open(m_entry.file)) {
            note(m_counts.passes == 0
                     ? QStringLiteral("[ERROR] Replay %1: the log file cannot be opened: %2.").arg(m_entry.file, reader.errorText())
                     : QStringLiteral("[ERROR] Replay %1: the log file can no longer be opened (%2): the replay stops.")
                           .arg(m_entry.file, reader.errorText()));
            break;
        }
        ++m_counts.passes;
        m_passBegun = false;
        const bool firstPass = m_counts.passes == 1;
        const bool read = reader.forEachFrame([&](const TLogFrame &frame) { return handleFrame(clock, frame); });
        if (firstPass) {
            m_badLines = reader.badLines();
            m_firstBadLine = reader.firstBadLine();
            m_unheld = reader.unheld();
        }
        if (!flush(clock) || m_stopped)
            break;
        if (!read) {
            note(QStringLiteral("[ERROR] Replay %1: reading the log file failed (%2): the replay stops.")
                     .arg(name, reader.errorText()));
            break;
        }
        if (reader.frames() == 0) {
            note(QStringLiteral("[ERROR] Replay %1: the file holds no frames Trelvano can read.").arg(m_entry.file));
            break;
        }
        going = m_entry.loop;
        if (going) {
            // The next pass keeps the log's rhythm: its first frame follows the
            // last one by the log's mean spacing.
            const int64_t spanUs = m_lastLogUs + m_shiftUs - m_passFirstLogUs;
            const int64_t gapUs =
                reader.frames() > 1 ? int64_t(std::llround(double(spanUs) / double(reader.frames() - 1) / m_speed)) : 1000;
            m_passStartUs = m_lastScheduledUs + std::max<int64_t>(gapUs, 1);
        }
    }
    if (!m_stopped)
        flush(clock); // the last notes
    m_finished = true;
}

bool TReplayPlayer::handleFrame(TReplayClock &clock, const TLogFrame &frame)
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
            note(QStringLiteral("[WARNING] Replay %1: the log's times go back at line %2; its frames are replayed "
                                "in file order.")
                     .arg(QFileInfo(m_entry.file).fileName())
                     .arg(frame.lineNumber));
        }
        m_shiftUs += m_lastLogUs - logUs;
    }
    m_lastLogUs = logUs;

    if (frame.msg.error) {
        ++m_counts.errorFrames;
        return true;
    }
    const bool received = frame.direction != 0;
    if ((m_entry.frames == TReplayFrames::Received && !received) ||
        (m_entry.frames == TReplayFrames::Transmitted && received) || !m_filter.Passes(frame.msg.id, frame.msg.ext)) {
        ++m_counts.filtered;
        return true;
    }

    const int64_t relativeUs = logUs + m_shiftUs - m_passFirstLogUs;
    const int64_t scheduledUs = m_passStartUs + int64_t(std::llround(double(relativeUs) / m_speed));
    m_lastScheduledUs = scheduledUs;
    if (scheduledUs > clock.nowUs()) {
        if (!flush(clock))
            return false;
        if (!clock.waitUntil(scheduledUs)) {
            m_stopped = true;
            return false;
        }
    }
    Pending &pending = m_batch[size_t(m_batchCount++)];
    pending.frame.msg = frame.msg;
    if (frame.msg.fd)
        std::memcpy(pending.frame.data, frame.fdData, sizeof pending.frame.data);
    pending.scheduledUs = scheduledUs;
    pending.logTimeUs = relativeUs;
    pending.firstTryUs = -1;
    if (m_batchCount == BatchCapacity)
        return flush(clock);
    return true;
}

bool TReplayPlayer::flush(TReplayClock &clock)
{
    while (m_batchCount > 0 || !m_notes.empty()) {
        m_clockNowUs = clock.nowUs();
        if (!clock.onDriverThread(TReplayClock::Call::bind<&TReplayPlayer::sendBatch>(this))) {
            m_stopped = true;
            return false;
        }
        if (m_batchSent >= m_batchCount) {
            m_batchCount = 0;
            m_batchSent = 0;
            break;
        }
        // The interface refused a frame: it is tried again a little later.
        if (!clock.waitUntil(clock.nowUs() + RetryDelayUs)) {
            m_stopped = true;
            return false;
        }
    }
    return true;
}

void TReplayPlayer::collect()
{
    for (const QString &line : m_notes)
        m_output(line);
    m_notes.clear();
    m_shown.filtered = m_counts.filtered;
    m_shown.errorFrames = m_counts.errorFrames;
    m_shown.passes = m_counts.passes;
}

void TReplayPlayer::sendBatch()
{
    collect();

    while (m_batchSent < m_batchCount) {
        Pending &pending = m_batch[size_t(m_batchSent)];
        TCanMsg &msg = pending.frame.msg;
        const bool fd = msg.fd;
        if (!TCanDriver::IdFits(msg) || (fd && !m_driver.FdCapable())) {
            // Never sendable here: the driver counts it and says so.
            if (fd)
                m_driver.TransmitFd(pending.frame);
            else
                m_driver.Transmit(msg);
            ++m_shown.unsendable;
            ++m_batchSent;
            continue;
        }
        const bool sent = fd ? m_driver.TransmitFd(pending.frame) : m_driver.Transmit(msg);
        if (!sent) {
            if (!m_driver.IsConnected()) {
                // The driver is gone: what is left is not sent.
                m_shown.givenUp += uint64_t(m_batchCount - m_batchSent);
                m_batchSent = m_batchCount;
                break;
            }
            ++m_shown.refusals;
            if (pending.firstTryUs < 0) {
                pending.firstTryUs = m_clockNowUs;
                ++m_shown.retried;
            } else if (m_clockNowUs - pending.firstTryUs >= RetryLimitUs) {
                ++m_shown.givenUp;
                ++m_batchSent;
                continue;
            }
            return; // tried again after a pause
        }
        ++m_shown.sent;
        m_shown.logTimeUs = pending.logTimeUs;
        m_lateness.add(pending.scheduledUs, m_stamp());
        ++m_batchSent;
    }
}

QStringList TReplayPlayer::summaryLines() const
{
    const QString name = QFileInfo(m_entry.file).fileName();
    const auto ms = [](double us) { return QString::number(us / 1000.0, 'f', 3); };
    QStringList lines;
    lines << QStringLiteral("Replay %1: %2 frames sent, %3 refused and retried (%4 refusals), %5 filtered; "
                            "lateness mean %6 ms, p99 %7 ms, max %8 ms.")
                 .arg(name)
                 .arg(m_shown.sent)
                 .arg(m_shown.retried)
                 .arg(m_shown.refusals)
                 .arg(m_shown.filtered)
                 .arg(ms(m_lateness.meanUs()), ms(double(m_lateness.percentileUs(0.99))), ms(double(m_lateness.maxUs())));
    if (m_shown.givenUp)
        lines << QStringLiteral("[ERROR] Replay %1: %2 frames were not sent: the CAN interface refused them for %3 s.")
                     .arg(name)
                     .arg(m_shown.givenUp)
                     .arg(RetryLimitUs / 1000000);
    if (m_shown.unsendable)
        lines << QStringLiteral("[ERROR] Replay %1: %2 frames were not sent: the CAN interface cannot carry them.")
                     .arg(name)
                     .arg(m_shown.unsendable);
    if (m_shown.errorFrames)
        lines << QStringLiteral("Replay %1: %2 error frames of the log were not replayed.").arg(name).arg(m_shown.errorFrames);
    if (m_badLines)
        lines << QStringLiteral("[WARNING] Replay %1: %2 lines of the log could not be read (the first at line %3); "
                                "they were skipped.")
                     .arg(name)
                     .arg(m_badLines)
                     .arg(m_firstBadLine);
    for (const TLogUnheldCount &kind : m_unheld)
        lines << QStringLiteral("Replay %1: %2 %3 of the log were not replayed (the first at line %4).")
                     .arg(name)
                     .arg(kind.count)
                     .arg(QString::fromLatin1(kind.kind))
                     .arg(kind.firstLine);
    return lines;
}

QString TReplayPlayer::positionText() const
{
    QString text = QStringLiteral("%1: %2 frames, %3 s")
                       .arg(QFileInfo(m_entry.file).fileName())
                       .arg(m_shown.sent)
                       .arg(QString::number(double(m_shown.logTimeUs) / 1e6, 'f', 1));
    if (m_shown.passes > 1)
        text += QStringLiteral(", pass %1").arg(m_shown.passes);
    return text;
}
