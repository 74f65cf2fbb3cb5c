// SPDX-License-Identifier: GPL-3.0-or-later
// Output lines for a reader that may stall: the caller never waits on it,
// lines that find no room are dropped whole and counted, the rest arrive in
// order.

#include "main/linewriter.h"

#include <QString>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

std::string drain(int fd)
{
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return text;
        text.append(buffer, size_t(n));
    }
}

} // namespace

TEST(LineWriter, AStalledReaderNeverStallsTheCallerAndDroppedLinesAreCounted)
{
    // The writing thread given up on may still write when the pipe closes, as
    // in the tool, which ignores SIGPIPE too.
    std::signal(SIGPIPE, SIG_IGN);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    TLineWriter writer(ends[1], 64 * 1024);
    // Far more than the pipe and the buffer hold together, with nobody reading.
    const QString line(999, QLatin1Char('x'));
    for (int i = 0; i < 2000; ++i)
        writer.writeLine(QString::number(i).rightJustified(4, QLatin1Char('0')) + line);
    writer.finish(200); // gives up on the stalled reader
    const uint64_t dropped = writer.droppedLines();
    EXPECT_GT(dropped, 1000u);

    ::close(ends[1]);
    ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
    const std::string text = drain(ends[0]);
    ::close(ends[0]);
    // What arrived are whole lines, the first one first, the rest in order
    // (a dropped line leaves a gap, never a piece of a line).
    size_t at = 0;
    int arrived = 0;
    int previous = -1;
    while (at + 1004 <= text.size() && text[at + 1003] == '\n') {
        const int number = std::stoi(text.substr(at, 4));
        EXPECT_GT(number, previous);
        EXPECT_EQ(text.substr(at + 4, 999), std::string(999, 'x'));
        if (arrived == 0)
            EXPECT_EQ(number, 0);
        previous = number;
        ++arrived;
        at += 1004;
    }
    EXPECT_LT(text.size() - at, 1004u) << "at most the start of a line still being written";
    const int expected = arrived;
    EXPECT_GT(expected, 0);
    // The lines of the write in flight when finish gave up are counted as
    // dropped and may still arrive once the pipe drains: a buffer's worth.
    EXPECT_LE(uint64_t(expected) + dropped, 2000u + 64 * 1024 / 1004 + 1);
}

TEST(LineWriter, EverythingArrivesWhenTheReaderKeepsUp)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::string text;
    {
        TLineWriter writer(ends[1]);
        for (int i = 0; i < 100; ++i)
            writer.writeLine(QStringLiteral("line %1").arg(i));
        EXPECT_TRUE(writer.finish(5000));
        EXPECT_EQ(writer.droppedLines(), 0u);
    }
    ::close(ends[1]);
    text = drain(ends[0]);
    ::close(ends[0]);
    std::string expected;
    for (int i = 0; i < 100; ++i)
        expected += "line " + std::to_string(i) + "\n";
    EXPECT_EQ(text, expected);
}

TEST(LineWriter, AReaderThatWentAwayFailsTheWritesWithoutASignal)
{
    std::signal(SIGPIPE, SIG_IGN); // the writes fail instead
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    TLineWriter writer(ends[1]);
    for (int i = 0; i < 10; ++i)
        writer.writeLine(QStringLiteral("lost"));
    EXPECT_FALSE(writer.finish(5000));
    EXPECT_TRUE(writer.writeFailed());
    EXPECT_EQ(writer.droppedLines(), 10u);
    ::close(ends[1]);
}
