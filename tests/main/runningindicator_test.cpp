// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/runningindicator.h"

#include <gtest/gtest.h>

// Steps a TRunningIndicator through its cycle, then checks Reset and a Position set directly to a
// value outside the cycle.
TEST(RunningIndicator, TurnsThroughFourCharactersAndResets)
{
    TRunningIndicator indicator;
    EXPECT_EQ(indicator.GetIndicatorChar(), QLatin1Char('-'));
    // Five steps for four characters: the fourth is back at the start and the fifth goes round
    // again.
    const char expected[] = {'\\', '|', '/', '-', '\\'};
    for (char c : expected) {
        indicator.Advance();
        EXPECT_EQ(indicator.GetIndicatorChar(), QLatin1Char(c));
    }
    indicator.Reset();
    EXPECT_EQ(indicator.Position, 0);
    EXPECT_EQ(indicator.GetIndicatorChar(), QLatin1Char('-'));

    indicator.Position = 200; // any other position shows "-" and wraps on
    EXPECT_EQ(indicator.GetIndicatorChar(), QLatin1Char('-'));
    indicator.Advance();
    EXPECT_EQ(indicator.Position, 0);
}
