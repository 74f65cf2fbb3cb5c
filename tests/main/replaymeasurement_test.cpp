// SPDX-License-Identifier: GPL-3.0-or-later
// A log replay in a real measurement on the loopback, on the real clock: the
// frames reach the trace as transmitted (and come back as received) in the
// log's order and spacing, and the stop writes the replay's summary. The
// bounds are loose: this checks order and spacing, not speed.

#include "config/explorersettings.h"
#include "main/measurement.h"
#include "main/measurementpartsstore.h"
#include "main/measurementview.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Plays small logs, written to a temporary directory, through a TMeasurement and checks what
// arrives. A test fills explorer.Replays first, builds the measurement from parts(explorer),
// starts it, lets runUntil turn the event loop until enough messages are in, and stops it. The
// measurement and the tests share messageList and output, which come from TMeasurementPartsStore.
// The application object has to exist before the timers and the event loop are used.
void ensureApplication()
{
    // A process can have only one QCoreApplication, so one made by an earlier test is reused. It
    // is not deleted and lasts until the process ends.
    if (!QCoreApplication::instance()) {
        // Static because QCoreApplication refers to argc and argv for as long as it lives, well
        // past this call.
        static int argc = 1;
        static char name[] = "test_main";
        static char *argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
}

// googletest builds a new fixture for each test, so the lists start empty. The directory and its
// logs go away with it.
struct ReplayMeasurement : ::testing::Test, TMeasurementPartsStore {
    ExplorerSettings explorer;
    TSilentMeasurementView view;
    QTemporaryDir dir;

    ReplayMeasurement()
    {
        ensureApplication();
        explorer.CanName = QStringLiteral("Loopback CAN");
        explorer.CanHardware = hwLoopback;
        explorer.CanChannel = 1;
    }

    // Runs the event loop (which sleeps between the replay's frames) until done() or 10 s.
    static void runUntil(const std::function<bool()> &done)
    {
        // Running out of time only ends the loop; the assertions after the call then report what
        // is missing.
        const QDeadlineTimer deadline(10000);
        QEventLoop loop;
        QTimer tick;
        // The lambda captures locals by reference, which holds because exec() below does not
        // return before the loop quits.
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            if (done() || deadline.hasExpired())
                loop.quit();
        });
        tick.start(5);
        loop.exec();
    }

    QStringList outputLines() const
    {
        QStringList lines;
        for (int i = 0; i < output.Count(); ++i)
            lines << output.Get(i);
        return lines;
    }
};

} // namespace

TEST_F(ReplayMeasurement, FramesGoOutInOrderAndSpacingAndTheStopSumsUp)
{
    constexpr int Frames = 40;
    constexpr int64_t SpacingUs = 2000;
    QByteArray log;
    // The line for i = 17 is "(10.034000) can0 111#10". The log starts at 10 s, so the checks
    // below count from the first frame sent.
    for (int i = 0; i < Frames; ++i)
        log += "(" + QByteArray::number(10.0 + i * SpacingUs / 1e6, 'f', 6) + ") can0 " +
               QByteArray::number(0x100 + i, 16) + "#" + QByteArray::number(i % 16, 16) + "0\n";
    const QString path = dir.filePath(QStringLiteral("bench.log"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(log);
    file.close();
    TReplayEntry entry;
    entry.file = path;
    explorer.Replays = {entry};
    TReplayEntry disabled = entry;
    disabled.enabled = false;
    // Copied from the enabled entry, so the absent file is really looked for and gives the error
    // line checked at the end.
    TReplayEntry missing = entry;
    missing.file = dir.filePath(QStringLiteral("missing.asc"));
    explorer.Replays << disabled << missing;

    TMeasurement measurement(view, parts(explorer));
    ASSERT_TRUE(measurement.Start());
    // Each frame is listed twice, once transmitted and once received.
    runUntil([&] { return messageList.Count() >= 2 * Frames; });
    // Neither the disabled entry nor the absent file counts, and neither keeps the measurement
    // from starting.
    EXPECT_EQ(measurement.Replays().Count(), 1);
    // 39 gaps of 2 ms make 0.078 s, shown as 0.1 s.
    EXPECT_NE(measurement.Replays().PositionText().indexOf(QStringLiteral("bench.log: 40 frames, 0.1 s")), -1)
        << measurement.Replays().PositionText().toStdString();
    measurement.Stop();

    ASSERT_EQ(messageList.Count(), 2 * Frames);
    int64_t first = -1;
    int transmitted = 0;
    for (int i = 0; i < messageList.Count(); ++i) {
        const TMsgListEntry &e = *messageList.Get(i);
        // Direction 0 is a transmitted frame; the received copies are skipped so that the index
        // follows the log.
        if (e.direction != 0)
            continue;
        EXPECT_EQ(+e.msg.id, uint32_t(0x100 + transmitted));
        if (first < 0)
            first = e.msg.timestamp;
        // Frame 10 is due at 20000 us and passes from -180000 to 220000 us.
        const int64_t fromFirst = e.msg.timestamp - first;
        // Never before its time (the first frame may itself be late by up to
        // the loose bound), never far behind it.
        EXPECT_GE(fromFirst, transmitted * SpacingUs - 200000) << transmitted;
        EXPECT_LE(fromFirst, transmitted * SpacingUs + 200000) << transmitted;
        ++transmitted;
    }
    EXPECT_EQ(transmitted, Frames);
    EXPECT_EQ(measurement.TxCount(), uint32_t(Frames));
    EXPECT_EQ(measurement.RxCount(), uint32_t(Frames));
    const QStringList lines = outputLines();
    EXPECT_TRUE(lines.contains(QStringLiteral("[ERROR] Replay file not found: ") + missing.file)) << lines.join('\n').toStdString();
    bool summary = false;
    // Only the start of the line is compared, since the lateness figures differ from run to run.
    for (const QString &line : lines)
        summary = summary || line.startsWith(QStringLiteral("Replay bench.log: 40 frames sent, 0 refused and retried "
                                                            "(0 refusals), 0 filtered; lateness mean "));
    EXPECT_TRUE(summary) << lines.join('\n').toStdString();
}

TEST_F(ReplayMeasurement, StoppingTheMeasurementStopsALongReplay)
{
    const QString path = dir.filePath(QStringLiteral("long.log"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The second frame is due an hour after the first, so the replay is still waiting when Stop is
    // called.
    file.write("(0.000000) can0 100#01\n(3600.000000) can0 101#02\n");
    file.close();
    TReplayEntry entry;
    entry.file = path;
    entry.loop = true;
    explorer.Replays = {entry};
    TMeasurement measurement(view, parts(explorer));
    ASSERT_TRUE(measurement.Start());
    // Two entries are the first frame, sent and received.
    runUntil([&] { return messageList.Count() >= 2; });
    measurement.Stop(); // does not wait an hour
    EXPECT_EQ(messageList.Count(), 2);
    EXPECT_FALSE(measurement.Replays().Running());
}
