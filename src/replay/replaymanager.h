// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The replays of one measurement: at the start every enabled replay of the
// configuration begins to play its log, at the stop they end and each writes
// its summary to the output window. Main thread.
//
// Each replay reads its log on a thread of its own, a little ahead of the
// bus; the main thread sends its frames, woken at each frame's time (see
// TReplayWakeup), so a frame costs one wake-up of the main thread and nothing
// on a timer pass.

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
    const TReplayPlayer &Player(int index) const;
    // The position in Start's list of entries of the replay at index.
    int EntryIndex(int index) const;
    // Every replay's position, "a.asc: 1200 frames, 1.2 s; b.log: ..."; empty without replays.
    QString PositionText() const;

private:
    class Replay;
    std::vector<std::unique_ptr<Replay>> m_replays;
    OutputLine m_output;
};
