// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writes a binary log file (.blf) frame by frame: the objects go into a log
// container of 128 KiB, which is compressed and written when it is full or
// flushed (an object may continue in the next container). Closing writes the
// last container and finishes the file header: sizes, object count, the time
// of the last object.
//
// Written: classic and remote frames as CAN messages, CAN FD frames as CAN
// FD messages of their length, error frames as extended CAN error frames;
// times in nanoseconds.

#include "can/canmsg.h"
#include "trace/zlibblock.h"

#include <QFileDevice>
#include <QString>

#include <cstdint>
#include <vector>

// Fast, and still a tenth of the size of the objects for CAN traffic.
constexpr int BlfCompressionLevel = 1;

class TBlfWriter {
public:
    explicit TBlfWriter(int level = BlfCompressionLevel) : m_deflater(level) {}

    // Writes the file header at the start of file (open for writing, empty).
    // startTimeUs: wall-clock time of time 0, whole milliseconds since 1970; 0 for none.
    bool open(QFileDevice &file, int64_t startTimeUs);
    // One frame; timeNs: nanoseconds since time 0; channel: the 1-based channel.
    // payload: the frame's bytes (a CAN FD frame's length, else msg.data's).
    bool write(const TCanMsg &msg, int32_t direction, const uint8_t *payload, unsigned channel, uint64_t timeNs);
    // Writes the objects buffered so far as a container.
    bool flush();
    // Writes the last container and finishes the header; the file stays open.
    bool finish();
    QString errorText() const { return m_error; }

private:
    void append(const uint8_t *object, size_t size);
    bool writeContainer();
    bool writeHeader();
    bool put(const uint8_t *data, size_t size);

    QFileDevice *m_file = nullptr;
    TZlibDeflater m_deflater;
    std::vector<uint8_t> m_container;  // objects not yet written
    size_t m_used = 0;
    std::vector<uint8_t> m_out;        // a container as it is written
    int64_t m_startTime = 0;
    uint64_t m_lastTimeNs = 0;
    uint64_t m_fileSize = 0;
    uint64_t m_uncompressedSize = 0;
    uint32_t m_objects = 0;
    bool m_ok = false;
    QString m_error;
};
