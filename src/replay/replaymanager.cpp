// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/replaymanager.h"

#include "timing/timemanager.h"

#include <QFileInfo>
#include <QSocketNotifier>

#include <chrono>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <thread>
#include <unistd.h>

namespace {

int64_t monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// One replay: its player, the thread that reads its log, the timer that wakes
// the main thread when its next frame is due and the event by which the
// reading thread wakes it when there was nothing to wait for.
class TReplayManager::Replay final {
public:
    Replay(const TReplayEntry &entry, int entryIndex, TCanDriver &driver, const TTimeManager &timeManager,
           TReplayPlayer::TransmitStamp stamp, const OutputLine &output)
        : entryIndex(entryIndex), m_timeManager(timeManager),
          m_timerFd(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)),
          m_wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
          player(entry, driver, stamp, output, TReplayQueue::Wake::bind<&Replay::wake>(this))
    {
        m_timer = std::make_unique<QSocketNotifier>(m_timerFd, QSocketNotifier::Read);
        m_woken = std::make_unique<QSocketNotifier>(m_wakeFd, QSocketNotifier::Read);
        QObject::connect(m_timer.get(), &QSocketNotifier::activated, [this] { serve(m_timerFd); });
        QObject::connect(m_woken.get(), &QSocketNotifier::activated, [this] { serve(m_wakeFd); });
    }

    ~Replay()
    {
        stop();
        m_timer.reset();
        m_woken.reset();
        ::close(m_timerFd);
        ::close(m_wakeFd);
    }

    bool valid() const { return m_timerFd >= 0 && m_wakeFd >= 0; }

    void start(int64_t startUs)
    {
        m_reader = std::thread([this, startUs] { player.read(startUs); });
    }

    void stop()
    {
        player.stop();
        if (m_reader.joinable())
            m_reader.join();
        m_timer->setEnabled(false);
        m_woken->setEnabled(false);
    }

    const int entryIndex;

private:
    // Reading thread: the main thread has to look again.
    void wake()
    {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
    }

    void serve(int fd)
    {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = ::read(fd, &count, sizeof count);
        // A script that runs an event loop while a frame is sent (a dialog) must not send the same frame again.
        if (m_serving)
            return;
        m_serving = true;
        struct Reset {
            bool &flag;
            ~Reset() { flag = false; }
        } reset{m_serving};
        const int64_t next = player.send(m_timeManager.GetTimestamp());
        itimerspec when{};
        if (next != TReplayPlayer::WaitForFrames && next != TReplayPlayer::Finished) {
            // The time manager's microseconds on the monotonic clock, taken afresh each time; a
            // microsecond late rather than a hair early, as a time stamp rounds to the nearest one.
            const int64_t nowUs = m_timeManager.GetTimestamp();
            const int64_t ns = std::max<int64_t>(monotonicNs() + (next - nowUs) * 1000 + 1000, 1);
            when.it_value.tv_sec = ns / 1000000000;
            when.it_value.tv_nsec = ns % 1000000000;
        }
        ::timerfd_settime(m_timerFd, TFD_TIMER_ABSTIME, &when, nullptr);
    }

    const TTimeManager &m_timeManager;
    const int m_timerFd;
    const int m_wakeFd;
    bool m_serving = false;
    std::unique_ptr<QSocketNotifier> m_timer;
    std::unique_ptr<QSocketNotifier> m_woken;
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
