// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writes the trace to a log file while the measurement runs, so that a kill,
// a crash or a full disk keeps every frame before it: at open the frames the
// trace already holds, then each new one as it is stored. Frames are written
// in blocks; what a burst of frames left in the block reaches the file when
// the event loop next has its turn. The file at the end is the one Save Log
// File writes of the same trace (a BLF file holds the same frames, its
// containers cut where the turns came).
//
// A write that fails (a full disk, the file size limit) ends the recording:
// the file keeps what was written, writeFailed() tells why.

#include "trace/logwriter.h"
#include "trace/tracerecorder.h"

#include <QObject>
#include <QString>
#include <QTimer>

class TMessageList;

class TLogRecorder final : public QObject, public TTraceRecorder {
    Q_OBJECT
public:
    explicit TLogRecorder(TLogFormat format, QObject *parent = nullptr);
    ~TLogRecorder() override;

    // Creates the file (an existing one is replaced), writes the header with
    // the list's start time and every entry the list holds. False with
    // errorText() when the file cannot be created or written.
    bool open(const QString &fileName, const TMessageList &list);
    // Writes the footer and closes; false when any write failed.
    bool close();

    void traced(const TMsgListEntry &entry) override;

    bool failed() const { return m_failed; }
    QString errorText() const { return m_writer.errorText(); }
    int64_t leftOut() const { return m_writer.leftOut(); }
    int64_t firstLeftOut() const { return m_writer.firstLeftOut(); }

Q_SIGNALS:
    // Once, at the first failed write; nothing more is written afterwards.
    void writeFailed(const QString &reason);

private:
    void flushNow();
    void fail();

    TLogWriter m_writer;
    QTimer m_flush;        // single shot, 0 ms: the next turn of the event loop
    bool m_open = false;
    bool m_failed = false;
};
