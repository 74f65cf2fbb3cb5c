// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/signaldatabase.h"

#include <algorithm>
#include <cstring>

// Chunks that never move, so every view handed out stays valid while the database lives.
class TDbStringStore {
public:
    // Hands out raw storage from the newest chunk, moving m_used forward; nothing is given back
    // before the store itself dies. Zero bytes give null, and align must be a power of two for the
    // rounding below.
    void* allocate(size_t bytes, size_t align)
    {
        if (bytes == 0)
            return nullptr;
        // Rounds the offset up to the alignment: with 13 bytes used and align 8, (13 + 7) & ~7 is
        // 16.
        size_t at = (m_used + align - 1) & ~(align - 1);
        // A request that does not fit starts a new chunk and leaves the old one's tail unused. One
        // larger than ChunkBytes gets a chunk of exactly its own size.
        if (m_chunks.empty() || at + bytes > m_chunkSize) {
            const size_t size = std::max(bytes, ChunkBytes);
            m_chunks.emplace_back(new unsigned char[size]);   // new[] aligns for any fundamental type
            m_chunkSize = size;
            m_total += size;
            at = 0;
        }
        m_used = at + bytes;
        return m_chunks.back().get() + at;
    }
    size_t totalBytes() const { return m_total; }

private:
    static constexpr size_t ChunkBytes = 64 * 1024;
    // When this vector grows it moves the owning pointers, not the arrays they own, so addresses
    // handed out stay put.
    std::vector<std::unique_ptr<unsigned char[]>> m_chunks;
    size_t m_chunkSize = 0;
    size_t m_used = 0;
    // Counts whole chunks as allocated, so it includes tails that no text uses.
    size_t m_total = 0;
};

std::string_view TDbSignal::valueLabel(int64_t raw) const
{
    // The binary search relies on valueDescriptions being sorted by raw; in an unsorted list
    // existing entries could be missed.
    auto it = std::lower_bound(valueDescriptions.begin(), valueDescriptions.end(), raw,
                               [](const TDbValueDescription& d, int64_t r) { return d.raw < r; });
    if (it != valueDescriptions.end() && it->raw == raw)
        return it->text;
    return {};
}

bool TDbSignal::selectedBy(uint64_t multiplexorRaw) const
{
    if (muxRanges.empty())
        return multiplexorRaw == muxValue;
    for (const TDbMuxRange& r : muxRanges)
        if (multiplexorRaw >= r.from && multiplexorRaw <= r.to)
            return true;
    return false;
}

const TDbSignal* TDbMessage::findSignal(std::string_view wanted) const
{
    const int i = signalIndex(wanted);
    return i < 0 ? nullptr : &signals[size_t(i)];
}

// Compares names exactly, case included; when two signals share a name, the first in the list is
// found.
int TDbMessage::signalIndex(std::string_view wanted) const
{
    for (size_t i = 0; i < signals.size(); ++i)
        if (signals[i].name == wanted)
            return int(i);
    return -1;
}

TSignalDatabase::TSignalDatabase() : m_store(std::make_unique<TDbStringStore>()) {}
// Defaulted here rather than in the header because destroying the unique_ptr needs the complete
// TDbStringStore, which only this file defines.
TSignalDatabase::~TSignalDatabase() = default;
TSignalDatabase::TSignalDatabase(TSignalDatabase&&) noexcept = default;
TSignalDatabase& TSignalDatabase::operator=(TSignalDatabase&&) noexcept = default;

const TDbMessage* TSignalDatabase::findMessage(uint32_t id, bool extended) const
{
    for (const TDbMessage& m : messages)
        if (m.id == id && m.extended == extended)
            return &m;
    return nullptr;
}

const TDbMessage* TSignalDatabase::findMessage(std::string_view wanted) const
{
    for (const TDbMessage& m : messages)
        if (m.name == wanted)
            return &m;
    return nullptr;
}

const TDbNode* TSignalDatabase::findNode(std::string_view wanted) const
{
    for (const TDbNode& n : nodes)
        if (n.name == wanted)
            return &n;
    return nullptr;
}

const TDbValueTable* TSignalDatabase::findValueTable(std::string_view wanted) const
{
    for (const TDbValueTable& t : valueTables)
        if (t.name == wanted)
            return &t;
    return nullptr;
}

int TSignalDatabase::findAttributeDefinition(std::string_view wanted) const
{
    for (size_t i = 0; i < attributeDefinitions.size(); ++i)
        if (attributeDefinitions[i].name == wanted)
            return int(i);
    return -1;
}

// Counts the signals of messages only; independentSignals are left out.
size_t TSignalDatabase::signalCount() const
{
    size_t n = 0;
    for (const TDbMessage& m : messages)
        n += m.signals.size();
    return n;
}

// Each call makes a new copy, even of a text stored before. The copy has no terminating zero, so
// use it with its length.
std::string_view TSignalDatabase::storeString(std::string_view text)
{
    if (text.empty())
        return {};
    char* p = static_cast<char*>(m_store->allocate(text.size(), 1));
    std::memcpy(p, text.data(), text.size());
    return {p, text.size()};
}

// Copies the elements into raw storage, where their destructors never run, so T must need no
// destruction. The copy is shallow: any string_view inside an item must already point to text that
// lives as long as the database.
template <typename T>
static std::span<const T> storeArray(TDbStringStore& store, std::span<const T> items)
{
    if (items.empty())
        return {};
    T* p = static_cast<T*>(store.allocate(items.size_bytes(), alignof(T)));
    std::uninitialized_copy(items.begin(), items.end(), p);
    return {p, items.size()};
}

std::span<const std::string_view> TSignalDatabase::storeStrings(std::span<const std::string_view> items)
{
    return storeArray(*m_store, items);
}

std::span<const TDbValueDescription> TSignalDatabase::storeValueDescriptions(
    std::span<const TDbValueDescription> items)
{
    return storeArray(*m_store, items);
}

std::span<const TDbMuxRange> TSignalDatabase::storeMuxRanges(std::span<const TDbMuxRange> items)
{
    return storeArray(*m_store, items);
}

size_t TSignalDatabase::storeBytes() const
{
    return m_store->totalBytes();
}
