// SPDX-License-Identifier: GPL-3.0-or-later
#include "trace/blfreader.h"

#include "trace/blfobjects.h"
#include "trace/logclock.h"
#include "trace/logtext.h"

#include <algorithm>
#include <cstring>

using namespace blf;

namespace {

// Pulls CAN frames one at a time out of a BLF file, tolerating damage and a cut end. Two layers of
// state do this: nextTopLevel walks the raw file through m_raw and expands containers, and
// parseInner cuts the resulting byte stream in m_inner into objects. open has to succeed first;
// then next alternates between the layers until a frame turns up or the file is used up. Damage
// never throws: it is counted in m_report for texts and queued for takeDamage, and reading goes on
// at the next "LOBJ" signature.
constexpr size_t ReadBlock = 1024 * 1024;
constexpr uint32_t MaxContainerData = 64 * 1024 * 1024;    // uncompressed bytes of one container
// Bounds the whole container object, header included, and so how far fill may grow m_raw for one
// container. It lies above MaxContainerData so that a container holding the full amount
// uncompressed still fits with its 32-byte header.
constexpr uint32_t MaxContainerObject = MaxContainerData + 4096;
constexpr uint32_t MaxFrameObject = 4096;                 // a CAN object is a few hundred bytes at most
// Objects of other types are skipped, not stored, so this is no memory limit. It catches a garbage
// size that would make m_skip swallow good objects behind it.
constexpr uint32_t MaxOtherObject = 64 * 1024 * 1024;

// Has to stay in step with the switch in parseFrame. A type listed here but not handled there
// comes back as Skipped and is then passed over without entering countSkipped.
bool isFrameType(uint32_t type)
{
    switch (type) {
    case CanMessage:
    case CanMessage2:
    case CanFdMessage:
    case CanFdMessage64:
    case CanErrorExt:
    case CanError:
    case CanFdError64:
        return true;
    default:
        return false;
    }
}

bool allZero(const uint8_t *p, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (p[i])
            return false;
    }
    return true;
}

// A SYSTEMTIME (year, month, day of week, day, hour, minute, second, milliseconds; local time)
// in microseconds since 1970; 0 when it names no time.
int64_t systemTimeUs(const uint8_t *p)
{
    // The day of the week at p + 4 is left unread, as the date already fixes it. The time of day
    // is checked here, while month and day go to LocalTimeUs as they are. 01:06:18.968 gives (66 *
    // 60 + 18) * 1000000 + 968000 = 3978968000 microseconds.
    const uint32_t year = u16(p), month = u16(p + 2), day = u16(p + 6);
    const uint32_t hour = u16(p + 8), minute = u16(p + 10), second = u16(p + 12), ms = u16(p + 14);
    if (year == 0 || hour > 23 || minute > 59 || second > 59 || ms > 999)
        return 0;
    const int64_t timeOfDay = ((int64_t(hour) * 60 + minute) * 60 + second) * 1000000 + int64_t(ms) * 1000;
    return logclock::KnownStartTime(logclock::LocalTimeUs(year, month, day, timeOfDay));
}

QString plural(int64_t count, const char *one, const char *many)
{
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? one : many);
}

} // namespace

namespace blf {

// Names serve the report only. Giving a type a name here does not make its objects readable;
// isFrameType and parseFrame decide that.
const char *ObjectTypeName(uint32_t type)
{
    switch (type) {
    case CanMessage: return "CAN message";
    case CanError: return "CAN error frame";
    case 3: return "CAN overload frame";
    case 4: return "CAN statistics";
    case 5: return "application trigger";
    case 6: case 7: case 8: case 9: return "environment variable";
    case LogContainer: return "log container";
    case 11: return "LIN message";
    case 31: return "CAN driver error";
    case 65: return "application text";
    case CanErrorExt: return "CAN error frame";
    case 74: return "CAN driver error";
    case CanMessage2: return "CAN message";
    case 96: return "global marker";
    case CanFdMessage: case CanFdMessage64: return "CAN FD message";
    case CanFdError64: return "CAN FD error frame";
    default: return nullptr;
    }
}

} // namespace blf

// Builds one sentence for each kind of loss that occurred, so a file read without loss gives an
// empty list. The counts by type can add up to less than the total, because countSkipped stops
// adding new types at its limit.
QStringList TBlfReadReport::texts() const
{
    QStringList lines;
    if (skippedObjects > 0) {
        QStringList kinds;
        for (const auto &[type, count] : skippedTypes) {
            QString kind = QStringLiteral("type ") + QString::number(type);
            if (const char *name = ObjectTypeName(type))
                kind += QStringLiteral(" (") + QLatin1String(name) + QLatin1Char(')');
            kinds << kind + QStringLiteral(": ") + QString::number(count);
        }
        lines << QStringLiteral("Skipped ") + plural(skippedObjects, "object", "objects") +
                     QStringLiteral(" of the BLF file that hold no CAN frame, by type: ") + kinds.join(QStringLiteral(", ")) +
                     QLatin1Char('.');
    }
    if (corruptContainers > 0)
        lines << QStringLiteral("Skipped ") + plural(corruptContainers, "log container", "log containers") +
                     QStringLiteral(" of the BLF file that could not be expanded (the first at byte offset ") +
                     QString::number(firstCorruptContainer) + QStringLiteral("): the objects in them are lost.");
    if (badStretches > 0)
        lines << QStringLiteral("Skipped ") + plural(badStretches, "damaged place", "damaged places") +
                     QStringLiteral(" of the BLF file (bytes that are no object, or an object that does not parse; the "
                                    "first at byte offset ") +
                     QString::number(firstBadStretch) + QStringLiteral(").");
    if (cut)
        lines << QStringLiteral("The BLF file ends within the object at byte offset ") + QString::number(cutOffset) +
                     QStringLiteral(", as a file cut short: reading stopped there, every complete object before it "
                                    "was read.");
    return lines;
}

bool TBlfReader::open(QIODevice &device)
{
    // Only the pointer is kept and later fill calls read through it, so the device has to outlive
    // the reading.
    m_device = &device;
    if (!fill(BaseHeaderSize) || std::memcmp(m_raw.data(), "LOGG", 4) != 0) {
        m_error = m_readFailed ? device.errorString() : QStringLiteral("the file header is cut short");
        return false;
    }
    const uint32_t headerSize = u32(m_raw.data() + 4);
    // 72 bytes are needed for the fields read below: the start time occupies bytes 40 to 55 and
    // the end time runs to byte 71. The upper limit keeps a garbage size from being taken as a
    // header to load.
    if (headerSize < 72 || headerSize > 65536) {
        m_error = QStringLiteral("the file header states an impossible size");
        return false;
    }
    if (!fill(headerSize)) {
        m_error = m_readFailed ? device.errorString() : QStringLiteral("the file header is cut short");
        return false;
    }
    m_statedObjects = u32(m_raw.data() + 32);
    m_startTime = systemTimeUs(m_raw.data() + 40);
    m_rawPos = headerSize;
    return true;
}

// Makes at least the given number of unread bytes available in one piece from m_rawPos on. On
// false the shorter rest is still there, and callers use it through m_rawEnd - m_rawPos. Any call
// may move or reallocate m_raw, so pointers into it have to be taken again afterwards.
bool TBlfReader::fill(size_t bytes)
{
    if (m_rawEnd - m_rawPos >= bytes)
        return true;
    if (m_eof || !m_device)
        return false;
    // Unread bytes move to the front, and m_rawOffset grows by what was dropped. This keeps
    // m_rawOffset + m_rawPos equal to the file offset of the next byte: with m_rawPos 1000 and
    // m_rawOffset 0, they become 0 and 1000.
    if (m_rawPos > 0) {
        std::memmove(m_raw.data(), m_raw.data() + m_rawPos, m_rawEnd - m_rawPos);
        m_rawOffset += int64_t(m_rawPos);
        m_rawEnd -= m_rawPos;
        m_rawPos = 0;
    }
    if (m_raw.size() < std::max(bytes, ReadBlock))
        m_raw.resize(std::max(bytes, ReadBlock));
    // A device may deliver less than was asked for, hence the loop. Zero bytes mean the end and a
    // negative result an error; both set m_eof, and m_readFailed keeps the error from being
    // reported as a cut file.
    while (m_rawEnd < bytes) {
        const qint64 got = m_device->read(reinterpret_cast<char *>(m_raw.data() + m_rawEnd), qint64(m_raw.size() - m_rawEnd));
        if (got <= 0) {
            m_readFailed = got < 0;
            m_eof = true;
            return false;
        }
        m_rawEnd += size_t(got);
    }
    return true;
}

void TBlfReader::damage(int64_t offset, std::string text)
{
    m_damages.push_back({offset, std::move(text)});
}

void TBlfReader::badStretch(int64_t offset, std::string text)
{
    if (m_report.badStretches++ == 0)
        m_report.firstBadStretch = offset;
    damage(offset, std::move(text));
}

void TBlfReader::corruptContainer(int64_t offset, std::string text)
{
    if (m_report.corruptContainers++ == 0)
        m_report.firstCorruptContainer = offset;
    damage(offset, std::move(text));
}

bool TBlfReader::takeDamage(TBlfDamage &damage)
{
    if (m_damages.empty())
        return false;
    damage = std::move(m_damages.front());
    m_damages.erase(m_damages.begin());
    return true;
}

void TBlfReader::countSkipped(uint32_t type)
{
    ++m_report.skippedObjects;
    auto &types = m_report.skippedTypes;
    // The list stays sorted by type, which the binary search relies on, so a new type has to be
    // inserted at the found place and not appended.
    auto at = std::lower_bound(types.begin(), types.end(), type,
                               [](const std::pair<uint32_t, int64_t> &entry, uint32_t t) { return entry.first < t; });
    if (at == types.end() || at->first != type) {
        if (types.size() >= 1000)
            return;  // a file of random types: the count still holds them
        at = types.insert(at, {type, 0});
    }
    ++at->second;
}

// File offset of the top-level object that supplied the byte at m_innerPos, since positions within
// expanded data have no file offset of their own. If 10 bytes are left from a container at 144
// when one at 5000 is appended, positions 0 to 9 give 144 and position 10 gives 5000.
int64_t TBlfReader::innerOffset() const
{
    return m_innerPos < m_innerBoundary ? m_previousOrigin : m_origin;
}

// Adds bytes behind the unread rest of the object stream, so an object split between two
// containers becomes contiguous. With data null it only makes room, and the caller writes at
// m_innerEnd and advances it. The buffer may move, which invalidates pointers into m_inner.
void TBlfReader::appendInner(const uint8_t *data, size_t size)
{
    // Has to be taken before the move below, because innerOffset compares m_innerPos with the old
    // boundary.
    const int64_t carryOrigin = innerOffset();
    const size_t carry = m_innerEnd - m_innerPos;
    if (m_innerPos > 0) {
        std::memmove(m_inner.data(), m_inner.data() + m_innerPos, carry);
        m_innerPos = 0;
        m_innerEnd = carry;
    }
    m_previousOrigin = carryOrigin;
    m_origin = m_topOffset;
    m_innerBoundary = carry;
    if (m_inner.size() < carry + size)
        m_inner.resize(carry + size);
    if (data && size > 0) {
        std::memcpy(m_inner.data() + m_innerEnd, data, size);
        m_innerEnd += size;
    }
}

// Returns how many bytes lie before the next signature and adds them to the running resync count.
// Without a match it leaves the last three bytes unscanned, as a signature may be split across two
// reads. Both layers use the count and m_resyncNonZero to tell padding from damage: up to three
// zero bytes are padding, such as the 2 after an object of 50 bytes.
size_t TBlfReader::scanToObject(const uint8_t *p, size_t avail)
{
    size_t i = 0;
    while (i + 4 <= avail && !isObjectSignature(p + i)) {
        m_resyncNonZero = m_resyncNonZero || p[i];
        ++i;
    }
    m_resyncBytes += i;
    return i;
}

// Buffered objects are used up before more of the file is read, which keeps frames in file order
// and m_inner small. Once m_end is set, further calls return false.
bool TBlfReader::next(TLogRecord &record)
{
    while (!m_end) {
        if (parseInner(record))
            return true;
        if (!nextTopLevel()) {
            // what the last container left over
            if (parseInner(record))
                return true;
            finishInner();
            m_end = true;
        }
    }
    return false;
}

// Feeds the next piece of the file into the object stream: a container's contents or part of an
// object outside containers. True means it is worth calling parseInner again, even if a lost
// container added nothing; false means the end was reached.
bool TBlfReader::nextTopLevel()
{
    if (m_topRemaining > 0) {
        // an object outside containers joins the object stream piece by piece
        const size_t chunk = size_t(std::min<uint64_t>(m_topRemaining, 256 * 1024));
        // The result is ignored because a short last piece is still used. An object of 600 KiB
        // arrives as 256, 256 and 88 KiB, so a large one is never held whole here, and m_topOffset
        // stays at its start throughout.
        fill(chunk);
        const size_t n = std::min(chunk, m_rawEnd - m_rawPos);
        if (n == 0) {
            if (!m_report.cut && !m_readFailed) {
                m_report.cut = true;
                m_report.cutOffset = m_topOffset;
                damage(m_topOffset, "the file ends within this object");
            }
            m_topRemaining = 0;
            return false;
        }
        appendInner(m_raw.data() + m_rawPos, n);
        m_rawPos += n;
        m_topRemaining -= n;
        return true;
    }
    for (;;) {
        fill(BaseHeaderSize);
        const size_t avail = m_rawEnd - m_rawPos;
        const uint8_t *p = m_raw.data() + m_rawPos;
        if (avail < BaseHeaderSize) {
            // zero bytes of padding at the end are no damage
            if (avail > 0 && !m_readFailed && !m_topResync && !allZero(p, avail)) {
                m_report.cut = true;
                m_report.cutOffset = m_rawOffset + int64_t(m_rawPos);
                damage(m_report.cutOffset, "the file ends within this object");
            } else if (m_topResync && (m_resyncBytes + avail > 3 || m_resyncNonZero || !allZero(p, avail))) {
                badStretch(m_topOffset, "bytes that are no object, up to the end of the file");
            }
            m_rawPos = m_rawEnd;
            return false;
        }
        if (!isObjectSignature(p)) {
            if (!m_topResync) {
                m_topResync = true;
                m_topOffset = m_rawOffset + int64_t(m_rawPos);
                m_resyncBytes = 0;
                m_resyncNonZero = false;
            }
            m_rawPos += scanToObject(p, avail);
            continue;
        }
        if (m_topResync) {
            m_topResync = false;
            if (m_resyncBytes > 3 || m_resyncNonZero) {
                badStretch(m_topOffset, std::to_string(m_resyncBytes) + " bytes that are no object");
            }
        }
        const uint32_t headerSize = u16(p + 4), size = u32(p + 8), type = u32(p + 12);
        m_topOffset = m_rawOffset + int64_t(m_rawPos);
        const bool container = type == LogContainer;
        if (headerSize < BaseHeaderSize || size < headerSize ||
            (container && (size < ContainerHeaderSize || size > MaxContainerObject))) {
            // an object header that cannot be right: look for the next one
            m_topResync = true;
            m_resyncBytes = 1;
            m_resyncNonZero = true;
            ++m_rawPos;
            continue;
        }
        if (container)
            return readContainer(size, fill(size));
        m_topRemaining = size;
        return nextTopLevel();
    }
}

// Expands one container into the object stream. complete tells whether all size bytes were there;
// if not, what did arrive is still used. It returns true after a lost container too, so that next
// goes on with the following one.
bool TBlfReader::readContainer(uint32_t size, bool complete)
{
    const uint8_t *p = m_raw.data() + m_rawPos;
    const size_t avail = std::min<size_t>(size, m_rawEnd - m_rawPos);
    m_rawPos += avail;
    ++m_report.containers;
    const auto cutHere = [this] {
        if (m_readFailed || m_report.cut)
            return;
        m_report.cut = true;
        m_report.cutOffset = m_topOffset;
        damage(m_topOffset, "the file ends within this log container");
    };
    if (avail < ContainerHeaderSize) {
        cutHere();
        return false;
    }
    const uint16_t method = u16(p + 16);
    const uint32_t stated = u32(p + 24);
    const uint8_t *data = p + ContainerHeaderSize;
    const size_t dataSize = avail - ContainerHeaderSize;
    // Drops the whole pending stream, since joining its last object to a later container would
    // produce a false frame. The next container may start in the middle of an object, and
    // m_quietResync keeps that remainder from being reported as a second damage.
    const auto lose = [this](const std::string &why) {
        // the object that began before this container cannot be completed
        corruptContainer(m_topOffset, "log container skipped: " + why);
        m_innerPos = m_innerEnd = 0;
        m_skip = 0;
        m_resync = false;
        m_quietResync = true;
    };
    // Checked before any room is made, because appendInner sizes m_inner by this number from the
    // file.
    if (stated > MaxContainerData) {
        lose("it states " + std::to_string(stated) + " bytes");
        return true;
    }
    if (method == Uncompressed) {
        appendInner(data, std::min<size_t>(dataSize, stated));
    } else if (method == Zlib) {
        appendInner(nullptr, stated);
        size_t produced = 0;
        switch (m_inflater.expand(data, dataSize, m_inner.data() + m_innerEnd, stated, produced)) {
        case TZlibInflater::Result::Complete:
            m_innerEnd += produced;
            break;
        case TZlibInflater::Result::Truncated:
            m_innerEnd += produced;  // the objects that expanded are whole, and read
            // When the container itself was cut, ending early is expected and cutHere reports it
            // below; only a container that is all there counts as corrupt.
            if (complete) {
                corruptContainer(m_topOffset, "log container whose compressed data ends early: the rest of it is lost");
                m_quietResync = true;
            }
            break;
        case TZlibInflater::Result::Corrupt:
            lose("its data does not expand (" + m_inflater.errorText() + ")");
            return true;
        }
    } else {
        lose("unknown compression method " + std::to_string(method));
        return true;
    }
    if (!complete)
        cutHere();
    return true;
}

// Returns 1 with record filled, or 0 when more bytes are needed. In the latter case m_innerPos
// stays at the start of the unfinished object, so its header is simply read again after the next
// appendInner.
int TBlfReader::parseInner(TLogRecord &record)
{
    for (;;) {
        // A skipped object may span several containers, so the remainder is carried in m_skip from
        // call to call instead of waiting for the whole object.
        if (m_skip > 0) {
            const size_t n = size_t(std::min<uint64_t>(m_skip, m_innerEnd - m_innerPos));
            m_innerPos += n;
            m_skip -= n;
            if (m_skip > 0)
                return 0;
        }
        const size_t avail = m_innerEnd - m_innerPos;
        const uint8_t *p = m_inner.data() + m_innerPos;
        if (m_resync) {
            const size_t i = scanToObject(p, avail);
            m_innerPos += i;
            if (i + 4 > avail)
                return 0;  // the last three bytes may begin the next signature
            m_resync = false;
            if ((m_resyncBytes > 3 || m_resyncNonZero) && !m_quietResync) {
                badStretch(innerOffset(), std::to_string(m_resyncBytes) + " bytes that are no object");
            }
            m_quietResync = false;
            continue;
        }
        if (avail < BaseHeaderSize)
            return 0;
        // bad means a signature was there but its header cannot be right: the scan then starts one
        // byte later and the stretch counts as damage. Otherwise the bytes may just be padding,
        // and the count starts at zero.
        const auto startResync = [&](bool bad) {
            m_resync = true;
            m_resyncBytes = bad ? 1 : 0;
            m_resyncNonZero = bad;
            m_innerPos += bad ? 1 : 0;
        };
        if (!isObjectSignature(p)) {
            startResync(false);
            continue;
        }
        const uint32_t headerSize = u16(p + 4), size = u32(p + 8), type = u32(p + 12);
        if (headerSize < BaseHeaderSize || size < headerSize) {
            startResync(true);
            continue;
        }
        if (isFrameType(type)) {
            // parseFrame reads the flags at 16 and the time stamp up to byte 31, so shorter
            // headers are turned away here. The size limit keeps a garbage size from holding up
            // the stream while it waits for bytes.
            if (size > MaxFrameObject || headerSize < HeaderV1Size) {
                startResync(true);
                continue;
            }
            if (avail < size)
                return 0;
            m_quietResync = false;
            ++m_report.objects;
            const Parsed parsed = parseFrame(p, headerSize, size, type, record);
            if (parsed == Parsed::Bad) {
                badStretch(innerOffset(), "object " + std::to_string(m_report.objects) + " of type " +
                                          std::to_string(type) + " does not parse");
            }
            m_innerPos += size;
            if (parsed == Parsed::Frame)
                return 1;
            continue;
        }
        if (size > MaxOtherObject) {
            startResync(true);
            continue;
        }
        m_quietResync = false;
        ++m_report.objects;
        countSkipped(type);
        m_skip = size;
    }
}

// Judges what remains once no more bytes can come: an unfinished skip, or more than three bytes or
// nonzero ones, means the file was cut inside an object. Nothing is added if a cut was already
// reported or the device failed.
void TBlfReader::finishInner()
{
    const size_t avail = m_innerEnd - m_innerPos;
    const uint8_t *p = m_inner.data() + m_innerPos;
    if (m_resync) {
        if ((m_resyncBytes + avail > 3 || m_resyncNonZero || !allZero(p, avail)) && !m_quietResync) {
            badStretch(innerOffset(), "bytes that are no object, up to the end of the file");
        }
    } else if ((m_skip > 0 || (avail > 0 && (avail > 3 || !allZero(p, avail)))) && !m_report.cut &&
               !m_readFailed) {
        m_report.cut = true;
        m_report.cutOffset = innerOffset();
        damage(m_report.cutOffset, "the file ends within an object that begins in this log container");
    }
    m_innerPos = m_innerEnd = 0;
    m_skip = 0;
}

// Decodes one complete object into record. On Bad the record may be partly overwritten, so its
// contents count only after Frame.
TBlfReader::Parsed TBlfReader::parseFrame(const uint8_t *object, uint32_t headerSize, uint32_t size,
                                          uint32_t type, TLogRecord &record)
{
    // Both header versions hold the flags at 16 and the time stamp at 24, so the version need not
    // be looked at. Without the nanosecond flag the unit is ten microseconds.
    const uint32_t flags = u32(object + 16);
    const uint64_t stamp = u64(object + 24);
    int64_t timeUs;
    if (flags & TimeOneNanosecond) {
        if (stamp / 1000 > uint64_t(logtext::MaxLogTimeUs))
            return Parsed::Bad;
        // Rounds to the nearest microsecond: 1234567 ns becomes 1235.
        timeUs = int64_t((stamp + 500) / 1000);
    } else {
        // Dividing the limit instead of multiplying the stamp keeps a huge stamp from overflowing
        // before it is checked.
        if (stamp > uint64_t(logtext::MaxLogTimeUs) / 10)
            return Parsed::Bad;
        timeUs = int64_t(stamp) * 10;
    }
    const uint8_t *body = object + headerSize;
    const uint32_t bodySize = size - headerSize;
    TCanMsg &msg = record.msg;
    msg = TCanMsg{};
    record.timeUs = timeUs;
    record.direction = 1;
    uint32_t channel = 0;
    uint32_t rawId = 0;
    const auto classic = [&](uint8_t dlc, const uint8_t *data, bool remote) {
        msg.remote = remote;
        // Classic frames carry at most 8 bytes although the DLC field can hold up to 15, so a DLC
        // of 12 is stored as 8.
        msg.dlc = dlc > 8 ? 8 : dlc;
        if (!remote)
            std::memcpy(msg.data, data, msg.dlc);
    };
    const auto fdFrame = [&](uint8_t dlc, const uint8_t *data, uint32_t valid, bool brs, bool esi) {
        msg.fd = true;
        msg.brs = brs;
        msg.esi = esi;
        msg.dlc = dlc & 15;
        const uint32_t length = CanFdLength(msg.dlc);
        // Copies no more than both the DLC and the count of valid bytes allow, then clears the
        // rest so nothing of an earlier frame remains. DLC 9 stands for 12 bytes; with 10 valid,
        // bytes 10 and 11 read as zero.
        const uint32_t copied = std::min(valid, length);
        std::memcpy(record.fdData, data, copied);
        std::memset(record.fdData + copied, 0, sizeof record.fdData - copied);
        std::memcpy(msg.data, record.fdData, 8);
    };
    switch (type) {
    case CanMessage:
    case CanMessage2:
        if (bodySize < CanMessageBody)
            return Parsed::Bad;
        channel = u16(body);
        record.direction = body[2] & FlagTx ? 0 : 1;
        rawId = u32(body + 4);
        classic(body[3], body + 8, body[2] & FlagRemote);
        break;
    case CanFdMessage: {
        if (bodySize < 20)
            return Parsed::Bad;
        const uint8_t fdFlags = body[13];
        const uint32_t valid = std::min<uint32_t>(body[14], 64);
        if (bodySize < 20 + valid)
            return Parsed::Bad;
        channel = u16(body);
        record.direction = body[2] & FlagTx ? 0 : 1;
        rawId = u32(body + 4);
        if (fdFlags & FdFlagEdl)
            fdFrame(body[3], body + 20, valid, fdFlags & FdFlagBrs, fdFlags & FdFlagEsi);
        else
            classic(body[3], body + 20, body[2] & FlagRemote);
        break;
    }
    case CanFdMessage64: {
        if (bodySize < CanFd64Fixed)
            return Parsed::Bad;
        const uint32_t valid = std::min<uint32_t>(body[2], 64);
        if (bodySize < CanFd64Fixed + valid)
            return Parsed::Bad;
        const uint32_t fdFlags = u32(body + 12);
        channel = body[0];
        record.direction = body[34] ? 0 : 1;
        rawId = u32(body + 4);
        if (fdFlags & Fd64FlagEdl) {
            fdFrame(body[1], body + CanFd64Fixed, valid, fdFlags & Fd64FlagBrs, fdFlags & Fd64FlagEsi);
        } else {
            // The object stores just its valid bytes, while classic copies as many as the DLC
            // says. The zeroed buffer fills the gap: with DLC 8 and 2 valid bytes, the other six
            // are zero.
            uint8_t data[8] = {};
            std::memcpy(data, body + CanFd64Fixed, std::min<uint32_t>(valid, 8));
            classic(body[1], data, fdFlags & Fd64FlagRemote);
        }
        break;
    }
    case CanErrorExt:
    case CanError:
        if (bodySize < 2)
            return Parsed::Bad;
        channel = u16(body);
        msg.error = true;  // the file names no error classes
        break;
    case CanFdError64:
        if (bodySize < 1)
            return Parsed::Bad;
        channel = body[0];
        msg.error = true;
        break;
    default:
        return Parsed::Skipped;
    }
    // Error frames carry no identifier here, so the check is left out for them. For the others bit
    // 31 marks the extended form: 0x98FEF100 becomes extended 0x18FEF100. Anything beyond 29 or 11
    // bits makes the object Bad.
    if (!msg.error) {
        msg.ext = rawId & ExtendedId;
        msg.id = rawId & ~ExtendedId;
        if (msg.id > (msg.ext ? 0x1FFFFFFFu : 0x7FFu))
            return Parsed::Bad;
    }
    // The digits are written into the reader's own m_channelText, which the next frame overwrites;
    // a view of them is good only until then.
    char *end = logtext::putDecimal(m_channelText, channel);
    record.channel = std::string_view(m_channelText, size_t(end - m_channelText));
    return Parsed::Frame;
}
