// SPDX-License-Identifier: GPL-3.0-or-later
// A replay on the loopback with a synthetic clock: the order and scaled times
// of the frames sent, looping, the identifier filter, the direction choice,
// frames the interface refuses, times that go back, every frame kind, and the
// lines the output window gets.

#include "can/loopbackdriver.h"
#include "replay/replayplayer.h"
#include "trace/blfwriter.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A synthetic clock: the test's loop jumps to each time the replay asks to
// be called at; it stops once a number of frames went out or the time
// passes a limit.
struct SyntheticClock {
    // Microseconds. It moves only in play(), between two calls of send().
    int64_t now = 0;
    // A next call due after this ends the replay; the default never does.
    int64_t limitUs = INT64_MAX;
    bool stopped = false;
};

// A frame as the driver reported it, with the synthetic time of that moment.
struct Sent {
    TCanMsg msg;
    int64_t atUs;
    // Filled for CAN FD frames only, whose data comes beside the message; zero for the others.
    uint8_t fdData[64];
};

// The loopback, with a number of refusals of a full queue before it takes frames.
class QueueDriver final : public TLoopBackDriver {
public:
    QueueDriver() : TLoopBackDriver(hwLoopback, 1) {}
    // Counts attempts and not frames: 3 can all fall on the same frame.
    int refuseNext = 0;
    bool refuseAlways = false;
    // A refusal returns before the loopback is reached, so nothing is reported as transmitted and
    // nothing lands in sent.
    bool Transmit(const TCanMsg &msg) override
    {
        if (refuseAlways || refuseNext > 0) {
            --refuseNext;
            return false;
        }
        return TLoopBackDriver::Transmit(msg);
    }
};

// Holds all that a replay touches: the log's folder, clock, driver, frames sent and lines written.
// GoogleTest makes a new one for each test, but sent and output gather over several play() calls
// within a test, which then clears them itself.
struct ReplayFixture : ::testing::Test {
    QTemporaryDir dir;
    SyntheticClock clock;
    QueueDriver driver;
    std::vector<Sent> sent;
    QStringList output;
    // Ends a looping replay, which would otherwise go on for ever.
    size_t stopAfter = SIZE_MAX;

    ReplayFixture()
    {
        driver.Connect();
        // The event takes a plain function and a context pointer, so the fixture comes back as
        // self and not through a capture.
        driver.OnMsgTransmitted = TCanMsgEvent(this, [](void *self, TCanDriver *, const TCanMsg &msg) {
            auto *f = static_cast<ReplayFixture *>(self);
            f->sent.push_back({msg, f->clock.now, {}});
            if (f->sent.size() >= f->stopAfter)
                f->clock.stopped = true;
        });
        // CAN FD frames are reported by an event of their own. Without this handler they would be
        // sent but missing from sent.
        driver.OnFdMsgTransmitted = TCanFdMsgEvent(this, [](void *self, TCanDriver *, const TCanFdMsg &msg) {
            auto *f = static_cast<ReplayFixture *>(self);
            Sent s{msg.msg, f->clock.now, {}};
            std::memcpy(s.fdData, msg.data, sizeof s.fdData);
            f->sent.push_back(s);
        });
    }

    QString writeLog(const QString &name, const QByteArray &text)
    {
        // The QFile closes itself on return, so the text is on disk before a player opens it.
        // Writing the same name again replaces the old log.
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }

    // Gives the player the synthetic time as its transmit stamp, so lateness is measured on the
    // same clock that it is called by.
    int64_t stamp() const { return clock.now; }

    // The reading side's wake-up, and the sending side's wait for it.
    std::mutex wakeMutex;
    std::condition_variable wakeChanged;
    // Remembers a wake-up that comes before the sending side waits; with the condition variable
    // alone it would be lost and the test would hang.
    bool woken = false;
    void wake()
    {
        std::lock_guard lock(wakeMutex);
        woken = true;
        wakeChanged.notify_one();
    }

    // Reads on a thread of its own, as in a measurement, and sends on this
    // one at the synthetic times the player asks for.
    std::unique_ptr<TReplayPlayer> play(const TReplayEntry &entry, int64_t startUs = 1000)
    {
        // Set before the player is made, and the same time goes to read(), so the first frame is
        // due exactly at startUs.
        clock.now = startUs;
        auto player = std::make_unique<TReplayPlayer>(
            entry, driver, TReplayPlayer::TransmitStamp::bind<&ReplayFixture::stamp>(this),
            [this](const QString &line) { output << line; }, TReplayQueue::Wake::bind<&ReplayFixture::wake>(this));
        // The reader fills the queue while the loop below empties it. How the two interleave
        // differs from run to run, but the times come from the synthetic clock and do not.
        std::thread reader([&] { player->read(startUs); });
        for (;;) {
            // The result is the time of the next call, or one of two markers, which are tested
            // before it is used as a time.
            const int64_t next = player->send(clock.now);
            if (next == TReplayPlayer::Finished || clock.stopped)
                break;
            if (next == TReplayPlayer::WaitForFrames) {
                std::unique_lock lock(wakeMutex);
                wakeChanged.wait(lock, [this] { return woken; });
                // Reset under the lock, so the next wait needs a new wake-up; then send is tried
                // again at the same time.
                woken = false;
                continue;
            }
            // Checked before the jump: a frame due after the limit is not sent.
            if (next > clock.limitUs)
                break;
            // The clock may stand still but never goes back, even if the player asks for a time
            // already past.
            clock.now = std::max(clock.now, next);
        }
        // Stop comes before join: after an early end the reader may still be waiting for room in
        // the queue, and joining it first would never return.
        player->stop();
        reader.join();
        // Comes after the join, when the reader can no longer add anything, so output is complete
        // once play() returns.
        player->writeOutput();
        return player;
    }

    TReplayEntry entryFor(const QString &path)
    {
        TReplayEntry entry;
        entry.file = path;
        return entry;
    }
};

// Says that identifiers and data are hexadecimal and that times count from the start of the log,
// as ascLine writes them.
const QByteArray AscHeader = "date Tue Dec 15 01:06:18.968 pm 2026\nbase hex  timestamps absolute\n";

// Writes one classic frame. ascLine(1.0, "123", "Rx", "01 02") gives the time 1.000000, channel 1,
// then 123, Rx, d, the length 2 and the two bytes.
QByteArray ascLine(double seconds, const char *id, const char *dir, const char *bytes)
{
    // Splitting an empty array gives one empty part, so a frame without data would get length 1;
    // hence the separate case.
    const QList<QByteArray> data = QByteArray(bytes).isEmpty() ? QList<QByteArray>() : QByteArray(bytes).split(' ');
    return QByteArray("   ") + QByteArray::number(seconds, 'f', 6) + " 1  " + id + "   " + dir + "   d " +
           QByteArray::number(data.size()) + (data.isEmpty() ? "" : " ") + QByteArray(bytes) + "\n";
}

} // namespace

TEST_F(ReplayFixture, SendsInFileOrderAtTimesScaledBySpeed)
{
    const QByteArray log = AscHeader + ascLine(1.0, "123", "Rx", "01 02") + ascLine(1.001, "7FF", "Tx", "") +
                           ascLine(1.003, "18FEF100x", "Rx", "AA BB CC DD EE FF 00 11") +
                           ascLine(1.010, "124", "Rx", "05");
    struct Case {
        double speed;
        std::vector<int64_t> at;
    };
    // The log's frames lie 0, 1000, 3000 and 10000 us after its first. At speed 2 that is halved
    // to 0, 500, 1500 and 5000, and the start at 1000 is added: 1000, 1500, 2500, 6000.
    for (const Case &c : {Case{1.0, {1000, 2000, 4000, 11000}}, Case{2.0, {1000, 1500, 2500, 6000}},
                          Case{0.5, {1000, 3000, 7000, 21000}}}) {
        SCOPED_TRACE(c.speed);
        sent.clear();
        TReplayEntry entry = entryFor(writeLog(QStringLiteral("a.asc"), log));
        entry.speed = c.speed;
        const auto player = play(entry);
        ASSERT_EQ(sent.size(), 4u);
        const uint32_t ids[] = {0x123, 0x7FF, 0x18FEF100, 0x124};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(sent[i].msg.id, ids[i]);
            EXPECT_EQ(sent[i].atUs, c.at[i]);
        }
        EXPECT_TRUE(sent[2].msg.ext);
        EXPECT_EQ(sent[2].msg.dlc, 8);
        EXPECT_EQ(sent[2].msg.data[7], 0x11);
        EXPECT_EQ(player->counts().sent, 4u);
        // The clock jumps exactly to each time asked for, so any lateness would come from the
        // player's own arithmetic.
        EXPECT_EQ(player->lateness().maxUs(), 0);
        // Time within the log is not scaled: 10000 us at every speed.
        EXPECT_EQ(player->counts().logTimeUs, 10000);
        EXPECT_TRUE(output.isEmpty()) << output.join('\n').toStdString();
    }
}

TEST_F(ReplayFixture, LoopStartsAgainAfterTheLogsMeanSpacing)
{
    TReplayEntry entry = entryFor(writeLog(QStringLiteral("a.log"), "(0.000000) can0 100#01\n(0.010000) can0 101#02\n"
                                                                    "(0.020000) can0 102#03\n"));
    entry.loop = true;
    // Two whole passes of three frames and two frames of the third.
    stopAfter = 8;
    const auto player = play(entry, 0);
    ASSERT_EQ(sent.size(), 8u);
    // The log spans 20000 us with two gaps, 10000 on average. The second pass starts that much
    // after the last frame, at 30000, and not together with it at 20000.
    const int64_t at[] = {0, 10000, 20000, 30000, 40000, 50000, 60000, 70000};
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(sent[i].msg.id, 0x100u + i % 3);
        EXPECT_EQ(sent[i].atUs, at[i]);
    }
    EXPECT_EQ(player->counts().passes, 3u);
    EXPECT_NE(player->positionText().indexOf(QStringLiteral("pass 3")), -1);
}

TEST_F(ReplayFixture, IdentifierFilterAndDirectionChooseTheFrames)
{
    // The data byte is the frame's number, 1 to 4, so the data sent tells which frames came
    // through. Frames 1 and 3 share the number 100 but differ in being standard or extended.
    const QString path = writeLog(QStringLiteral("a.asc"), AscHeader + ascLine(0.1, "100", "Rx", "01") +
                                                               ascLine(0.2, "200", "Tx", "02") +
                                                               ascLine(0.3, "100x", "Tx", "03") +
                                                               ascLine(0.4, "300", "Rx", "04"));
    struct Case {
        const char *name;
        int32_t filterType;
        const char *ids;
        TReplayFrames frames;
        std::vector<uint32_t> sentData;
    };
    // An empty pass list keeps everything. Direction and identifiers both have to agree: in the
    // last case frames 2 and 3 are transmitted, but only 2 is on the list.
    const Case cases[] = {
        {"everything", ftPass, "", TReplayFrames::All, {1, 2, 3, 4}},
        {"pass list", ftPass, "100 300", TReplayFrames::All, {1, 4}},
        {"pass extended only", ftPass, "100x", TReplayFrames::All, {3}},
        {"stop list", ftStop, "100", TReplayFrames::All, {2, 3, 4}},
        {"received only", ftPass, "", TReplayFrames::Received, {1, 4}},
        {"transmitted only", ftPass, "", TReplayFrames::Transmitted, {2, 3}},
        {"transmitted and passed", ftPass, "200 300", TReplayFrames::Transmitted, {2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sent.clear();
        TReplayEntry entry = entryFor(path);
        entry.filterType = c.filterType;
        ASSERT_TRUE(parseReplayIds(QString::fromLatin1(c.ids), entry.ids));
        entry.frames = c.frames;
        const auto player = play(entry);
        std::vector<uint32_t> data;
        for (const Sent &s : sent)
            data.push_back(s.msg.data[0]);
        EXPECT_EQ(data, c.sentData);
        // Frames left out for their direction are counted together with those left out by
        // identifier.
        EXPECT_EQ(player->counts().filtered, 4 - c.sentData.size());
        // Left-out frames keep their place in time: the first frame sent is late by nothing.
        EXPECT_EQ(sent.front().atUs - 1000, int64_t(c.sentData.front() - 1) * 100000);
    }
}

// A looping replay whose filter keeps no frame ends instead of reading its log again and again.
TEST_F(ReplayFixture, LoopWithEveryFrameFilteredOutEnds)
{
    TReplayEntry entry = entryFor(writeLog(QStringLiteral("a.log"), "(0.000) can0 100#01\n(0.001) can0 101#02\n"));
    entry.loop = true;
    entry.filterType = ftPass;
    ASSERT_TRUE(parseReplayIds(QStringLiteral("200"), entry.ids));
    const auto player = play(entry, 0);
    EXPECT_TRUE(sent.empty());
    // Two, the frames of a single pass: the log was not read a second time.
    EXPECT_EQ(player->counts().filtered, 2u);
}

TEST_F(ReplayFixture, RefusedFrameIsRetriedAndCounted)
{
    const QString path =
        writeLog(QStringLiteral("a.log"), "(0.000000) can0 100#01\n(0.001000) can0 101#02\n(0.002000) can0 102#03\n");
    // All three refusals meet the first frame, since it is tried again before the next one is
    // sent.
    driver.refuseNext = 3;
    const auto player = play(entryFor(path), 0);
    ASSERT_EQ(sent.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(sent[i].msg.id, 0x100u + i);
    // Each refusal puts the next try off by RetryDelayUs, so the fourth try, the first to succeed,
    // comes after three delays.
    EXPECT_EQ(sent[0].atUs, 3 * TReplayPlayer::RetryDelayUs);
    EXPECT_EQ(player->counts().refusals, 3u);
    // Frames and not attempts: one frame took three refusals. It did get out in the end, so it is
    // not given up.
    EXPECT_EQ(player->counts().retried, 1u);
    EXPECT_EQ(player->counts().givenUp, 0u);
    EXPECT_EQ(player->lateness().maxUs(), 3 * TReplayPlayer::RetryDelayUs);
    EXPECT_NE(player->summaryLines().first().indexOf(QStringLiteral("1 refused and retried (3 refusals)")), -1);
}

TEST_F(ReplayFixture, FrameRefusedForTooLongIsGivenUpAndReported)
{
    driver.refuseAlways = true;
    const auto player = play(entryFor(writeLog(QStringLiteral("a.log"), "(0.0) can0 100#01\n(0.5) can0 101#02\n")), 0);
    EXPECT_TRUE(sent.empty());
    // The first frame does not block the replay for good: after its second it is dropped and the
    // next one gets its own tries.
    EXPECT_EQ(player->counts().givenUp, 2u);
    EXPECT_EQ(player->counts().retried, 2u);
    const QStringList lines = player->summaryLines();
    // The first line is the summary, so the error is expected second.
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[1], QStringLiteral("[ERROR] Replay a.log: 2 frames were not sent: the CAN interface refused them for 1 s."));
}

TEST_F(ReplayFixture, TimesGoingBackAreReplayedInFileOrderWarnedOnce)
{
    const auto player = play(entryFor(writeLog(QStringLiteral("a.log"), "(5.000) can0 100#01\n(5.010) can0 101#02\n"
                                                                        "(1.000) can0 102#03\n(1.005) can0 103#04\n"
                                                                        "(0.500) can0 104#05\n")),
                             0);
    ASSERT_EQ(sent.size(), 5u);
    // The third frame goes back from 5.010 to 1.000 and is sent with the one before, at 10000.
    // From there gaps count again: 1.005 is 5 ms later, at 15000. The last one goes back again and
    // stays at 15000.
    const int64_t at[] = {0, 10000, 10000, 15000, 15000};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(sent[i].msg.id, 0x100u + i);
        EXPECT_EQ(sent[i].atUs, at[i]);
    }
    EXPECT_EQ(output, QStringList{QStringLiteral(
                          "[WARNING] Replay a.log: the log's times go back at line 3; its frames are replayed in file order.")});
}

TEST_F(ReplayFixture, CanFdRemoteAndErrorFrames)
{
    // Two # signs mark a CAN FD frame, and the digit after them holds its flags; 1 is the bit rate
    // switch.
    QByteArray fd = "(0.001) can0 1ABCDEF0##1";
    // Starting at 16 gives each byte two hex digits, 10 to 4F, without any padding.
    for (int i = 0; i < 64; ++i)
        fd += QByteArray::number(i % 256 + 16, 16).toUpper();
    const auto player = play(entryFor(writeLog(QStringLiteral("a.log"), "(0.000) can0 123#R4\n" + fd +
                                                                        "\n(0.002) can0 20000004#0000000000000000\n"
                                                                        "(0.003) can0 7E0#11\n")),
                             0);
    // Four frames in the log, three sent: the one with identifier 20000004 carries candump's error
    // flag and is only counted.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_TRUE(sent[0].msg.remote);
    EXPECT_EQ(sent[0].msg.dlc, 4);
    EXPECT_TRUE(sent[1].msg.fd);
    EXPECT_TRUE(sent[1].msg.brs);
    EXPECT_TRUE(sent[1].msg.ext);
    // The length code and not a number of bytes: in CAN FD 15 stands for 64.
    EXPECT_EQ(sent[1].msg.dlc, 15);
    EXPECT_EQ(sent[1].fdData[63], 63 + 16);
    EXPECT_EQ(sent[2].msg.id, 0x7E0u);
    // The frame after the error frame keeps its own time and does not move up.
    EXPECT_EQ(sent[2].atUs, 3000);
    EXPECT_EQ(player->counts().errorFrames, 1u);
    EXPECT_TRUE(player->summaryLines().contains(QStringLiteral("Replay a.log: 1 error frames of the log were not replayed.")));
}

TEST_F(ReplayFixture, UnreadableLinesAreSkippedAndCounted)
{
    const auto player = play(entryFor(writeLog(QStringLiteral("a.log"), "(0.000) can0 100#01\nnonsense here\n"
                                                                        "(0.001) can0 101#0\n(0.002) can0 102#03\n")),
                             0);
    EXPECT_EQ(sent.size(), 2u);
    // The line of plain words and the one whose data is half a byte. The frames before and after
    // them still go out.
    EXPECT_EQ(player->badLines(), 2);
    EXPECT_TRUE(player->summaryLines().contains(
        QStringLiteral("[WARNING] Replay a.log: 2 lines of the log could not be read (the first at line 2); they were skipped.")));
}

TEST_F(ReplayFixture, RecordsOfKindsTheTraceDoesNotHoldAreCountedByKind)
{
    const auto player = play(entryFor(writeLog(QStringLiteral("a.trc"),
                                               ";$FILEVERSION=1.1\n"
                                               "     1)         0.0  Rx         0100  1  01\n"
                                               "     2)         0.5  Warng  00000001  4  00 00 00 04 BUSHEAVY\n"
                                               "     3)         1.0  Rx         0101  1  02\n")),
                             0);
    EXPECT_EQ(sent.size(), 2u);
    // A status record is well formed, so it must not be counted as an unreadable line.
    EXPECT_EQ(player->badLines(), 0);
    EXPECT_TRUE(player->summaryLines().contains(
        QStringLiteral("Replay a.trc: 1 bus status records of the log were not replayed (the first at line 3).")));
}

// A BLF file names its places by object number and byte offset, never by line.
TEST_F(ReplayFixture, BlfFileTellsItsPlacesByObjectAndByteOffset)
{
    const QString path = dir.filePath(QStringLiteral("a.blf"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        TBlfWriter writer;
        ASSERT_TRUE(writer.open(file, 0));
        // Nanoseconds: 5, 6, 1 and 2 ms. The third goes back, which is the object 3 named in the
        // warning; objects count from 1.
        const uint64_t timesNs[] = {5000000, 6000000, 1000000, 2000000};
        for (uint32_t i = 0; i < 4; ++i) {
            TCanMsg msg{};
            msg.id = 0x100 + i;
            msg.dlc = 1;
            msg.data[0] = uint8_t(i);
            ASSERT_TRUE(writer.write(msg, 1, msg.data, 1, timesNs[i]));
        }
        ASSERT_TRUE(writer.finish());
        // Closed before it is shortened, so that everything is written and the size is the final
        // one.
        file.close();
        // Cut within the last container: the frames before the cut still go out.
        ASSERT_TRUE(file.resize(file.size() - 12));
    }
    const auto player = play(entryFor(path), 0);
    // How many frames come out before the cut is left open; only that the cut does not lose them
    // all.
    EXPECT_FALSE(sent.empty());
    ASSERT_FALSE(output.isEmpty());
    EXPECT_TRUE(output[0].startsWith(QStringLiteral("[WARNING] Replay a.blf: the log's times go back at object 3;")))
        << output[0].toStdString();
    const QStringList lines = player->summaryLines();
    bool cutTold = false;
    for (const QString &line : lines) {
        EXPECT_FALSE(line.contains(QStringLiteral(" line "))) << line.toStdString();
        // Only the beginning is compared, because the offset that follows depends on how the file
        // was packed.
        cutTold = cutTold || (line.startsWith(QStringLiteral("[WARNING] Replay a.blf: The BLF file ends within the object at "
                                                             "byte offset ")));
    }
    EXPECT_TRUE(cutTold) << lines.join('\n').toStdString();
}

TEST_F(ReplayFixture, LogThatCannotBeOpenedOrHoldsNoFrames)
{
    // A log deleted while a loop plays it: the passes read so far go out, then the replay ends.
    TReplayEntry entry = entryFor(writeLog(QStringLiteral("gone.log"), "(0.000) can0 100#01\n(0.001) can0 101#02\n"));
    entry.loop = true;
    // The frame coming back from the loopback deletes the log, so the file goes away in the middle
    // of the replay.
    driver.OnMsgReceived = TCanMsgEvent(this, [](void *self, TCanDriver *, const TCanMsg &) {
        QFile::remove(static_cast<ReplayFixture *>(self)->dir.filePath(QStringLiteral("gone.log")));
    });
    auto player = play(entry, 0);
    EXPECT_TRUE(player->finished());
    // The reader may be some passes ahead by then, so the number of frames is open. It has to be
    // even, as each pass has two.
    EXPECT_GE(sent.size(), 2u);
    EXPECT_EQ(sent.size() % 2, 0u) << "whole passes";
    ASSERT_EQ(output.size(), 1);
    EXPECT_TRUE(output[0].startsWith(QStringLiteral("[ERROR] Replay ") + entry.file +
                                     QStringLiteral(": the log file can no longer be opened")))
        << output[0].toStdString();

    output.clear();
    player = play(entryFor(writeLog(QStringLiteral("empty.log"), "not a log\n")));
    ASSERT_EQ(output.size(), 1);
    EXPECT_TRUE(output[0].endsWith(QStringLiteral(": the file holds no frames Trelvano can read.")));
}

TEST_F(ReplayFixture, StopEndsTheReplayAtOnce)
{
    // The third frame is due at 4000 us, after the limit, so the loop ends with two frames sent
    // while the reader still has most of the log ahead of it.
    clock.limitUs = 2500;
    QByteArray log;
    for (int i = 0; i < 5000; ++i) // more than the queue holds: the reading side waits for room
        log += "(" + QByteArray::number(0.004 + i * 0.003, 'f', 3) + ") can0 100#01\n";
    const auto player = play(entryFor(writeLog(QStringLiteral("a.log"), "(0.000) can0 100#01\n(0.001) can0 101#02\n" + log)), 0);
    EXPECT_EQ(sent.size(), 2u);
    // Stopped is not the same as finished: finished means that the replay came to its own end.
    EXPECT_FALSE(player->finished()); // and the reading thread ended: it was joined
}

TEST(ReplayIds, ParsedAsTheFilterDialogWritesThem)
{
    struct Case {
        const char *text;
        bool ok;
        const char *written;
    };
    // Blanks, commas and semicolons separate; doubles are dropped, though 100 and 100x are two
    // identifiers. 800 is above 7FF, the highest standard one, and so becomes extended. A bad word
    // makes the result false but does not lose the good ones around it; 20000000x needs more than
    // 29 bits.
    const Case cases[] = {
        {"", true, ""},
        {"100 7FF 18FEF100x", true, "100 7FF 18FEF100x"},
        {"100, 100;100x", true, "100 100x"},
        {"800", true, "800x"},
        {"7e0 1fffffffx", true, "7E0 1FFFFFFFx"},
        {"100 zz 200", false, "100 200"},
        {"20000000x", false, ""},
        {"-5", false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<TFilterId> ids;
        QString bad;
        EXPECT_EQ(parseReplayIds(QString::fromLatin1(c.text), ids, &bad), c.ok);
        EXPECT_EQ(replayIdsText(ids), QString::fromLatin1(c.written));
    }
}

TEST(LatenessStats, MeanPercentileAndMaximum)
{
    TLatenessStats stats;
    for (int i = 1; i <= 1000; ++i)
        stats.add(0, i); // 1 to 1000 us
    // The sum of 1 to 1000 is 500500, divided by 1000 samples. The 990th of them in order is 990.
    EXPECT_DOUBLE_EQ(stats.meanUs(), 500.5);
    EXPECT_EQ(stats.percentileUs(0.99), 990);
    EXPECT_EQ(stats.maxUs(), 1000);
    // The time due comes first, then the actual one: 50 is before 100, so the sample counts as
    // early.
    stats.add(100, 50); // early
    EXPECT_EQ(stats.early(), 1u);
    stats.add(0, 25'000'000); // beyond the histogram
    EXPECT_EQ(stats.maxUs(), 25'000'000);
    // The highest percentile has to give the exact maximum even though that value has no place in
    // the histogram.
    EXPECT_EQ(stats.percentileUs(1.0), 25'000'000);
    stats.add(0, 12'345); // 1004 samples: the 994th is 992 us (the early one counts as 0)
    // 0.99 of the 1003 samples added is 992.97, so the 993rd in order counts. The early one comes
    // first as 0, which makes the 993rd the value 992.
    EXPECT_EQ(stats.percentileUs(0.99), 992);
    stats.clear();
    EXPECT_EQ(stats.count(), 0u);
    // With no samples left the result is 0.
    EXPECT_EQ(stats.percentileUs(0.99), 0);
}
