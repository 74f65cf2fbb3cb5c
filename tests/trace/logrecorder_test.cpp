// SPDX-License-Identifier: GPL-3.0-or-later
// The log written while the frames come: the same file as Save Log File of
// the same trace (a binary one the same frames), on disk after each burst,
// and a failed write told once.

#include "trace/logrecorder.h"

#include "trace/logformats.h"
#include "trace/messagelist.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <utility>
#include <vector>
#include <sys/resource.h>

namespace {

void ensureApplication()
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "test_trace";
        static char *argv[] = {name, nullptr};
        new QCoreApplication(argc, argv); // lives for the whole test program
    }
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The own format's header names the moment of writing; the rest must match.
QByteArray withoutWritingTime(QByteArray bytes)
{
    const qsizetype at = bytes.indexOf("; Date and time: ");
    if (at >= 0)
        bytes.remove(at, bytes.indexOf('\n', at) - at);
    return bytes;
}

TCanMsg frame(uint32_t id, bool ext, int64_t us)
{
    TCanMsg msg;
    msg.id = id;
    msg.ext = ext;
    msg.dlc = uint8_t(id % 9);
    for (int i = 0; i < msg.dlc; ++i)
        msg.data[i] = uint8_t(id + i);
    msg.timestamp = us;
    return msg;
}

class LogRecorderFormats : public testing::TestWithParam<TLogFormat> {};

} // namespace

TEST_P(LogRecorderFormats, WritesWhatSaveLogFileWritesOfTheSameTrace)
{
    ensureApplication();
    QTemporaryDir dir;
    TMessageList list;
    list.SetStartTime(1767225600000000); // 2026-01-01
    // Frames traced before the recording opens, then as they come; one the
    // other formats cannot hold (a standard id above 7FF) is left out alike.
    list.Add(frame(0x100, false, 10), dirTransmitted);
    list.Add(frame(0x1ABCDE, true, 2000), dirReceived);
    TLogRecorder recorder(GetParam());
    ASSERT_TRUE(recorder.open(dir.filePath("streamed"), list)) << recorder.errorText().toStdString();
    for (int i = 0; i < 3000; ++i) {
        const int32_t index = list.Add(frame(uint32_t(i % 0x900), (i % 7) == 0, 3000 + i * 250), i % 2);
        recorder.traced(*list.Get(index));
    }
    ASSERT_TRUE(recorder.close());
    TLogSaveReport report;
    ASSERT_TRUE(SaveLogFile(GetParam(), dir.filePath("saved"), list, list.Count() - 1, {}, &report));
    EXPECT_EQ(recorder.leftOut(), report.leftOut);
    EXPECT_EQ(recorder.firstLeftOut(), report.firstLeftOut);
    // The file name stands in some headers: compare under one name.
    QByteArray streamed = withoutWritingTime(fileBytes(dir.filePath("streamed")));
    streamed.replace("streamed", "saved");
    EXPECT_EQ(streamed, withoutWritingTime(fileBytes(dir.filePath("saved"))));
}

INSTANTIATE_TEST_SUITE_P(Formats, LogRecorderFormats,
                         testing::Values(TLogFormat::Trelvano, TLogFormat::Candump, TLogFormat::VectorAsc,
                                         TLogFormat::PeakTrc21, TLogFormat::PeakTrc11));

// A binary log is written in containers, each flush one more: the recorded
// file holds the frames Save Log File writes, and after a burst and a turn of
// the event loop every frame so far can be read from it, header unfinished.
TEST(LogRecorder, BlfHoldsTheSavedFramesAndEachBurstIsReadable)
{
    ensureApplication();
    QTemporaryDir dir;
    TMessageList list;
    list.SetStartTime(1767225600000000);
    list.Add(frame(0x100, false, 10), dirTransmitted);
    TLogRecorder recorder(TLogFormat::Blf);
    ASSERT_TRUE(recorder.open(dir.filePath("streamed.blf"), list));
    const auto framesIn = [](const QString &path) {
        TMessageList read;
        TLogLoadReport report;
        EXPECT_TRUE(LoadLogFile(path, read, report));
        EXPECT_TRUE(report.texts().isEmpty()) << report.texts().join('\n').toStdString();
        std::vector<std::pair<uint32_t, int64_t>> frames;
        for (int32_t i = 0; i < read.Count(); ++i)
            frames.emplace_back(uint32_t(read.Get(i)->msg.id), int64_t(read.Get(i)->msg.timestamp));
        return frames;
    };
    for (int burst = 0; burst < 3; ++burst) {
        for (int i = 0; i < 2000; ++i) {
            const int32_t index = list.Add(frame(uint32_t(i % 0x7FF), (i % 7) == 0, 1000 + (burst * 2000 + i) * 250), i % 2);
            recorder.traced(*list.Get(index));
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(framesIn(dir.filePath("streamed.blf")).size(), size_t(list.Count())) << "burst " << burst;
    }
    ASSERT_TRUE(recorder.close());
    ASSERT_TRUE(SaveLogFile(TLogFormat::Blf, dir.filePath("saved.blf"), list, list.Count() - 1));
    EXPECT_EQ(framesIn(dir.filePath("streamed.blf")), framesIn(dir.filePath("saved.blf")));
}

// A kill between two bursts of frames loses nothing: each burst is on disk
// once the event loop has had its turn.
TEST(LogRecorder, EachBurstReachesTheFileAtTheNextTurnOfTheEventLoop)
{
    ensureApplication();
    QTemporaryDir dir;
    TMessageList list;
    TLogRecorder recorder(TLogFormat::Candump);
    ASSERT_TRUE(recorder.open(dir.filePath("x.log"), list));
    for (int burst = 1; burst <= 3; ++burst) {
        for (int i = 0; i < 10; ++i)
            recorder.traced(*list.Get(list.Add(frame(0x10, false, burst * 1000 + i), dirReceived)));
        QCoreApplication::processEvents();
        EXPECT_EQ(fileBytes(dir.filePath("x.log")).count('\n'), burst * 10);
    }
}

TEST(LogRecorder, AFileThatCannotBeWrittenFailsTheOpen)
{
    ensureApplication();
    TMessageList list;
    TLogRecorder recorder(TLogFormat::Trelvano);
    EXPECT_FALSE(recorder.open(QStringLiteral("/dev/full"), list)); // the header fails at once
    EXPECT_TRUE(recorder.failed());
    EXPECT_FALSE(recorder.errorText().isEmpty());
    EXPECT_FALSE(recorder.close());
}

// A file size limit (ulimit -f) in the middle of the run: the recording ends
// with one report, and the file keeps what was written before.
TEST(LogRecorder, AWriteThatFailsLaterIsToldOnceAndEndsTheRecording)
{
    ensureApplication();
    QTemporaryDir dir;
    TMessageList list;
    TLogRecorder recorder(TLogFormat::Candump);
    QStringList failed;
    QObject::connect(&recorder, &TLogRecorder::writeFailed, [&](const QString &reason) { failed << reason; });
    ASSERT_TRUE(recorder.open(dir.filePath("x.log"), list));

    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit small = previous;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    for (int burst = 0; burst < 20; ++burst) {
        for (int i = 0; i < 20; ++i)
            recorder.traced(*list.Get(list.Add(frame(0x10, false, burst * 1000 + i), dirReceived)));
        QCoreApplication::processEvents();
    }
    const bool closed = recorder.close();
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(closed);
    ASSERT_EQ(failed.size(), 1);
    EXPECT_FALSE(failed.at(0).isEmpty());
    const QByteArray kept = fileBytes(dir.filePath("x.log"));
    EXPECT_GT(kept.size(), 0);
    EXPECT_LE(kept.size(), 4096);
}
