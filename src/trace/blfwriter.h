// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writes a binary log file (.blf) frame by frame: the objects go into a log
// container of 128 KiB, which is compressed and written when it is full or
// flushed (an object may continue in the next container). Full containers are
// compressed on threads of their own, a few at a time, and written in order;
// a flush compresses on the caller's thread. Closing writes the last
// container and finishes the file header: sizes, object count, the time of
// the last object.
//
// Written: classic and remote frames as CAN messages, CAN FD frames as CAN
// FD messages of their length, error frames as extended CAN error frames;
// times in nanoseconds.

#include "can/canmsg.h"
#include "trace/zlibblock.h"

#include <QIODevice>
#include <QString>

#include <array>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <vector>

// Fast, and still a tenth of the size of the objects for CAN traffic.
constexpr int BlfCompressionLevel = 1;

class TBlfWriter {
public:
    explicit TBlfWriter(int level = BlfCompressionLevel);
    ~TBlfWriter();
    TBlfWriter(const TBlfWriter &) = delete;
    TBlfWriter &operator=(const TBlfWriter &) = delete;

    // Writes the file header at the start of file (open for writing, empty, able to seek).
    // startTimeUs: wall-clock time of time 0, whole milliseconds since 1970; 0 for none.
    bool open(QIODevice &file, int64_t startTimeUs);
    // One frame; timeNs: nanoseconds since time 0; channel: the 1-based channel.
    // payload: the frame's bytes (a CAN FD frame's length, else msg.data's).
    bool write(const TCanMsg &msg, int32_t direction, const uint8_t *payload, unsigned channel, uint64_t timeNs);
    // Writes the objects buffered so far as a container.
    bool flush();
    // Writes the last container and finishes the header; the file stays open.
    bool finish();
    QString errorText() const { return m_error; }

private:
    // A container: its objects, and its bytes as they are written once compressed.
    struct Slot {
        explicit Slot(int level) : deflater(level) {}
        std::vector<uint8_t> objects;
        size_t used = 0;
        std::vector<uint8_t> out;
        TZlibDeflater deflater;
        std::future<bool> compressed;  // valid while a thread compresses it
    };
    static constexpr size_t Slots = 8;  // the one being filled and those compressed meanwhile

    void append(const uint8_t *object, size_t size);
    void submitContainer();
    bool writeOldest();
    bool writeHeader();
    bool put(const uint8_t *data, size_t size);
    static bool compress(Slot &slot);

    QIODevice *m_file = nullptr;
    std::array<std::unique_ptr<Slot>, Slots> m_slots;
    size_t m_filling = 0;               // the slot objects go into
    std::deque<size_t> m_pending;       // slots compressed or being compressed, oldest first
    int64_t m_startTime = 0;
    uint64_t m_lastTimeNs = 0;
    uint64_t m_fileSize = 0;
    uint64_t m_uncompressedSize = 0;
    uint32_t m_objects = 0;
    bool m_ok = false;
    QString m_error;
};
