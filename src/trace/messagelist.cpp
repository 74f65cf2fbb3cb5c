#include "trace/messagelist.h"

#include "filters/messagefilter.h"

#include <cstdint>
#include <new>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

constexpr uint32_t InitialSlots = 64; // power of two

// Hash of a message key (direction, id, ext).
inline uint64_t keyHash(uint32_t id, bool ext, int32_t direction)
{
    uint64_t h = uint64_t(id) * 0x9E3779B97F4A7C15ull;
    h ^= (uint64_t(uint32_t(direction)) * 2 + (ext ? 1 : 0)) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    return h;
}

inline uint32_t tagOf(uint64_t hash) { return uint32_t(hash >> 32); }

} // namespace

void TMessageList::ChunkDeleter::operator()(TMsgListEntry* chunk) const
{
#ifdef __linux__
    munmap(chunk, ChunkBytes);
#else
    ::operator delete(chunk, std::align_val_t(4096));
#endif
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
}

// The slot that holds the key, or the empty slot where it would go.
TMessageList::Slot* TMessageList::findSlot(uint64_t hash, uint32_t id, bool ext, int32_t direction) const
{
    const uint32_t tag = tagOf(hash);
    size_t pos = size_t(hash) & m_slotMask;
    for (;;) {
        Slot* slot = &m_slots[pos];
        if (slot->index < 0)
            return slot;
        if (slot->tag == tag) {
            const TMsgListEntry* e = Get(slot->index);
            if (e->msg.id == id && e->msg.ext == ext && e->direction == direction)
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
        const uint64_t hash = keyHash(e->msg.id, e->msg.ext, e->direction);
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
#ifdef __linux__
    // Map twice the size and keep the aligned middle, so that the chunk can
    // sit in one huge page. Pages are touched only as entries are written.
    const size_t span = 2 * ChunkBytes;
    void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + ChunkBytes - 1) & ~uintptr_t(ChunkBytes - 1);
    if (aligned > start)
        munmap(mapped, aligned - start);
    if (aligned + ChunkBytes < start + span)
        munmap(reinterpret_cast<void*>(aligned + ChunkBytes), start + span - aligned - ChunkBytes);
    madvise(reinterpret_cast<void*>(aligned), ChunkBytes, MADV_HUGEPAGE);
#else
    // Raw storage; where the system has no anonymous mappings, plain aligned memory.
    const uintptr_t aligned = reinterpret_cast<uintptr_t>(::operator new(ChunkBytes, std::align_val_t(4096)));
#endif
    std::unique_ptr<TMsgListEntry, ChunkDeleter> chunk(reinterpret_cast<TMsgListEntry*>(aligned));
    m_chunks.push_back(std::move(chunk));
}

int32_t TMessageList::Add(const TCanMsg& msg, int32_t direction)
{
    // Only received frames are filtered.
    if (direction == dirReceived && m_filterManager && !m_filterManager->Passes(msg.id, msg.ext))
        return -1;
    if (m_count == MaxCount)
        return -1;

    // Storage first, so that running out of memory leaves the list as it was.
    // The failure is told here, not thrown: a frame arrives deep inside a
    // driver or a timer pass, which would swallow it.
    const uint64_t hash = keyHash(msg.id, msg.ext, direction);
    Slot* slot = nullptr;
    try {
        if (uint32_t(m_count) / ChunkSize == m_chunks.size())
            addChunk();
        slot = findSlot(hash, msg.id, msg.ext, direction);
        if (slot->index < 0 && (m_keyCount + 1) * 2 > m_slotMask + 1) {
            growIndex();
            slot = findSlot(hash, msg.id, msg.ext, direction);
        }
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
    new (&entryAt(index)) TMsgListEntry{direction, msg, count, cycleTime};
    slot->index = index;
    ++m_count;
    return index;
}

int32_t TMessageList::FindLatest(const TCanMsg& msg, int32_t direction) const
{
    return findSlot(keyHash(msg.id, msg.ext, direction), msg.id, msg.ext, direction)->index;
}

int32_t TUniqueMessageIdList::Add(uint32_t id, bool ext)
{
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
