// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The store behind the trace: every frame the measurement receives or
// transmits, and every message read from a log file, in arrival order, with a
// running count and cycle time per message key (direction, id, kind, channel).
//
// Entries live in large chunks that are never moved or freed until Clear, so
// the trace window's rows can keep plain pointers to them. The newest entry of
// each key is found through a hash index instead of a backward scan.

#include "can/canmsg.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class TMessageFilterManager;

// Message directions.
constexpr int32_t dirTransmitted = 0;
constexpr int32_t dirReceived = 1;

// One traced message; written once by TMessageList::Add and never changed.
// Direction and channel take a byte each, the frame's kind and flags share
// its last byte: a classic message costs 32 bytes.
struct TMsgListEntry {
    uint8_t direction;  // 1 received ("Rx"), 0 transmitted ("Tx")
    uint8_t channel;    // 0 none (the measurement's interface); else TMessageList::ChannelName
    TCanMsg msg;        // copy of the frame, time stamp included; for a CAN FD frame (msg.fd)
                        // data holds the address of its payload in the list's side store
    uint32_t count;     // entries of this key so far, this one included
    uint32_t cycleTime; // microseconds since the previous entry of this key (low 32 bits);
                        // for the first entry of a key, the low 32 bits of its own time stamp
};

static_assert(sizeof(TMsgListEntry) == 32, "a classic stored message takes 32 bytes");

// The payload of a stored message and its length (a remote frame has none);
// only for the record of a TMsgListEntry.
inline const uint8_t* StoredPayload(const TCanMsg& msg)
{
    if (!msg.fd)
        return msg.data;
    const uint8_t* payload;
    std::memcpy(&payload, msg.data, sizeof payload);
    return payload;
}
inline int StoredLength(const TCanMsg& msg) { return msg.fd ? CanFdLength(msg.dlc) : ClassicLength(msg); }
inline const uint8_t* EntryData(const TMsgListEntry& entry) { return StoredPayload(entry.msg); }
inline int EntryLength(const TMsgListEntry& entry) { return StoredLength(entry.msg); }

// The bits besides the identifier that tell one message key from another.
inline uint32_t KeyFlags(const TCanMsg& msg)
{
    return uint32_t(msg.ext) | uint32_t(msg.remote) << 1 | uint32_t(msg.error) << 2;
}
// The same id on two buses is two messages: the channel joins the key flags.
inline uint32_t ChannelKeyBits(uint8_t channel) { return uint32_t(channel) << 3; }
inline uint32_t EntryKeyFlags(const TMsgListEntry& entry) { return KeyFlags(entry.msg) | ChannelKeyBits(entry.channel); }

class TMessageList final {
public:
    TMessageList();
    ~TMessageList();
    TMessageList(const TMessageList&) = delete;
    TMessageList& operator=(const TMessageList&) = delete;

    // Not owned; nullptr stores every frame.
    void SetFilterManager(const TMessageFilterManager* manager) { m_filterManager = manager; }
    const TMessageFilterManager* FilterManager() const { return m_filterManager; }

    // Stores the frame and returns the index of the new entry, or -1 when a
    // filter stopped it (received frames only), the list is full or memory
    // ran out (OutOfMemory() tells; the list stays as it was).
    // A CAN FD frame's payload goes to the side store. channel is 0 or a
    // number from Channel.
    int32_t Add(const TCanMsg& msg, int32_t direction, uint8_t channel = 0);
    int32_t Add(const TCanFdMsg& msg, int32_t direction, uint8_t channel = 0);

    // The channel number of a name (a log's interface, channel or bus), added
    // when new: 0 for an empty name, and for every name beyond MaxChannels
    // (counted in ChannelsLost).
    uint8_t Channel(std::string_view name);
    // The name of a channel number; empty for 0 or an unknown number.
    const std::string& ChannelName(uint8_t channel) const;
    int ChannelCount() const { return int(m_channels.size()); }
    uint64_t ChannelsLost() const { return m_channelsLost; }
    static constexpr int MaxChannels = 255;

    // An Add since the last Clear found no memory for its entry.
    bool OutOfMemory() const { return m_outOfMemory; }
    // The most chunks the list may take; an Add that needs one more fails as
    // when the system has no memory left (tests). Unbounded unless set.
    void SetChunkLimit(size_t chunks) { m_chunkLimit = chunks; }

    // Index of the newest entry with this direction, id, kind and channel; -1 when none.
    int32_t FindLatest(const TCanMsg& msg, int32_t direction, uint8_t channel = 0) const;

    int32_t Count() const { return m_count; }

    // The entry at index, or nullptr when index is out of range. The address
    // stays valid until Clear or destruction.
    const TMsgListEntry* Get(int32_t index) const
    {
        if (index < 0 || index >= m_count)
            return nullptr;
        return &m_chunks[static_cast<uint32_t>(index) / ChunkSize].get()[static_cast<uint32_t>(index) % ChunkSize];
    }

    // Frees every entry.
    void Clear();

    // Exchanges the contents (entries, key index and filter manager) with other;
    // entries keep their addresses.
    void Swap(TMessageList& other) noexcept;

    // Wall-clock time of time stamp 0 in microseconds since 1970 (UTC); 0 when
    // unknown. Log formats with absolute times write it; Clear forgets it.
    int64_t StartTime() const { return m_startTime; }
    void SetStartTime(int64_t microsecondsSinceEpoch) { m_startTime = microsecondsSinceEpoch; }

    static constexpr int32_t MaxCount = INT32_MAX;

private:
    // Entries come in chunks of 2 MiB, mapped as plain pages.
    static constexpr size_t ChunkBytes = size_t(2) << 20;
    static constexpr uint32_t ChunkSize = uint32_t(ChunkBytes / sizeof(TMsgListEntry)); // entries

    // One slot of the key index: open addressing, linear probing, never deleted
    // (only emptied as a whole by Clear).
    struct Slot {
        uint32_t tag;   // hash bits of the key, checked before the entry itself
        int32_t index;  // newest entry of the key; -1 for an empty slot
    };

    TMsgListEntry& entryAt(int32_t index)
    {
        return m_chunks[static_cast<uint32_t>(index) / ChunkSize].get()[static_cast<uint32_t>(index) % ChunkSize];
    }
    Slot* findSlot(uint64_t hash, uint32_t id, uint32_t flags, int32_t direction) const;
    int32_t store(const TCanMsg& msg, int32_t direction, uint8_t channel, const uint8_t* fdPayload);
    const uint8_t* keepPayload(const uint8_t* payload, size_t length);
    void growIndex();
    void addChunk();

    struct ChunkDeleter {
        void operator()(TMsgListEntry* chunk) const;
    };

    const TMessageFilterManager* m_filterManager = nullptr;
    std::vector<std::unique_ptr<TMsgListEntry, ChunkDeleter>> m_chunks;
    int32_t m_count = 0;               // entries stored
    std::unique_ptr<Slot[]> m_slots;   // key index, capacity a power of two
    size_t m_slotMask = 0;             // capacity - 1
    size_t m_keyCount = 0;             // occupied slots
    int64_t m_startTime = 0;           // microseconds since 1970 of time stamp 0; 0 unknown
    size_t m_chunkLimit = SIZE_MAX;
    bool m_outOfMemory = false;
    // CAN FD payloads, in blocks that never move until Clear.
    static constexpr size_t PayloadBlockBytes = ChunkBytes;
    struct PayloadDeleter {
        void operator()(uint8_t* block) const;
    };
    std::vector<std::unique_ptr<uint8_t, PayloadDeleter>> m_payloadBlocks;
    size_t m_payloadUsed = 0;                  // bytes used of the newest block
    std::vector<std::string> m_channels;       // channel number - 1 -> name
    uint64_t m_channelsLost = 0;
};

// One element of TUniqueMessageIdList.
struct TUniqueMsgId {
    uint32_t id;
    bool ext;
};

// Distinct identifier/ext pairs in first-seen order; the filter dialog offers
// the identifiers seen in the trace from it.
class TUniqueMessageIdList final {
public:
    // Appends the pair and returns its index; -1 when it is already present.
    int32_t Add(uint32_t id, bool ext);
    bool Contains(uint32_t id, bool ext) const { return m_seen.count(key(id, ext)) != 0; }
    int32_t Count() const { return static_cast<int32_t>(m_ids.size()); }
    // Nullptr for an index out of range.
    const TUniqueMsgId* Get(int32_t index) const
    {
        return index >= 0 && index < Count() ? &m_ids[static_cast<size_t>(index)] : nullptr;
    }
    void Clear();

private:
    static uint64_t key(uint32_t id, bool ext) { return (uint64_t(ext) << 32) | id; }

    std::vector<TUniqueMsgId> m_ids;
    std::unordered_set<uint64_t> m_seen;
};
