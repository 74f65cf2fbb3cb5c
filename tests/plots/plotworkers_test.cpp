// SPDX-License-Identifier: GPL-3.0-or-later
// The threads that share out a drawing's decimation.

#include "plots/plotworkers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

TEST(PlotWorkers, EveryIndexRunsOnceInEveryRun)
{
    struct Case {
        unsigned threads;
        size_t count;
    };
    for (const Case c : {Case{0, 5}, Case{3, 0}, Case{3, 1}, Case{3, 2}, Case{4, 1000}, Case{2, 37}}) {
        SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.count << " items");
        TPlotWorkers workers(c.threads);
        // Runs one after another reuse the threads; none sees a call of the one before.
        for (int run = 0; run < 50; ++run) {
            std::vector<std::atomic<int>> calls(c.count);
            workers.Run(c.count, [&](size_t i) { calls[i].fetch_add(1); });
            for (size_t i = 0; i < c.count; ++i)
                ASSERT_EQ(calls[i].load(), 1) << "run " << run << ", item " << i;
        }
    }
}
