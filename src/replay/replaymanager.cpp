// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/replaymanager.h"

#include "replay/threadreplayclock.h"
#include "timing/timemanager.h"

#include <QFileInfo>

TReplayManager::TReplayManager() = default;

TReplayManager::~TReplayManager()
{
    Stop();
}

void TReplayManager::Replay::play(TThreadReplayClock &threadClock)
{
    player->run(threadClock, startUs);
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
        Replay replay;
        replay.entryIndex = index;
        replay.player = std::make_unique<TReplayPlayer>(entry, driver, stamp, m_output);
        replay.clock = std::make_unique<TThreadReplayClock>(timeManager);
        m_replays.push_back(std::move(replay));
    }
    // One time 0 for all, so replays of logs recorded together stay together.
    const int64_t startUs = timeManager.GetTimestamp();
    for (Replay &replay : m_replays) {
        replay.startUs = startUs;
        replay.clock->start(TThreadReplayClock::Body::bind<&Replay::play>(&replay));
    }
}

void TReplayManager::Stop()
{
    if (m_replays.empty())
        return;
    for (Replay &replay : m_replays)
        replay.clock->stop();
    for (Replay &replay : m_replays) {
        replay.player->collect();
        for (const QString &line : replay.player->summaryLines())
            m_output(line);
    }
    m_replays.clear();
}

QString TReplayManager::PositionText() const
{
    QStringList parts;
    for (const Replay &replay : m_replays)
        parts << replay.player->positionText();
    return parts.join(QStringLiteral("; "));
}
