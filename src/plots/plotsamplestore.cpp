// SPDX-License-Identifier: GPL-3.0-or-later
#include "plots/plotsamplestore.h"

#include "can/canmsg.h"
#include "trace/messagelist.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Collects samples for the signals that panes have asked for. Add resolves a name to a frame match
// and a signal index, and rebuildRoutes groups the entries by match, so Feed can go from a frame's
// identifier to its entries and decode the frame once for all of them. Update feeds new frames
// from the message list, and Fill gives a late signal the frames Update has already passed.
// Entries, routes and the decode buffer all depend on the current database set, so they are
// rebuilt together whenever it changes.
bool TPlotSignalKey::parse(std::string_view text, TPlotSignalKey &out)
{
    const size_t dot = text.find('.');
    // Both parts must be non-empty: ".X" and "X." are refused and leave out untouched. Further
    // dots belong to the signal, so "A.B.C" gives "A" and "B.C".
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == text.size())
        return false;
    out.message = std::string(text.substr(0, dot));
    out.signal = std::string(text.substr(dot + 1));
    return true;
}

// Only the address is kept, so the set has to outlive the store or be replaced through
// SetDatabases.
TPlotSampleStore::TPlotSampleStore(const TDatabaseSet &set) : m_set(&set) {}

void TPlotSampleStore::SetDatabases(const TDatabaseSet &set)
{
    // Entries and routes still hold pointers obtained from the previous set, so all of them are
    // looked up again before the next frame is fed.
    m_set = &set;
    Resolve();
}

// Released slots keep their old key, hence the check for users; without it a dead entry could be
// returned.
int TPlotSampleStore::Find(const TPlotSignalKey &key) const
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].users > 0 && m_entries[i].key == key)
            return int(i);
    return -1;
}

int TPlotSampleStore::Add(const TPlotSignalKey &key)
{
    int index = Find(key);
    if (index < 0) {
        // Reuse a released slot so indexes held by panes stay small.
        for (size_t i = 0; i < m_entries.size() && index < 0; ++i)
            if (m_entries[i].users == 0)
                index = int(i);
        if (index < 0) {
            index = int(m_entries.size());
            m_entries.emplace_back();
        }
        Entry &entry = m_entries[size_t(index)];
        // Starts from a blank entry, whose series has an identity of its own, so nothing cached
        // for the slot's former signal can match it.
        entry = Entry{};
        entry.key = key;
        entry.users = 1;
        resolve(entry);
        rebuildRoutes();
        return index;
    }
    ++m_entries[size_t(index)].users;
    return index;
}

void TPlotSampleStore::Release(int index)
{
    Entry &entry = m_entries[size_t(index)];
    // The slot stays in the vector, because erasing it would shift the indexes of the entries
    // behind it. Add can take it over later.
    if (entry.users > 0 && --entry.users == 0) {
        entry.series.Clear();
        rebuildRoutes();
    }
}

// Takes the first database, in set order, that has both names and whose message is the one the set
// uses for that identifier. If none qualifies, the entry keeps a null match and gets no route.
void TPlotSampleStore::resolve(Entry &entry)
{
    entry.match = nullptr;
    entry.signal = nullptr;
    entry.signalIndex = -1;
    for (const auto &database : m_set->databases()) {
        const TDbMessage *message = database->findMessage(entry.key.message);
        if (!message)
            continue;
        const int signal = message->signalIndex(entry.key.signal);
        const TDbFrameMatch *match = m_set->find(message->id, message->extended);
        // Another file's message that won the identifier decodes these frames.
        if (signal < 0 || !match || match->message != message)
            continue;
        entry.match = match;
        entry.signalIndex = signal;
        entry.signal = &message->signals[size_t(signal)];
        return;
    }
}

void TPlotSampleStore::Resolve()
{
    for (Entry &entry : m_entries)
        resolve(entry);
    rebuildRoutes();
}

void TPlotSampleStore::rebuildRoutes()
{
    m_routes.clear();
    m_routeOf.clear();
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const Entry &entry = m_entries[i];
        if (entry.users == 0 || !entry.match)
            continue;
        // Entries with the same match share a route: two signals of one message give one route
        // with two indexes.
        auto [it, fresh] = m_routeOf.emplace(entry.match, m_routes.size());
        if (fresh)
            m_routes.push_back({entry.match, {}});
        m_routes[it->second].entries.push_back(int(i));
    }
    // Has room for the largest signal count in the set, so signalIndex stays in range while
    // decoding.
    m_decoded.assign(std::max<size_t>(m_set->maxSignalCount(), 1), TDecodedSignal{});
}

// Values 5, absent, absent, 7 are stored as 5, NaN, 7: the second absence finds a last value that
// is not finite and adds nothing. An absence before the first sample is not stored either.
void TPlotSampleStore::append(Entry &entry, const TDecodedSignal &decoded, int64_t timeUs)
{
    if (decoded.present) {
        entry.series.Append(timeUs, decoded.value);
        return;
    }
    // Absent in this frame: one gap marks the whole absence.
    const TPlotSeries &series = entry.series;
    if (!series.Empty() && std::isfinite(series.LastValue()))
        entry.series.Append(timeUs, std::numeric_limits<double>::quiet_NaN());
}

void TPlotSampleStore::Feed(const TCanMsg &msg)
{
    Feed(msg, msg.data, size_t(ClassicLength(msg)));
}

void TPlotSampleStore::Feed(const TCanMsg &msg, const uint8_t *payload, size_t length)
{
    // Remote and error frames hold no signals (an error frame's identifier bits are its classes).
    if (m_routes.empty() || msg.remote || msg.error)
        return;
    const TDbFrameMatch *match = m_set->find(msg.id, msg.ext);
    if (!match)
        return;
    const auto found = m_routeOf.find(match);
    if (found == m_routeOf.end())
        return;
    match->decoder.decode(payload, length, m_decoded);
    for (int index : m_routes[found->second].entries) {
        Entry &entry = m_entries[size_t(index)];
        if (entry.users > 0)
            append(entry, m_decoded[size_t(entry.signalIndex)], msg.timestamp);
    }
}

void TPlotSampleStore::Update(const TMessageList &list)
{
    const int32_t count = list.Count();
    // A list shorter than what was already fed has been emptied, so the old samples go and reading
    // begins at index 0.
    if (count < m_nextIndex)
        Restart();
    // With nothing to plot the frames are skipped but still count as passed; Fill reads them if a
    // signal is added later.
    if (m_routes.empty()) {
        m_nextIndex = count;
        return;
    }
    for (int32_t i = m_nextIndex; i < count; ++i) {
        const TMsgListEntry &entry = *list.Get(i);
        Feed(entry.msg, EntryData(entry), size_t(EntryLength(entry)));
    }
    m_nextIndex = count;
}

void TPlotSampleStore::Restart()
{
    ClearSamples();
    m_nextIndex = 0;
}

void TPlotSampleStore::Fill(int index, const TMessageList &list)
{
    Entry &entry = m_entries[size_t(index)];
    entry.series.Clear();
    if (!entry.match)
        return;
    // Stops where Update stopped, so no frame is stored twice. With 100 frames listed and 80 fed,
    // Fill reads 0 to 79 and the next Update adds 80 to 99.
    const int32_t count = std::min(list.Count(), m_nextIndex);
    // Identifiers seen last: most frames of a trace repeat a few identifiers.
    uint64_t lastKey = ~uint64_t(0);
    bool lastMatches = false;
    for (int32_t i = 0; i < count; ++i) {
        const TMsgListEntry &stored = *list.Get(i);
        const TCanMsg &msg = stored.msg;
        if (msg.remote || msg.error)
            continue;
        // The extended flag sits above the identifier, keeping a standard and an extended frame of
        // equal number apart.
        const uint64_t key = uint64_t(msg.id) | uint64_t(msg.ext) << 32;
        if (key != lastKey) {
            lastKey = key;
            lastMatches = m_set->find(msg.id, msg.ext) == entry.match;
        }
        if (!lastMatches)
            continue;
        entry.match->decoder.decode(EntryData(stored), size_t(EntryLength(stored)), m_decoded);
        append(entry, m_decoded[size_t(entry.signalIndex)], msg.timestamp);
    }
}

void TPlotSampleStore::ClearSamples()
{
    for (Entry &entry : m_entries)
        entry.series.Clear();
}

std::vector<int> TPlotSampleStore::SortAll()
{
    std::vector<int> sorted;
    // Emptied slots have nothing out of order, so they never appear in the result.
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].series.Sort() > 0)
            sorted.push_back(int(i));
    return sorted;
}

size_t TPlotSampleStore::SampleCount() const
{
    size_t n = 0;
    for (const Entry &entry : m_entries)
        n += entry.series.Count();
    return n;
}

size_t TPlotSampleStore::MemoryBytes() const
{
    size_t n = sizeof(*this) + m_entries.capacity() * sizeof(Entry);
    // A series counts its own object, which is already part of sizeof(Entry), so that share is
    // taken off again.
    for (const Entry &entry : m_entries)
        n += entry.series.MemoryBytes() - sizeof(TPlotSeries);
    return n;
}
