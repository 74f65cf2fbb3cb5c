// SPDX-License-Identifier: GPL-3.0-or-later
#include "generator/generator.h"
#include "generator/numbertext.h"
#include "generator/transmitstamps.h"

#include <gtest/gtest.h>

namespace {

// Checks a ring of transmission timestamps and the strict reading of number text. The ring is
// sized by Reserve from an expected period in milliseconds, filled by Record with microsecond
// stamps and evaluated by Summarize, which looks back one second from the time it is given. The
// ring tests pass in all times by hand, so no result depends on a real clock. The number cases
// share one parameterized test that picks the hexadecimal or decimal reader.
constexpr int64_t Ms = 1000; // microseconds

TEST(TransmitStamps, EvenPeriodGivesItsMeanAndLargestGap)
{
    TTransmitStamps stamps;
    stamps.Reserve(10);
    for (int i = 0; i <= 200; ++i)
        stamps.Record(i * 10 * Ms); // 0 .. 2000 ms
    const TTransmitStamps::Summary s = stamps.Summarize(2000 * Ms + 3 * Ms);
    // The last second holds the stamps from 1003 ms on: 1010 .. 2000.
    EXPECT_EQ(s.transmissions, 100);
    // 100 stamps have 99 gaps over 990 ms, hence 10. The 3 ms still open since the stamp at 2000
    // are less than that and do not show in the largest gap.
    EXPECT_DOUBLE_EQ(s.meanPeriodMs, 10.0);
    EXPECT_DOUBLE_EQ(s.largestGapMs, 10.0);
    EXPECT_DOUBLE_EQ(s.spanMs, 1000.0);
}

TEST(TransmitStamps, LateTransmissionAndSilenceShowAsLargestGap)
{
    TTransmitStamps stamps;
    stamps.Reserve(10);
    stamps.Record(100 * Ms);
    stamps.Record(110 * Ms);
    stamps.Record(135 * Ms); // 25 ms late
    stamps.Record(145 * Ms);
    TTransmitStamps::Summary s = stamps.Summarize(150 * Ms);
    EXPECT_EQ(s.transmissions, 4);
    // The closed gaps are 10, 25 and 10 ms: 45 / 3 = 15. The 5 ms since the last stamp stay out of
    // the mean.
    EXPECT_DOUBLE_EQ(s.meanPeriodMs, 15.0);
    EXPECT_DOUBLE_EQ(s.largestGapMs, 25.0);
    // Nothing sent for 300 ms: the open gap counts.
    s = stamps.Summarize(445 * Ms);
    EXPECT_DOUBLE_EQ(s.largestGapMs, 300.0);
    // Nothing in the last second at all.
    s = stamps.Summarize(5000 * Ms);
    EXPECT_EQ(s.transmissions, 0);
    // Without stamps there is no gap to divide by, so the mean must be a plain 0.
    EXPECT_DOUBLE_EQ(s.meanPeriodMs, 0.0);
}

TEST(TransmitStamps, FullRingCoversLessThanTheWindowAndSaysSo)
{
    TTransmitStamps stamps;
    stamps.Reserve(100); // room for about 18 stamps
    const int capacity = stamps.Capacity();
    ASSERT_GE(capacity, 10);
    for (int i = 0; i < 200; ++i)
        stamps.Record(i * Ms); // far faster than the period it was sized for
    const TTransmitStamps::Summary s = stamps.Summarize(199 * Ms);
    // All 200 stamps are less than a second old, so only the ring's size limits the count. With 18
    // places the stamps 182 to 199 remain, which span 17 ms.
    EXPECT_EQ(s.transmissions, capacity);
    EXPECT_DOUBLE_EQ(s.meanPeriodMs, 1.0);
    EXPECT_DOUBLE_EQ(s.spanMs, double(capacity - 1));
}

TEST(TransmitStamps, UnsizedRingAndCopiesRecordNothing)
{
    TTransmitStamps unsized;
    unsized.Record(5 * Ms);
    EXPECT_EQ(unsized.Summarize(10 * Ms).transmissions, 0);

    TTransmitStamps original;
    original.Reserve(0);
    EXPECT_EQ(original.Capacity(), 1000 + 8); // one second of 1 ms ticks and a few more
    original.Record(1 * Ms);
    // A copy starts without the stamps of its source, and copying leaves the source's own stamps
    // in place.
    const TTransmitStamps copy(original);
    EXPECT_EQ(copy.Summarize(2 * Ms).transmissions, 0);
    EXPECT_EQ(original.Summarize(2 * Ms).transmissions, 1);
}

TEST(TransmitStamps, RecordingDoesNotAllocate)
{
    TTransmitStamps stamps;
    stamps.Reserve(10);
    const int capacity = stamps.Capacity();
    for (int i = 0; i < 10 * capacity; ++i)
        stamps.Record(i);
    EXPECT_EQ(stamps.Capacity(), capacity);
}

struct NumberCase {
    const char *name;
    const char16_t *text;
    bool hex;
    // nullopt means that the reader must reject the text.
    std::optional<int64_t> value;
};

class NumberText : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberText, ReadsStrictly)
{
    const NumberCase &c = GetParam();
    const QString text = QString::fromUtf16(c.text);
    EXPECT_EQ(c.hex ? readHexText(text) : readDecimalText(text), c.value);
}

// Hexadecimal text fills a 64-bit pattern, so sixteen F read as -1 and a seventeenth digit is
// refused. The names become test names and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberText,
    ::testing::Values(NumberCase{"HexUpper", u"1FFFFFFF", true, 0x1FFFFFFF}, NumberCase{"HexLower", u"ab", true, 0xAB},
                      NumberCase{"HexEmpty", u"", true, std::nullopt},
                      NumberCase{"HexPrefixIsNoDigit", u"0x12", true, std::nullopt},
                      NumberCase{"HexSign", u"-5", true, std::nullopt},
                      NumberCase{"HexBlank", u" 5", true, std::nullopt},
                      NumberCase{"HexSixteenDigitsNegative", u"FFFFFFFFFFFFFFFF", true, -1},
                      NumberCase{"HexTooLong", u"10000000000000000", true, std::nullopt},
                      NumberCase{"Decimal", u"2147483647", false, 2147483647},
                      NumberCase{"DecimalNegative", u"-7", false, -7},
                      NumberCase{"DecimalHexDigit", u"1A", false, std::nullopt},
                      NumberCase{"DecimalOverflow", u"9223372036854775808", false, std::nullopt},
                      NumberCase{"DecimalSmallest", u"-9223372036854775808", false, INT64_MIN},
                      NumberCase{"DecimalSignOnly", u"-", false, std::nullopt}),
    [](const ::testing::TestParamInfo<NumberCase> &info) { return std::string(info.param.name); });

} // namespace
