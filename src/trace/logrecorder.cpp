// SPDX-License-Identifier: GPL-3.0-or-later
#include "trace/logrecorder.h"

#include "trace/messagelist.h"

// Copies trace entries into a TLogWriter: open() writes those the list already holds, then
// traced() appends each new one and arms a zero-interval timer whose flushNow() sends the block to
// the file. m_open and m_failed gate these steps, so after a failure only close() still touches
// the file.
TLogRecorder::TLogRecorder(TLogFormat format, QObject *parent) : QObject(parent), m_writer(format)
{
    m_flush.setSingleShot(true);
    m_flush.setInterval(0);
    connect(&m_flush, &QTimer::timeout, this, &TLogRecorder::flushNow);
}

TLogRecorder::~TLogRecorder()
{
    close();
}

bool TLogRecorder::open(const QString &fileName, const TMessageList &list)
{
    close();
    m_failed = false;
    if (!m_writer.open(fileName, list.StartTime())) {
        // Told by the return value alone, without a signal; m_open stays false, so a later close()
        // also returns false.
        m_failed = true;
        return false;
    }
    m_open = true;
    for (int32_t i = 0; i < list.Count(); ++i) {
        const TMsgListEntry *entry = list.Get(i);
        if (!m_writer.write(entry->msg, entry->direction, EntryData(*entry), list.ChannelName(entry->channel))) {
            fail();
            return false;
        }
    }
    if (!m_writer.flush()) {
        fail();
        return false;
    }
    return true;
}

bool TLogRecorder::close()
{
    if (!m_open)
        return !m_failed;
    m_flush.stop();
    m_open = false;
    // A failure already signalled by fail() is not signalled again.
    if (!m_writer.close() && !m_failed) {
        m_failed = true;
        Q_EMIT writeFailed(m_writer.errorText());
    }
    return !m_failed;
}

void TLogRecorder::traced(const TMsgListEntry &entry)
{
    if (!m_open || m_failed)
        return;
    if (!m_writer.write(entry.msg, entry.direction, EntryData(entry))) {
        fail();
        return;
    }
    // A burst of 100 frames arms the timer once, giving one flush.
    if (!m_flush.isActive())
        m_flush.start();
}

void TLogRecorder::flushNow()
{
    if (m_open && !m_failed && !m_writer.flush())
        fail();
}

void TLogRecorder::fail()
{
    if (m_failed)
        return;
    m_failed = true;
    m_flush.stop();
    Q_EMIT writeFailed(m_writer.errorText());
}
