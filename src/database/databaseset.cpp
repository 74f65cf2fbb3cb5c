// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/databaseset.h"

#include "database/j1939.h"

#include <algorithm>
#include <cstdio>

// Open addressing over a power-of-two array of (key, match index + 1); 0 marks a free slot.
struct TDatabaseSet::Table {
    struct Slot {
        uint32_t key;
        uint32_t value;
    };
    std::vector<Slot> slots;
    size_t used = 0;

    // The product is formed in 64 bits and its upper half kept, so high key bits, such as the
    // extended flag in bit 31, also affect the low bits that the mask keeps.
    static size_t hash(uint32_t key) { return size_t(key * 0x9E3779B97F4A7C15ull >> 32); }

    const TDbFrameMatch* find(uint32_t key, const std::vector<std::unique_ptr<TDbFrameMatch>>& matches) const
    {
        // A table without slots must leave here: size() - 1 would wrap around and the loop would
        // index an empty vector.
        if (slots.empty())
            return nullptr;
        const size_t mask = slots.size() - 1;
        // Linear probing ends at a free slot, which exists because insert keeps at least half of
        // the slots free.
        for (size_t i = hash(key) & mask;; i = (i + 1) & mask) {
            const Slot& s = slots[i];
            if (s.value == 0)
                return nullptr;
            if (s.key == key)
                return matches[s.value - 1].get();
        }
    }

    // Returns the match index already holding key, or -1 after inserting.
    long insert(uint32_t key, uint32_t index)
    {
        // Growing comes before probing, so the first insert finds slots to probe. With 64 slots
        // the 33rd key gives 66 > 64 and doubles the table.
        if ((used + 1) * 2 > slots.size())
            grow();
        const size_t mask = slots.size() - 1;
        for (size_t i = hash(key) & mask;; i = (i + 1) & mask) {
            Slot& s = slots[i];
            if (s.value == 0) {
                s = {key, index + 1};
                ++used;
                return -1;
            }
            // The earlier index stays, which is what makes the first database added win.
            if (s.key == key)
                return long(s.value - 1);
        }
    }

    void grow()
    {
        std::vector<Slot> old = std::move(slots);
        // Doubling from 64 keeps the size a power of two, which the mask in find and insert relies
        // on.
        slots.assign(old.empty() ? 64 : old.size() * 2, Slot{0, 0});
        // The inserts below count the keys again; they cannot grow the table a second time, as it
        // is at most a quarter full.
        used = 0;
        for (const Slot& s : old)
            if (s.value != 0)
                insert(s.key, s.value - 1);
    }
};

TDatabaseSet::TDatabaseSet()
    : m_exact(std::make_unique<Table>()), m_pgnSource(std::make_unique<Table>()), m_pgn(std::make_unique<Table>())
{
}

TDatabaseSet::~TDatabaseSet() = default;

static std::string idText(const TDbMessage& m)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, m.extended ? "%08X" : "%03X", unsigned(m.id));
    return buf;
}

std::vector<TDbProblem> TDatabaseSet::add(std::shared_ptr<const TSignalDatabase> database)
{
    std::vector<TDbProblem> warnings;
    if (!database)
        return warnings;
    // The raw pointer is taken before the move empties database. Matches point into this object,
    // and m_databases keeps it alive for them.
    const TSignalDatabase* db = database.get();
    m_databases.push_back(std::move(database));
    for (const TDbMessage& message : db->messages) {
        const uint32_t index = uint32_t(m_matches.size());
        // Each message gets a match, even when its identifier is taken, so index stays equal to
        // its position. The matches are allocated one by one, so pointers handed out by find
        // survive growth of the vector.
        m_matches.push_back(std::make_unique<TDbFrameMatch>(TDbFrameMatch{db, &message, TMessageDecoder(message)}));
        m_maxSignals = std::max(m_maxSignals, message.signals.size());
        const long taken = m_exact->insert(message.id | (message.extended ? 0x80000000u : 0u), index);
        if (taken >= 0) {
            const TDbFrameMatch& first = *m_matches[size_t(taken)];
            // A repeat inside one file is the reader's to report.
            if (first.database != db) {
                TDbProblem p;
                p.file = db->fileName;
                p.line = message.line;
                p.message = "message " + idText(message) + " (" + std::string(message.name) + ") is already defined by "
                            + first.database->fileName + " (" + std::string(first.message->name) + "); the one of "
                            + first.database->fileName + " decodes";
                warnings.push_back(std::move(p));
            }
        }
        if (message.j1939 && message.extended) {
            const uint32_t pgn = j1939Pgn(message.id);
            // The results are ignored: a second message of the same PGN gets no warning here, and
            // the first one keeps the key.
            m_pgnSource->insert(pgn << 8 | (message.id & 0xFF), index);
            m_pgn->insert(pgn, index);
        }
    }
    return warnings;
}

void TDatabaseSet::clear()
{
    // Pointers obtained from find or decode dangle after this.
    m_exact = std::make_unique<Table>();
    m_pgnSource = std::make_unique<Table>();
    m_pgn = std::make_unique<Table>();
    m_matches.clear();
    m_databases.clear();
    m_maxSignals = 0;
}

const TDbFrameMatch* TDatabaseSet::find(uint32_t id, bool extended) const
{
    if (const TDbFrameMatch* m = m_exact->find(id | (extended ? 0x80000000u : 0u), m_matches))
        return m;
    // Each J1939 message enters m_pgn as well as m_pgnSource, so an empty m_pgn rules out both
    // lookups.
    if (!extended || m_pgn->used == 0)
        return nullptr;
    const uint32_t pgn = j1939Pgn(id);
    if (const TDbFrameMatch* m = m_pgnSource->find(pgn << 8 | (id & 0xFF), m_matches))
        return m;
    return m_pgn->find(pgn, m_matches);
}

const TDbFrameMatch* TDatabaseSet::decode(uint32_t id, bool extended, const uint8_t* payload, size_t length,
                                          std::span<TDecodedSignal> out, size_t* presentCount) const
{
    const TDbFrameMatch* m = find(id, extended);
    if (m) {
        // On a miss presentCount is left as untouched as out, so callers must test the returned
        // match first.
        const size_t n = m->decoder.decode(payload, length, out);
        if (presentCount)
            *presentCount = n;
    }
    return m;
}
