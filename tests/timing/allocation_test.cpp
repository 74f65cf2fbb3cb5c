// The timer pass is a hot path: handing it to the main thread allocates nothing.

#include "timing/testapp.h"
#include "timing/timemanager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> allocations{0};
}

void *operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }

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

    const long before = allocations.load();
    const int first = passes;
    while (passes < first + 100)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(allocations.load() - before, 0) << "over " << passes - first << " passes";
}
