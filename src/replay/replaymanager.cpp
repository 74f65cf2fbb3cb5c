// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/replaymanager.h"

#include "replay/replaywakeup.h"
#include "timing/timemanager.h"

#include <QFileInfo>

#include <algorithm>
#include <thread>

// One replay: its player, the thread that reads its log, and the wake-up of
// the main thread when its next frame is due or the reading thread has
// frames after there was nothing to wait for.
class TReplayManager::Replay final {
public:
    Replay(const TReplayEntry &entry, int entryIndex, TCanDriver &driver, const TTimeManager &timeManager,
           TReplayPlayer::TransmitStamp stamp, const OutputLine &output)
        : entryIndex(entryIndex), m_timeManager(timeManager), m_wakeup([this] { serve(); }),
          player(entry, driver, stamp, output, TReplayQueue::Wake::bind<&Replay::wake>(this))
    {
    }

    ~Replay() { stop(); }

    bool valid() const { return m_wakeup.valid(); }

    void start(int64_t startUs)
    {
        m_reader = std::thread([this, startUs] { player.read(startUs); });
    }

    void stop()
    {
        player.stop();
        if (m_reader.joinable())
            m_reader.join();
        m_wakeup.shutDown();
    }

    const int entryIndex;

private:
    // Reading thread: the main thread has to look again.
    void wake() { m_wakeup.wake(); }

    void serve()
    {
        // A script that runs an event loop while a frame is sent (a dialog) must not send the same frame again.
        if (m_serving)
            return;
        m_serving = true;
        struct Reset {
            bool &flag;
            ~Reset() { flag = false; }
        } reset{m_serving};
        const int64_t next = player.send(m_timeManager.GetTimestamp());
        if (next == TReplayPlayer::WaitForFrames || next == TReplayPlayer::Finished) {
            m_wakeup.disarm();
            return;
        }
        // The time manager's microseconds on the monotonic clock, taken afresh each time; a
        // microsecond late rather than a hair early, as a time stamp rounds to the nearest one.
        const int64_t nowUs = m_timeManager.GetTimestamp();
        m_wakeup.armAt(TReplayWakeup::monotonicNowNs() + (next - nowUs) * 1000 + 1000);
    }

    const TTimeManager &m_timeManager;
    bool m_serving = false;
    TReplayWakeup m_wakeup;
    std::thread m_reader;

public:
    TReplayPlayer player;
};

TReplayManager::TReplayManager() = default;

TReplayManager::~TReplayManager()
{
    Stop();
}

const TReplayPlayer &TReplayManager::Player(int index) const
{
    return m_replays[size_t(index)]->player;
}

int TReplayManager::EntryIndex(int index) const
{
    return m_replays[size_t(index)]->entryIndex;
}

void TReplayManager::Start(const QList<TReplayEntry> &entries, TCanDriver &driver, const TTimeManager &timeManager,
                           TReplayPlayer::TransmitStamp stamp, OutputLine output)
{
    Stop();
    m_output = std::move(output);
    for (int index = 0; index < entries.size(); ++index) {
        const TReplayEntry &entry = entries.at(index);
        if (!entry.enabled)
            continue;
        if (!QFileInfo(entry.file).isFile()) {
            m_output(QStringLiteral("[ERROR] Replay file not found: ") + entry.file);
            continue;
        }
        auto replay = std::make_unique<Replay>(entry, index, driver, timeManager, stamp, m_output);
        if (!replay->valid()) {
            m_output(QStringLiteral("[ERROR] Replay %1: no timer for the replay.").arg(entry.file));
            continue;
        }
        m_replays.push_back(std::move(replay));
    }
    // One time 0 for all, so replays of logs recorded together stay together.
    const int64_t startUs = timeManager.GetTimestamp();
    for (auto &replay : m_replays)
        replay->start(startUs);
}

void TReplayManager::Stop()
{
    if (m_replays.empty())
        return;
    for (auto &replay : m_replays)
        replay->stop();
    for (auto &replay : m_replays) {
        replay->player.writeOutput();
        for (const QString &line : replay->player.summaryLines())
            m_output(line);
    }
    m_replays.clear();
}

QString TReplayManager::PositionText() const
{
    QStringList parts;
    for (const auto &replay : m_replays)
        parts << replay->player.positionText();
    return parts.join(QStringLiteral("; "));
}
