// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The samples of the plotted signals, and only those: each signal is named
// "MESSAGE.SIGNAL", found in the loaded databases, and filled as its frames
// are decoded during a measurement, or from the message list when it is added
// afterwards. A name no database has stays in the store as missing. Where a
// frame of the message comes without the signal (another multiplexor value),
// a gap is stored once, so the drawing shows absence instead of a line.

#include "plots/plotseries.h"

#include "database/databaseset.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct TCanMsg;
class TMessageList;

struct TPlotSignalKey {
    std::string message;
    std::string signal;
    std::string text() const { return message + '.' + signal; }
    bool operator==(const TPlotSignalKey &) const = default;
    // "MESSAGE.SIGNAL" split at its first dot; false when there is none.
    static bool parse(std::string_view text, TPlotSignalKey &out);
};

class TPlotSampleStore {
public:
    struct Entry {
        TPlotSignalKey key;
        const TDbFrameMatch *match = nullptr;   // null: no database has the signal
        const TDbSignal *signal = nullptr;
        int signalIndex = -1;
        TPlotSeries series;
        int users = 0;   // panes that show the signal
    };

    // The databases the signals are looked up in; Resolve() again after they change.
    explicit TPlotSampleStore(const TDatabaseSet &set);

    // The entry of key, made (and looked up in the databases) when new; one more user.
    int Add(const TPlotSignalKey &key);
    // One user less; the samples go with the last one.
    void Release(int index);
    int Find(const TPlotSignalKey &key) const;

    // Looks every signal up again (the databases were reloaded); samples stay.
    void Resolve();
    // The databases were replaced: looks every signal up in set.
    void SetDatabases(const TDatabaseSet &set);
    // Per received frame (hot path): appends the plotted signals it holds. Allocates
    // only when a chunk of a series fills.
    void Feed(const TCanMsg &msg);
    // The same for a frame whose payload lies elsewhere (a CAN FD frame).
    void Feed(const TCanMsg &msg, const uint8_t *payload, size_t length);
    // Feeds the frames the list gained since the last call; after a Restart, or
    // when the list was emptied, from its start.
    void Update(const TMessageList &list);
    // Forgets every sample; the next Update reads the list from its start.
    void Restart();
    // Fills one signal from the frames of a list that Update has fed already
    // (a signal added after the fact).
    void Fill(int index, const TMessageList &list);
    // Forgets every sample (a new measurement), keeping the signals.
    void ClearSamples();
    // Orders the series whose times went backwards; returns the entries that needed it.
    std::vector<int> SortAll();

    const Entry &At(int index) const { return m_entries[size_t(index)]; }
    bool Used(int index) const { return m_entries[size_t(index)].users > 0; }
    int Size() const { return int(m_entries.size()); }
    size_t SampleCount() const;
    size_t MemoryBytes() const;

private:
    void resolve(Entry &entry);
    void rebuildRoutes();
    void append(Entry &entry, const TDecodedSignal &decoded, int64_t timeUs);

    struct Route {
        const TDbFrameMatch *match;
        std::vector<int> entries;
    };
    const TDatabaseSet *m_set;
    std::vector<Entry> m_entries;
    std::unordered_map<const TDbFrameMatch *, size_t> m_routeOf;
    std::vector<Route> m_routes;
    std::vector<TDecodedSignal> m_decoded;
    int32_t m_nextIndex = 0;   // the first entry of the list Update has not fed
};
