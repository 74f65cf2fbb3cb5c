/*
 * Checks the command-line parser against tables of accepted and refused argument lists, and the
 * wording of the summary line. Each row starts with fresh options, so no value carries over from
 * the row before.
 */
#include "main/runoptions.h"

#include <gtest/gtest.h>

TEST(RunOptions, AcceptedCommandLines)
{
    // durationMs is -1 when no --duration is given, which keeps that case apart from an explicit
    // 0.
    struct Case {
        QStringList args;
        QString config;
        int64_t durationMs;
        QString log;
    };
    // Seconds are rounded to whole milliseconds: 0.0004 is 0.4 ms and gives 0, 0.0005 is 0.5 ms
    // and gives 1.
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
    // A missing or second configuration, a repeated or unknown option, and a value that is absent,
    // empty, negative or not finite must fail with a message.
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
    };
    for (const QStringList &args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        TRunOptions options;
        QString error;
        EXPECT_FALSE(parseRunArguments(args, options, error));
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(RunOptions, SummaryLine)
{
    EXPECT_EQ(runSummaryLine(3, 4, 7), "Tx: 3  Rx: 4  Traced: 7");
    // The largest 32-bit count must not come out negative.
    EXPECT_EQ(runSummaryLine(4294967295u, 0, 0), "Tx: 4294967295  Rx: 0  Traced: 0");
}
