// SPDX-License-Identifier: GPL-3.0-or-later
// The timer pass is a hot path: handing it to the main thread allocates nothing.

#include "timing/testapp.h"
#include "timing/timemanager.h"
#include "support/allocationcounter.h"

#include <gtest/gtest.h>

TEST(TimerPassAllocation, HandOverAndPassAllocateNothing)
{
    testApp();
    TTimeManager tm;
    int passes = 0;
    TMsTimer *timer = nullptr;
    auto onFire = [&] {
        ++passes;
        timer->Start(0);
    };
    timer = tm.GetTimer(tm.CreateTimer(TMsTimerCallback::fromCallable(onFire)));
    timer->Start(0);
    // Let the event dispatcher reach its steady state first.
    ASSERT_TRUE(serveEventsUntil([&] { return passes >= 20; }));

    const int first = passes;
    long allocations = 0;
    {
        CountedAllocations counted;
        while (passes < first + 100)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        allocations = counted.count();
    }
    EXPECT_EQ(allocations, 0) << "over " << passes - first << " passes";
}
