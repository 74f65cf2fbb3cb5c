// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/runoptions.h"

#include <gtest/gtest.h>

// Feeds argument lists to parseRunArguments() and compares the resulting TRunOptions, or the error
// text, with tables; runSummaryLine() is checked on its own. No program is started and none of the
// named files has to exist, since the tests create none and look at the parsed options alone. The
// tables pin the rules for durations, log formats and replays, including the exact wording of
// several messages.
TEST(RunOptions, AcceptedCommandLines)
{
    struct Case {
        QStringList args;
        QString config;
        int64_t durationMs;
        QString log;
    };
    // Seconds become whole milliseconds by rounding: 0.0004 s is 0.4 ms and gives 0, 0.0005 s is
    // 0.5 ms and gives 1. A duration of 0 is a real value; -1 stands for no --duration at all.
    const Case cases[] = {
        {{"a.trx"}, "a.trx", -1, ""},
        {{"a.trx", "--duration", "2"}, "a.trx", 2000, ""},
        {{"--duration", "0.25", "a.trx"}, "a.trx", 250, ""},
        {{"a.trx", "--duration=1.5", "--log", "out.log"}, "a.trx", 1500, "out.log"},
        {{"a.trx", "--log=x y.log", "--duration", "0"}, "a.trx", 0, "x y.log"},
        {{"a.trx", "--duration", "0.0004"}, "a.trx", 0, ""},
        {{"a.trx", "--duration", "0.0005"}, "a.trx", 1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // New options for each case, so a field the arguments do not mention shows its default.
        TRunOptions options;
        QString error;
        ASSERT_TRUE(parseRunArguments(c.args, options, error)) << error.toStdString();
        EXPECT_EQ(options.configFile, c.config);
        EXPECT_EQ(options.durationMs, c.durationMs);
        EXPECT_EQ(options.logFile, c.log);
    }
}

TEST(RunOptions, RefusedCommandLines)
{
    // Among the durations, "1,5" shows that a decimal comma is refused and "inf" that a text which
    // reads as a floating-point number is not enough. Repeating an option is an error even with
    // the same value, and --log-format needs a --log beside it.
    const QStringList cases[] = {
        {},
        {"--duration", "1"},
        {"a.trx", "b.trx"},
        {"a.trx", "--duration"},
        {"a.trx", "--duration", "-1"},
        {"a.trx", "--duration", "1,5"},
        {"a.trx", "--duration", "abc"},
        {"a.trx", "--duration", "inf"},
        {"a.trx", "--duration", "1", "--duration", "2"},
        {"a.trx", "--log"},
        {"a.trx", "--log="},
        {"a.trx", "--verbose"},
        {"a.trx", "-x"},
        {"a.trx", "--log", "x.mdf"},
        {"a.trx", "--log", "x.mf4"},
        {"a.trx", "--log", "trace"},
        {"a.trx", "--log", "x.log", "--log-format", "mf4"},
        {"a.trx", "--log", "x.log", "--log-format"},
        {"a.trx", "--log", "x.log", "--log-format", "asc", "--log-format", "asc"},
        {"a.trx", "--log-format", "asc"},
    };
    for (const QStringList &args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        TRunOptions options;
        QString error;
        EXPECT_FALSE(parseRunArguments(args, options, error));
        // A refusal has to come with a message to show.
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(RunOptions, LogFormatFromNameOrExtension)
{
    struct Case {
        QStringList args;
        TLogFormat format;
    };
    // --log-format beats the extension: x.blf with ASC gives VectorAsc. Names and extensions are
    // matched without regard to case, .trc alone means version 2.1, and a name without an
    // extension, such as capture, works once the format is given.
    const Case cases[] = {
        {{"a.trx", "--log", "x.log"}, TLogFormat::Trelvano},
        {{"a.trx", "--log", "x.ASC"}, TLogFormat::VectorAsc},
        {{"a.trx", "--log", "x.trc"}, TLogFormat::PeakTrc21},
        {{"a.trx", "--log", "x.log", "--log-format", "candump"}, TLogFormat::Candump},
        {{"a.trx", "--log-format=trc11", "--log", "x.trc"}, TLogFormat::PeakTrc11},
        {{"a.trx", "--log", "x.blf", "--log-format", "ASC"}, TLogFormat::VectorAsc},
        {{"a.trx", "--log", "x.BLF"}, TLogFormat::Blf},
        {{"a.trx", "--log", "capture", "--log-format", "trelvano"}, TLogFormat::Trelvano},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        TRunOptions options;
        QString error;
        ASSERT_TRUE(parseRunArguments(c.args, options, error)) << error.toStdString();
        EXPECT_EQ(options.logFormat, c.format);
    }
    TRunOptions options;
    QString error;
    EXPECT_FALSE(parseRunArguments({"a.trx", "--log", "x.mf4"}, options, error));
    // The list of formats is part of both messages, so a new format changes these texts too.
    EXPECT_EQ(error, "The extension of the log file x.mf4 names no log format: use .log, .asc, .trc or .blf, "
                     "or name the format with --log-format (trelvano, candump, asc, trc21, trc11, blf).");
    EXPECT_FALSE(parseRunArguments({"a.trx", "--log", "x.log", "--log-format", "mf4"}, options, error));
    EXPECT_EQ(error, "Unknown log format: mf4 (known: trelvano, candump, asc, trc21, trc11, blf).");
}

TEST(RunOptions, SummaryLine)
{
    EXPECT_EQ(runSummaryLine(3, 4, 7), "Tx: 3  Rx: 4  Traced: 7");
    // 4294967295 is the largest 32-bit unsigned value; a signed 32-bit conversion on the way would
    // print -1.
    EXPECT_EQ(runSummaryLine(4294967295u, 0, 0), "Tx: 4294967295  Rx: 0  Traced: 0");
}

TEST(RunOptions, ReplaysTakeTheSpeedAndLoopAfterThem)
{
    TRunOptions options;
    QString error;
    ASSERT_TRUE(parseRunArguments({"a.trx", "--replay", "x.asc", "--speed", "2.5", "--loop", "--replay=y.log",
                                   "--duration", "3", "--replay", "z.trc", "--speed=0.5"},
                                  options, error))
        << error.toStdString();
    // --speed and --loop belong to the nearest --replay before them: x.asc gets 2.5 and the loop,
    // y.log keeps the defaults 1.0 and false, z.trc gets 0.5. The --duration in between does not
    // disturb this.
    EXPECT_EQ(options.replays, (QList<TRunReplay>{{"x.asc", 2.5, true}, {"y.log", 1.0, false}, {"z.trc", 0.5, false}}));
    EXPECT_EQ(options.durationMs, 3000);

    struct Case {
        QStringList args;
        const char *error;
    };
    // The messages tell a missing value ("--replay" at the end) from an empty one ("--replay="),
    // and the speed limits are part of the text.
    const Case refused[] = {
        {{"a.trx", "--speed", "2"}, "Option --speed needs a --replay before it."},
        {{"a.trx", "--loop"}, "Option --loop needs a --replay before it."},
        {{"a.trx", "--replay", "x", "--loop", "--loop"}, "Option --loop given twice for one replay."},
        {{"a.trx", "--replay", "x", "--loop=yes"}, "Option --loop takes no value."},
        {{"a.trx", "--replay", "x", "--speed", "2", "--speed", "3"}, "Option --speed given twice for one replay."},
        {{"a.trx", "--replay", "x", "--speed", "0"}, "Invalid speed: 0 (a factor from 0.01 to 1000)"},
        {{"a.trx", "--replay", "x", "--speed", "fast"}, "Invalid speed: fast (a factor from 0.01 to 1000)"},
        {{"a.trx", "--replay", "x", "--speed", "inf"}, "Invalid speed: inf (a factor from 0.01 to 1000)"},
        {{"a.trx", "--replay"}, "Option --replay needs a value."},
        {{"a.trx", "--replay="}, "Option --replay needs a file name."},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // options still holds the three replays of the accepted line, so the first two cases also
        // show that replays of an earlier call do not count. error is reused as well; the
        // comparison fails if an old message stays in it.
        EXPECT_FALSE(parseRunArguments(c.args, options, error));
        EXPECT_EQ(error, QString::fromLatin1(c.error));
    }
}
