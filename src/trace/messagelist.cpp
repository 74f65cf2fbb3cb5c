// SPDX-License-Identifier: GPL-3.0-or-later
#include "trace/messagelist.h"

#include "filters/messagefilter.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

constexpr uint32_t InitialSlots = 64; // power of two

// Hash of a message key (direction, id, key flags with the channel).
inline uint64_t keyHash(uint32_t id, uint32_t flags, int32_t direction)
{
    uint64_t h = uint64_t(id) * 0x9E3779B97F4A7C15ull;
    h ^= (uint64_t(flags) * 2 + uint8_t(direction)) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    return h;
}

// The low bits choose the slot and the high half is the tag, so the tag still tells apart keys
// that share a slot.
inline uint32_t tagOf(uint64_t hash) { return uint32_t(hash >> 32); }

} // namespace

namespace {

// A block of plain pages, touched one by one as they are written: a page
// fault now and then costs a frame next to nothing. A block backed by one huge
// page was cheaper in faults, but its first touch zeroed 2 MiB at once and held
// the main thread for milliseconds: at a full bus the window sent fewer frames
// and the generator's periods came late.
void* mapBlock(size_t bytes)
{
#ifdef __linux__
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    return mapped;
#else
    // Raw storage; where the system has no anonymous mappings, plain aligned memory.
    return ::operator new(bytes, std::align_val_t(4096));
#endif
}

void unmapBlock(void* block, size_t bytes)
{
#ifdef __linux__
    munmap(block, bytes);
#else
    (void)bytes;
    ::operator delete(block, std::align_val_t(4096));
#endif
}

} // namespace

void TMessageList::ChunkDeleter::operator()(TMsgListEntry* chunk) const
{
    unmapBlock(chunk, ChunkBytes);
}

void TMessageList::PayloadDeleter::operator()(uint8_t* block) const
{
    unmapBlock(block, PayloadBlockBytes);
}

TMessageList::TMessageList()
{
    Clear();
}

TMessageList::~TMessageList() = default;

void TMessageList::Clear()
{
    m_chunks.clear();
    m_count = 0;
    m_outOfMemory = false;
    m_slots.reset(new Slot[InitialSlots]);
    for (uint32_t i = 0; i < InitialSlots; ++i)
        m_slots[i] = Slot{0, -1};
    m_slotMask = InitialSlots - 1;
    m_keyCount = 0;
    m_startTime = 0;
    m_payloadBlocks.clear();
    m_payloadUsed = 0;
    m_channels.clear();
    m_channelsLost = 0;
}

void TMessageList::Swap(TMessageList& other) noexcept
{
    std::swap(m_filterManager, other.m_filterManager);
    m_chunks.swap(other.m_chunks);
    std::swap(m_count, other.m_count);
    m_slots.swap(other.m_slots);
    std::swap(m_slotMask, other.m_slotMask);
    std::swap(m_keyCount, other.m_keyCount);
    std::swap(m_startTime, other.m_startTime);
    m_payloadBlocks.swap(other.m_payloadBlocks);
    std::swap(m_payloadUsed, other.m_payloadUsed);
    m_channels.swap(other.m_channels);
    std::swap(m_channelsLost, other.m_channelsLost);
}

// The slot that holds the key, or the empty slot where it would go.
TMessageList::Slot* TMessageList::findSlot(uint64_t hash, uint32_t id, uint32_t flags, int32_t direction) const
{
    const uint32_t tag = tagOf(hash);
    size_t pos = size_t(hash) & m_slotMask;
    for (;;) {
        Slot* slot = &m_slots[pos];
        if (slot->index < 0)
            return slot;
        if (slot->tag == tag) {
            const TMsgListEntry* e = Get(slot->index);
            if (e->msg.id == id && EntryKeyFlags(*e) == flags && e->direction == uint8_t(direction))
                return slot;
        }
        pos = (pos + 1) & m_slotMask;
    }
}

void TMessageList::growIndex()
{
    const size_t oldCapacity = m_slotMask + 1;
    const size_t capacity = oldCapacity * 2;
    std::unique_ptr<Slot[]> fresh(new Slot[capacity]);
    std::unique_ptr<Slot[]> old = std::move(m_slots);
    m_slots = std::move(fresh);
    for (size_t i = 0; i < capacity; ++i)
        m_slots[i] = Slot{0, -1};
    m_slotMask = capacity - 1;
    for (size_t i = 0; i < oldCapacity; ++i) {
        if (old[i].index < 0)
            continue;
        const TMsgListEntry* e = Get(old[i].index);
        const uint64_t hash = keyHash(e->msg.id, EntryKeyFlags(*e), e->direction);
        size_t pos = size_t(hash) & m_slotMask;
        while (m_slots[pos].index >= 0)
            pos = (pos + 1) & m_slotMask;
        m_slots[pos] = old[i];
    }
}

void TMessageList::addChunk()
{
    if (m_chunks.size() >= m_chunkLimit)
        throw std::bad_alloc();
    std::unique_ptr<TMsgListEntry, ChunkDeleter> chunk(static_cast<TMsgListEntry*>(mapBlock(ChunkBytes)));
    m_chunks.push_back(std::move(chunk));
}

int32_t TMessageList::Add(const TCanMsg& msg, int32_t direction, uint8_t channel)
{
    if (msg.fd) { // the classic record holds the first eight bytes of the payload
        TCanFdMsg fd;
        fd.msg = msg;
        std::memcpy(fd.data, msg.data, sizeof msg.data);
        return Add(fd, direction, channel);
    }
    return store(msg, direction, channel, nullptr);
}

int32_t TMessageList::Add(const TCanFdMsg& msg, int32_t direction, uint8_t channel)
{
    TCanMsg head = msg.msg;
    head.fd = true;
    head.remote = false;
    head.dlc &= 15;
    return store(head, direction, channel, msg.data);
}

const uint8_t* TMessageList::keepPayload(const uint8_t* payload, size_t length)
{
    if (m_payloadBlocks.empty() || m_payloadUsed + length > PayloadBlockBytes) {
        std::unique_ptr<uint8_t, PayloadDeleter> block(static_cast<uint8_t*>(mapBlock(PayloadBlockBytes)));
        m_payloadBlocks.push_back(std::move(block));
        m_payloadUsed = 0;
    }
    uint8_t* kept = m_payloadBlocks.back().get() + m_payloadUsed;
    std::memcpy(kept, payload, length);
    m_payloadUsed += length;
    return kept;
}

int32_t TMessageList::store(const TCanMsg& msg, int32_t direction, uint8_t channel, const uint8_t* fdPayload)
{
    // Only received frames are filtered.
    if (direction == dirReceived && m_filterManager && !m_filterManager->Passes(msg.id, msg.ext))
        return -1;
    if (m_count == MaxCount)
        return -1;

    // Storage first, so that running out of memory leaves the list as it was.
    // The failure is told here, not thrown: a frame arrives deep inside a
    // driver or a timer pass, which would swallow it.
    const uint32_t flags = KeyFlags(msg) | ChannelKeyBits(channel);
    const uint64_t hash = keyHash(msg.id, flags, direction);
    Slot* slot = nullptr;
    const uint8_t* payload = nullptr;
    try {
        if (uint32_t(m_count) / ChunkSize == m_chunks.size())
            addChunk();
        slot = findSlot(hash, msg.id, flags, direction);
        if (slot->index < 0 && (m_keyCount + 1) * 2 > m_slotMask + 1) {
            growIndex();
            slot = findSlot(hash, msg.id, flags, direction);
        }
        if (fdPayload)
            payload = keepPayload(fdPayload, CanFdLength(msg.dlc));
    } catch (const std::bad_alloc&) {
        m_outOfMemory = true;
        return -1;
    }

    uint32_t count = 1;
    uint32_t cycleTime = uint32_t(uint64_t(msg.timestamp));
    if (slot->index >= 0) {
        const TMsgListEntry* prev = Get(slot->index);
        count = prev->count + 1;
        cycleTime = uint32_t(uint64_t(msg.timestamp) - uint64_t(prev->msg.timestamp));
    } else {
        slot->tag = tagOf(hash);
        ++m_keyCount;
    }

    const int32_t index = m_count;
    TMsgListEntry* entry = new (&entryAt(index)) TMsgListEntry{uint8_t(direction), channel, msg, count, cycleTime};
    if (fdPayload)
        std::memcpy(entry->msg.data, &payload, sizeof payload);
    slot->index = index;
    ++m_count;
    return index;
}

int32_t TMessageList::FindLatest(const TCanMsg& msg, int32_t direction, uint8_t channel) const
{
    const uint32_t flags = KeyFlags(msg) | ChannelKeyBits(channel);
    return findSlot(keyHash(msg.id, flags, direction), msg.id, flags, direction)->index;
}

uint8_t TMessageList::Channel(std::string_view name)
{
    if (name.empty())
        return 0;
    for (size_t i = 0; i < m_channels.size(); ++i)
        if (m_channels[i] == name)
            return uint8_t(i + 1);
    if (m_channels.size() >= size_t(MaxChannels)) {
        ++m_channelsLost;
        return 0;
    }
    m_channels.emplace_back(name);
    return uint8_t(m_channels.size());
}

const std::string& TMessageList::ChannelName(uint8_t channel) const
{
    static const std::string none;
    return channel >= 1 && channel <= m_channels.size() ? m_channels[channel - 1u] : none;
}

int32_t TUniqueMessageIdList::Add(uint32_t id, bool ext)
{
    // The set detects repeats and the vector keeps the order of first appearance; both must change
    // together.
    if (!m_seen.insert(key(id, ext)).second)
        return -1;
    m_ids.push_back(TUniqueMsgId{id, ext});
    return Count() - 1;
}

void TUniqueMessageIdList::Clear()
{
    m_ids.clear();
    m_seen.clear();
}
