// SPDX-License-Identifier: GPL-3.0-or-later
// The binary log reader on arbitrary bytes. An input that begins with "LOGG"
// is a whole file; otherwise the first byte picks how the rest reaches the
// reader behind a file header: as objects outside containers (0), in an
// uncompressed container (1) or in a zlib container (2). A frame that the
// reader hands over is within range, and the object our writer makes of it
// reads back as the same frame.

#include "trace/blfobjects.h"
#include "trace/blfreader.h"
#include "trace/blfwriter.h"
#include "trace/logtext.h"
#include "trace/zlibblock.h"

#include <QBuffer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace blf;

namespace {

// Turns each input into a log file in memory, reads it to the end and aborts on the first broken
// promise, which the fuzzer records as a crash. The entry point passes input without a file
// signature through wrapped(), range-checks each frame the reader returns, and sends the first few
// through checkWrittenObjectReadsBack(), which uses a writer and a reader of its own. A file the
// reader refuses is an ordinary result, not a failure.
[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_blf: %s\n", what);
    std::abort();
}

// Needs at least one byte, since data[0] is read unchecked; the entry point returns early on empty
// input. The choice is taken modulo 3, so a first byte of 5 gives 2, a zlib container.
QByteArray wrapped(const uint8_t *data, size_t size)
{
    QByteArray file(int(FileHeaderSize), '\0');
    std::memcpy(file.data(), "LOGG", 4);
    put32(reinterpret_cast<uint8_t *>(file.data()) + 4, FileHeaderSize);
    const int how = data[0] % 3;
    std::vector<uint8_t> body(data + 1, data + size);
    if (how == 0) {
        file.append(reinterpret_cast<const char *>(body.data()), qsizetype(body.size()));
        return file;
    }
    std::vector<uint8_t> stored = body;
    if (how == 2) {
        TZlibDeflater deflater(1);
        if (!deflater.compress(body.data(), body.size(), stored))
            fail("zlib refused to compress");
    }
    uint8_t header[ContainerHeaderSize] = {};
    std::memcpy(header, "LOBJ", 4);
    put16(header + 4, uint16_t(BaseHeaderSize));
    put16(header + 6, 1);
    // The object size counts the header and the bytes as stored, while the field at 24 holds the
    // size before compression; the two differ by more than the header only for zlib.
    put32(header + 8, uint32_t(ContainerHeaderSize + stored.size()));
    put32(header + 12, LogContainer);
    put16(header + 16, how == 2 ? Zlib : Uncompressed);
    put32(header + 24, uint32_t(body.size()));
    file.append(reinterpret_cast<const char *>(header), sizeof header);
    file.append(reinterpret_cast<const char *>(stored.data()), qsizetype(stored.size()));
    return file;
}

void checkWrittenObjectReadsBack(const TLogRecord &record)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    TBlfWriter writer;
    const uint8_t *payload = record.msg.fd ? record.fdData : record.msg.data;
    // Microseconds become nanoseconds here. The cast to unsigned relies on the caller having
    // rejected negative times.
    if (!writer.open(out, 0) ||
        !writer.write(record.msg, record.direction, payload, logtext::ChannelNumber(record.channel),
                      uint64_t(record.timeUs) * 1000) ||
        !writer.finish())
        fail("the writer failed");
    out.close();
    out.open(QIODevice::ReadOnly);
    TBlfReader reader;
    TLogRecord again;
    if (!reader.open(out) || !reader.next(again))
        fail("the written object does not read back");
    const TCanMsg &a = record.msg, &b = again.msg;
    // Only the bytes the DLC covers are compared, so an FD frame with DLC 15 compares 64.
    const size_t length = a.fd ? CanFdLength(a.dlc) : size_t(ClassicLength(a));
    const uint8_t *againPayload = b.fd ? again.fdData : b.data;
    if (a.id != b.id || a.ext != b.ext || a.dlc != b.dlc || a.remote != b.remote || a.error != b.error ||
        a.fd != b.fd || a.brs != b.brs || a.esi != b.esi || std::memcmp(payload, againPayload, length) != 0 ||
        record.direction != again.direction || record.timeUs != again.timeUs)
        fail("the written object reads back as another frame");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The size test comes first so that memcmp never reads past an input shorter than four bytes.
    QByteArray file = size >= 4 && std::memcmp(data, "LOGG", 4) == 0
                          ? QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))
                          : wrapped(data, size);
    // QBuffer works on the array it is given, so file has to outlive it.
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    TBlfReader reader;
    if (!reader.open(buffer))
        return 0;
    TLogRecord record;
    int64_t frames = 0;
    while (reader.next(record)) {
        const TCanMsg &msg = record.msg;
        if (msg.dlc > (msg.fd ? 15 : 8) || msg.id > (msg.ext ? 0x1FFFFFFFu : 0x7FFu))
            fail("a frame out of range");
        if (record.timeUs < 0 || !logtext::withinLogTime(record.timeUs))
            fail("a time beyond what a log holds");
        // Each frame is range-checked, but only the first four make the round trip, which bounds
        // the work on an input with many frames.
        if (++frames <= 4)
            checkWrittenObjectReadsBack(record);
    }
    TBlfDamage damage;
    while (reader.takeDamage(damage)) {
    }
    return 0;
}
