// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The replays of one measurement: at the start every enabled replay of the
// configuration begins to play its log (each on a thread of its own), at the
// stop they end and each writes its summary to the output window. Main thread.

#include "replay/replayentry.h"
#include "replay/replayplayer.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TCanDriver;
class TTimeManager;
class TThreadReplayClock;

class TReplayManager final {
public:
    using OutputLine = std::function<void(const QString &)>;

    TReplayManager();
    ~TReplayManager(); // stops what still plays
    TReplayManager(const TReplayManager &) = delete;
    TReplayManager &operator=(const TReplayManager &) = delete;

    // Starts every enabled entry at the time manager's present time. An entry
    // whose file does not exist gets an output line and is left out.
    void Start(const QList<TReplayEntry> &entries, TCanDriver &driver, const TTimeManager &timeManager,
               TReplayPlayer::TransmitStamp stamp, OutputLine output);
    // Ends every replay (nothing is sent afterwards) and writes their summaries.
    void Stop();

    bool Running() const { return !m_replays.empty(); }
    int Count() const { return int(m_replays.size()); }
    const TReplayPlayer &Player(int index) const { return *m_replays[size_t(index)].player; }
    // The position in Start's list of entries of the replay at index.
    int EntryIndex(int index) const { return m_replays[size_t(index)].entryIndex; }
    // Every replay's position, "a.asc: 1200 frames, 1.2 s; b.log: ..."; empty without replays.
    QString PositionText() const;

private:
    struct Replay {
        std::unique_ptr<TReplayPlayer> player;
        std::unique_ptr<TThreadReplayClock> clock;
        int64_t startUs = 0;
        int entryIndex = 0;
        void play(TThreadReplayClock &clock);
    };
    std::vector<Replay> m_replays;
    OutputLine m_output;
};
