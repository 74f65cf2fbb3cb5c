// SPDX-License-Identifier: GPL-3.0-or-later
#include "trace/blfwriter.h"

#include "trace/blfobjects.h"

#include <QDateTime>

#include <algorithm>
#include <cstring>

using namespace blf;

namespace {

// SYSTEMTIME of a wall-clock time (local time); all zero for none.
void putSystemTime(uint8_t *p, int64_t timeUs)
{
    std::memset(p, 0, 16);
    if (timeUs == 0)
        return;
    // Milliseconds are the finest unit this layout holds, so the microseconds below them are
    // dropped.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(timeUs / 1000, Qt::LocalTime);
    const QDate date = local.date();
    const QTime time = local.time();
    put16(p, uint16_t(date.year()));
    put16(p + 2, uint16_t(date.month()));
    // Qt counts Monday as 1 to Sunday as 7, so the remainder changes only Sunday, 7 to 0.
    put16(p + 4, uint16_t(date.dayOfWeek() % 7));  // 0 is Sunday
    put16(p + 6, uint16_t(date.day()));
    put16(p + 8, uint16_t(time.hour()));
    put16(p + 10, uint16_t(time.minute()));
    put16(p + 12, uint16_t(time.second()));
    put16(p + 14, uint16_t(time.msec()));
}

// The base header and the version 1 header of an object.
void putObjectHeader(uint8_t *p, uint32_t size, uint32_t type, uint64_t timeNs)
{
    std::memcpy(p, "LOBJ", 4);
    put16(p + 4, uint16_t(HeaderV1Size));
    put16(p + 6, 1);
    put32(p + 8, size);
    put32(p + 12, type);
    put32(p + 16, TimeOneNanosecond);
    put32(p + 20, 0);  // client index, object version
    put64(p + 24, timeNs);
}

} // namespace

// Each slot gets its full container size here, so append() can copy into it without growing it.
TBlfWriter::TBlfWriter(int level)
{
    for (auto &slot : m_slots) {
        slot = std::make_unique<Slot>(level);
        slot->objects.resize(ContainerDataSize);
    }
}

// The compressing threads use their slots by reference, so they must end before the slots go.
// Nothing is written here: call finish() first, or the buffered objects are dropped.
TBlfWriter::~TBlfWriter()
{
    for (auto &slot : m_slots) {
        if (slot->compressed.valid())
            slot->compressed.wait();
    }
}

bool TBlfWriter::open(QIODevice &file, int64_t startTimeUs)
{
    m_file = &file;
    m_startTime = startTimeUs;
    m_lastTimeNs = 0;
    // Both totals count the file header itself, hence they do not start at 0.
    m_fileSize = FileHeaderSize;
    m_uncompressedSize = FileHeaderSize;
    m_objects = 0;
    m_ok = true;
    m_error.clear();
    // This header only holds the place, with no objects counted; finish() overwrites it with the
    // totals.
    return writeHeader();
}

bool TBlfWriter::writeHeader()
{
    uint8_t header[FileHeaderSize] = {};
    std::memcpy(header, "LOGG", 4);
    put32(header + 4, FileHeaderSize);
    // application 0 (none of Vector's), version 0; the log format version readers expect
    header[12] = 2;
    header[13] = 6;
    header[14] = 8;
    header[15] = 1;
    put64(header + 16, m_fileSize);
    put64(header + 24, m_uncompressedSize);
    put32(header + 32, m_objects);
    putSystemTime(header + 40, m_startTime);
    putSystemTime(header + 56, m_objects ? m_startTime + int64_t(m_lastTimeNs / 1000) : m_startTime);
    return put(header, sizeof header);
}

// A failure is sticky until the next open(). Because containers are compressed and written later,
// false here can stem from frames accepted by earlier calls.
bool TBlfWriter::write(const TCanMsg &msg, int32_t direction, const uint8_t *payload, unsigned channel,
                       uint64_t timeNs)
{
    if (!m_ok)
        return false;
    // Zeroed, so body fields not set below and the padding behind a CAN FD payload go out as 0.
    uint8_t object[HeaderV1Size + CanFd64Fixed + 64] = {};
    uint8_t *body = object + HeaderV1Size;
    const uint32_t id = msg.id | (msg.ext ? ExtendedId : 0);
    uint32_t size;
    if (msg.error) {
        size = HeaderV1Size + CanErrorExtBody;
        putObjectHeader(object, size, CanErrorExt, timeNs);
        put16(body, uint16_t(channel));  // the rest: no error code, position or frame known
    } else if (msg.fd) {
        const uint32_t length = CanFdLength(msg.dlc);
        // The payload's room is rounded up to a multiple of 4: 5 bytes take 8, 12 stay 12. The
        // length byte in the body keeps the unrounded 5.
        size = HeaderV1Size + CanFd64Fixed + ((length + 3) & ~3u);
        putObjectHeader(object, size, CanFdMessage64, timeNs);
        // The channel has a single byte in this object; without the limit, 256 would wrap to 0.
        body[0] = uint8_t(std::min(channel, 255u));
        body[1] = msg.dlc;
        body[2] = uint8_t(length);
        put32(body + 4, id);
        put32(body + 12, Fd64FlagEdl | (msg.brs ? Fd64FlagBrs : 0) | (msg.esi ? Fd64FlagEsi : 0));
        body[34] = direction == 0 ? 1 : 0;
        std::memcpy(body + CanFd64Fixed, payload, length);
    } else {
        size = HeaderV1Size + CanMessageBody;
        putObjectHeader(object, size, CanMessage, timeNs);
        put16(body, uint16_t(channel));
        body[2] = uint8_t((direction == 0 ? FlagTx : 0) | (msg.remote ? FlagRemote : 0));
        body[3] = msg.dlc;
        put32(body + 4, id);
        std::memcpy(body + 8, payload, size_t(ClassicLength(msg)));
    }
    append(object, size);
    ++m_objects;
    // Frames may come out of time order, so the latest time is kept, not that of the last call.
    m_lastTimeNs = std::max(m_lastTimeNs, timeNs);
    return m_ok;
}

// On each pass the filling slot has room left, as a full one is handed on at once. With 12 bytes
// free, a 48-byte object puts 12 here and 36 into the next slot.
void TBlfWriter::append(const uint8_t *object, size_t size)
{
    while (size > 0 && m_ok) {
        Slot &slot = *m_slots[m_filling];
        const size_t n = std::min(size, ContainerDataSize - slot.used);
        std::memcpy(slot.objects.data() + slot.used, object, n);
        slot.used += n;
        object += n;
        size -= n;
        if (slot.used == ContainerDataSize)
            submitContainer();  // the rest of the object begins the next one
    }
}

// Touches nothing but its slot, which lets several run at once. The header is filled in last
// because it states the compressed size.
bool TBlfWriter::compress(Slot &slot)
{
    std::vector<uint8_t> &out = slot.out;
    out.resize(ContainerHeaderSize);
    if (!slot.deflater.compress(slot.objects.data(), slot.used, out, ContainerHeaderSize))
        return false;
    const uint32_t size = uint32_t(out.size());
    std::memset(out.data(), 0, ContainerHeaderSize);
    std::memcpy(out.data(), "LOBJ", 4);
    put16(out.data() + 4, uint16_t(BaseHeaderSize));
    put16(out.data() + 6, 1);
    put32(out.data() + 8, size);
    put32(out.data() + 12, LogContainer);
    put16(out.data() + 16, Zlib);
    put32(out.data() + 24, uint32_t(slot.used));
    // Adds size % 4 bytes, which is not rounding up to 4: 1003 becomes 1006. The header still says
    // 1003.
    out.resize(size + size % 4, 0);  // the padding after an object
    return true;
}

void TBlfWriter::submitContainer()
{
    Slot &slot = *m_slots[m_filling];
    slot.compressed = std::async(std::launch::async, [&slot] { return compress(slot); });
    m_pending.push_back(m_filling);
    m_filling = (m_filling + 1) % Slots;
    // The slots form a ring, 7 being followed by 0. Waiting for the oldest keeps the filling slot
    // out of m_pending and limits the containers in flight to 7.
    if (!m_pending.empty() && m_pending.front() == m_filling)
        writeOldest();  // the next slot to fill is still on its way
}

bool TBlfWriter::writeOldest()
{
    Slot &slot = *m_slots[m_pending.front()];
    m_pending.pop_front();
    // get() blocks until the thread is done and leaves the future invalid. A slot queued by
    // flush() has none and is compressed right here.
    const bool compressed = slot.compressed.valid() ? slot.compressed.get() : compress(slot);
    if (!compressed && m_ok) {
        m_ok = false;
        m_error = QStringLiteral("compressing a log container failed");
    }
    if (m_ok) {
        m_fileSize += slot.out.size();
        m_uncompressedSize += ContainerHeaderSize + slot.used;
        put(slot.out.data(), slot.out.size());
    }
    // Emptied even after a failure, so that the slot can be filled again.
    slot.used = 0;
    return m_ok;
}

bool TBlfWriter::flush()
{
    // the full containers in order, then the one being filled, compressed here
    while (!m_pending.empty())
        writeOldest();
    // m_pending is empty by now, so this slot is the oldest. m_filling stays put, and an empty
    // slot writes no container.
    if (m_ok && m_slots[m_filling]->used > 0) {
        m_pending.push_back(m_filling);
        writeOldest();
    }
    return m_ok;
}

bool TBlfWriter::finish()
{
    if (!m_file || !flush())
        return false;
    const qint64 end = m_file->pos();
    // The header keeps its size, so the first container is untouched; returning to the end lets
    // more frames follow.
    if (!m_file->seek(0) || !writeHeader() || !m_file->seek(end)) {
        m_ok = false;
        // put() has already set the text for a failed write; a failed seek has not.
        if (m_error.isEmpty())
            m_error = m_file->errorString();
    }
    return m_ok;
}

bool TBlfWriter::put(const uint8_t *data, size_t size)
{
    if (m_file->write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size)) {
        m_ok = false;
        m_error = m_file->errorString();
    }
    return m_ok;
}
