// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/statuspanels.h"

#include <gtest/gtest.h>

// Compares the status panel texts with fixed inputs, mostly at the ends of their ranges.
TEST(StatusPanels, RunningTime)
{
    // Whole days drop out. 4294967295 ms are 4294967 s; less 49 days of 86400 s that leaves 61367
    // s, or 17:02:47.
    const struct {
        int64_t ms;
        const char* text;
    } cases[] = {
        {0, "00:00:00"},
        {999, "00:00:00"},          // seconds are not rounded up
        {1000, "00:00:01"},
        {59999, "00:00:59"},
        {3600000 + 61000, "01:01:01"},
        {86399999, "23:59:59"},
        {86400000, "00:00:00"},     // hours restart after 24 hours
        {90061000, "01:01:01"},
        {4294967295, "17:02:47"},   // the largest 32-bit millisecond count
        {-5000, "00:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunningTimeText(c.ms), QString::fromLatin1(c.text)) << c.ms;
}

TEST(StatusPanels, CountersAndLoad)
{
    EXPECT_EQ(TxText(0), "Tx: 0");
    // The largest unsigned 32-bit count; taken as signed it would read -1.
    EXPECT_EQ(RxText(4294967295u), "Rx: 4294967295");
    EXPECT_EQ(BusloadText(0), "Busload 0%");
    EXPECT_EQ(BusloadText(100), "Busload 100%");
}
