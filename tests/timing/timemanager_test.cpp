// SPDX-License-Identifier: GPL-3.0-or-later
#include "timing/timemanager.h"
#include "timing/testapp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <thread>
#include <time.h>
#include <vector>

using namespace std::chrono_literals;

// Checks the rounding helper and the timer manager. Some tests call TimerPass() by hand on the
// main thread; the others serve events, so that the manager's own thread can hand its passes over.
// The fixture creates the application object first, because that hand-over needs it. Callbacks
// count or record their calls through captured references. Periods are given in milliseconds but
// timestamps and expiries are in microseconds, and a timer fires once per Start(), so the periodic
// tests arm it again from its own callback.
TEST(RoundHalfAway, RoundsHalvesAwayFromZero)
{
    // Ties go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3, while 2.4999 and -2.4
    // go to the nearer 2 and -2. The last row is a tie near 10^15, where the half must still
    // count.
    const struct {
        long double x;
        int64_t expected;
    } cases[] = {
        {0.0L, 0},  {2.5L, 3},    {2.4999L, 2},  {-2.5L, -3}, {-2.4L, -2}, {0.5L, 1},
        {-0.5L, -1}, {7.0L, 7},   {-7.0L, -7},   {1234567.5L, 1234568},   {0.49999L, 0},
        {1e15L + 0.5L, 1000000000000001LL},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RoundHalfAway(c.x), c.expected) << static_cast<double>(c.x);
}

// Converting a floating value that int64_t cannot hold is undefined in C++, so these inputs need
// results of their own: NaN gives 0, and values beyond either end are clamped to that end. 1e30 is
// far above the maximum of about 9.22e18.
TEST(RoundHalfAway, GivesDefinedValuesOutsideTheRange)
{
    EXPECT_EQ(RoundHalfAway(std::nanl("")), 0);
    EXPECT_EQ(RoundHalfAway(1e30L), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(RoundHalfAway(-1e30L), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(RoundHalfAway(std::numeric_limits<long double>::infinity()), std::numeric_limits<int64_t>::max());
}

class TimeManagerTest : public ::testing::Test {
protected:
    void SetUp() override { testApp(); }
};

// The pass semantics, driven by hand on the main thread (the thread's own
// passes wait until events are served, which these tests never do).
TEST_F(TimeManagerTest, PassFiresDueTimersOnceAndSkipsOthers)
{
    TTimeManager tm;
    int due = 0, later = 0, stopped = 0;
    auto onDue = [&] { ++due; };
    auto onLater = [&] { ++later; };
    auto onStopped = [&] { ++stopped; };
    const int a = tm.CreateTimer(TMsTimerCallback::fromCallable(onDue));
    const int b = tm.CreateTimer(TMsTimerCallback::fromCallable(onLater));
    const int c = tm.CreateTimer(TMsTimerCallback::fromCallable(onStopped));
    const int d = tm.CreateTimer(nullptr);  // no callback: fires silently
    EXPECT_EQ(a, 0);
    EXPECT_EQ(d, 3);
    tm.GetTimer(a)->Start(0);
    tm.GetTimer(b)->Start(600000);
    tm.GetTimer(c)->Start(1);
    tm.GetTimer(c)->Stop();
    tm.GetTimer(d)->Start(1);

    // The first pass fires a and d, and the second must find them disarmed. b expires in ten
    // minutes, and c was stopped before a pass could see it.
    tm.TimerPass();
    tm.TimerPass();
    EXPECT_EQ(due, 1);  // one-shot
    EXPECT_FALSE(tm.GetTimer(a)->Running);
    EXPECT_EQ(later, 0);
    EXPECT_TRUE(tm.GetTimer(b)->Running);
    EXPECT_EQ(stopped, 0);
    EXPECT_FALSE(tm.GetTimer(d)->Running);

    tm.GetTimer(c)->Start(0);  // a stopped timer can be armed again
    tm.TimerPass();
    EXPECT_EQ(stopped, 1);
}

TEST_F(TimeManagerTest, StartSetsExpiryOneMillisecondShortOfThePeriod)
{
    TTimeManager tm;
    TMsTimer *timer = tm.GetTimer(tm.CreateTimer(nullptr));
    const int64_t before = tm.GetTimestamp();
    timer->Start(250);
    const int64_t after = tm.GetTimestamp();
    // The clock was read before and after Start(), so the moment it used lies between the two: 250
    // ms are 250000 µs, less 1000 gives 249000.
    EXPECT_GE(timer->Expiry, before + 249000);
    EXPECT_LE(timer->Expiry, after + 249000);
    EXPECT_TRUE(timer->Running);
    timer->Start(4000000000u);  // large periods are computed in 64 bits
    // The older reading is still a valid lower bound. 4000000000 ms are 4 * 10^12 µs, a product
    // that would wrap in 32 bits.
    EXPECT_GE(timer->Expiry, before + 4000000000LL * 1000 - 1000);
}

TEST_F(TimeManagerTest, ExceptionInCallbackDoesNotStopThePass)
{
    TTimeManager tm;
    int fired = 0;
    auto throwsStd = [] { throw std::runtime_error("boom"); };
    auto throwsInt = [] { throw 42; };
    auto counts = [&] { ++fired; };
    // The throwing timers come first in handle order, one with a std::exception and one with a
    // plain int, so the counting timer is reached only if the pass catches both kinds.
    tm.CreateTimer(TMsTimerCallback::fromCallable(throwsStd));
    tm.CreateTimer(TMsTimerCallback::fromCallable(throwsInt));
    tm.CreateTimer(TMsTimerCallback::fromCallable(counts));
    for (int i = 0; i < 3; ++i)
        tm.GetTimer(i)->Start(0);
    EXPECT_NO_THROW(tm.TimerPass());
    EXPECT_EQ(fired, 1);
}

TEST_F(TimeManagerTest, TimerCreatedDuringPassWaitsForTheNextPass)
{
    TTimeManager tm;
    int late = 0;
    auto onLate = [&] { ++late; };
    // Start(0) makes the new timer due while the pass is still running. If the pass took it in, a
    // callback that keeps creating due timers could hold the main thread forever.
    auto creates = [&] {
        const int handle = tm.CreateTimer(TMsTimerCallback::fromCallable(onLate));
        tm.GetTimer(handle)->Start(0);
    };
    tm.GetTimer(tm.CreateTimer(TMsTimerCallback::fromCallable(creates)))->Start(0);
    tm.TimerPass();
    EXPECT_EQ(late, 0);
    EXPECT_EQ(tm.TimerCount(), 2);
    // The creating timer is one-shot and stays silent now, so TimerCount() would remain 2 and just
    // the late one fires.
    tm.TimerPass();
    EXPECT_EQ(late, 1);
}

// The timers vanish while the pass is walking them, so it must not touch them after the callback
// returns. Timer 1 is armed and due, yet its callback must stay uncalled.
TEST_F(TimeManagerTest, CallbackMayFreeAllTimers)
{
    TTimeManager tm;
    int others = 0;
    auto frees = [&] { tm.FreeTimers(); };
    auto counts = [&] { ++others; };
    tm.CreateTimer(TMsTimerCallback::fromCallable(frees));
    tm.CreateTimer(TMsTimerCallback::fromCallable(counts));
    tm.GetTimer(0)->Start(0);
    tm.GetTimer(1)->Start(0);
    tm.TimerPass();
    EXPECT_EQ(others, 0);
    EXPECT_EQ(tm.TimerCount(), 0);
}

// Valid handles run from 0 to TimerCount() - 1, and others give nullptr. Numbering starts again at
// 0 after FreeTimers(), so a handle kept from before may then name a different timer.
TEST_F(TimeManagerTest, HandlesAreIndexesUntilFreeTimers)
{
    TTimeManager tm;
    EXPECT_EQ(tm.GetTimer(0), nullptr);
    EXPECT_EQ(tm.CreateTimer(nullptr), 0);
    EXPECT_EQ(tm.CreateTimer(nullptr), 1);
    EXPECT_NE(tm.GetTimer(1), nullptr);
    EXPECT_EQ(tm.GetTimer(1)->TimeManager(), &tm);
    EXPECT_EQ(tm.GetTimer(-1), nullptr);
    EXPECT_EQ(tm.GetTimer(2), nullptr);  // the number of timers
    tm.FreeTimers();
    EXPECT_EQ(tm.GetTimer(0), nullptr);
    EXPECT_EQ(tm.CreateTimer(nullptr), 0);
}

TEST_F(TimeManagerTest, TimestampsStartNearZeroAndNeverDecrease)
{
    TTimeManager tm;
    EXPECT_GE(tm.GetTimestamp(), 0);
    ASSERT_TRUE(serveEventsUntil([&] { return tm.GetTimestamp() > 0; }));
    const int64_t first = tm.GetTimestamp();
    // 20000000 µs are 20 s, the default time-out of the wait above.
    EXPECT_LT(first, 20000000);  // microseconds since the thread began, not some epoch
    int64_t previous = first;
    for (int i = 0; i < 100000; ++i) {
        const int64_t now = tm.GetTimestamp();
        ASSERT_GE(now, previous);
        previous = now;
    }
    std::this_thread::sleep_for(20ms);
    EXPECT_GE(tm.GetTimestamp() - first, 20000);
}

TEST_F(TimeManagerTest, ThreadRunsTimersOnTheMainThread)
{
    TTimeManager tm;
    int fired = 0;
    std::thread::id firedOn;
    auto onFire = [&] {
        ++fired;
        firedOn = std::this_thread::get_id();
    };
    tm.GetTimer(tm.CreateTimer(TMsTimerCallback::fromCallable(onFire)))->Start(5);
    ASSERT_TRUE(serveEventsUntil([&] { return fired > 0; }));
    EXPECT_EQ(firedOn, std::this_thread::get_id());
    // 50 ms are ten times the period, long enough for a wrong second firing to show.
    serveEventsFor(50ms);
    EXPECT_EQ(fired, 1);  // one-shot
}

TEST_F(TimeManagerTest, TimerRestartedFromItsCallbackIsPeriodic)
{
    TTimeManager tm;
    std::vector<int64_t> times;
    TMsTimer *timer = nullptr;
    auto onFire = [&] {
        times.push_back(tm.GetTimestamp());
        // The fifth call records its time but does not arm the timer again, which is why the list
        // must still hold five entries at the end.
        if (times.size() < 5)
            timer->Start(10);
    };
    timer = tm.GetTimer(tm.CreateTimer(TMsTimerCallback::fromCallable(onFire)));
    const int64_t started = tm.GetTimestamp();
    timer->Start(10);
    ASSERT_TRUE(serveEventsUntil([&] { return times.size() == 5; }));
    int64_t previous = started;
    for (int64_t t : times) {
        EXPECT_GE(t - previous, 9000);  // never early: period minus one millisecond
        previous = t;
    }
    serveEventsFor(50ms);
    EXPECT_EQ(times.size(), 5u);
}

// A clock that starts late (past 2^32 ms, as after 49.7 days) keeps its
// timers: they fire after their period, not at once and not never.
TEST_F(TimeManagerTest, ClockStartedPastTwoToTheThirtyTwoMillisecondsRunsTimers)
{
    // 2^32 ms are 4294967296 ms, so the origin is 4294967296123 µs, and its count of milliseconds
    // no longer fits in 32 bits.
    const int64_t origin = (int64_t(1) << 32) * 1000 + 123;
    TTimeManager tm(origin);
    ASSERT_TRUE(serveEventsUntil([&] { return tm.GetTimestamp() > 0; }));
    EXPECT_GE(tm.GetTimestamp(), origin);
    std::vector<int64_t> times;
    TMsTimer *timer = nullptr;
    auto onFire = [&] {
        times.push_back(tm.GetTimestamp());
        if (times.size() < 3)
            timer->Start(10);
    };
    timer = tm.GetTimer(tm.CreateTimer(TMsTimerCallback::fromCallable(onFire)));
    int64_t previous = tm.GetTimestamp();
    timer->Start(10);
    ASSERT_TRUE(serveEventsUntil([&] { return times.size() == 3; }));
    for (int64_t t : times) {
        EXPECT_GE(t - previous, 9000);
        previous = t;
    }
}

// An idle measurement: the thread sleeps between passes instead of spinning,
// and passes come at most once per millisecond.
TEST_F(TimeManagerTest, IdleThreadSleepsBetweenPasses)
{
    TTimeManager tm;
    int passes = 0;
    TMsTimer *timer = nullptr;
    auto onFire = [&] {
        ++passes;
        timer->Start(0);  // due at every pass
    };
    timer = tm.GetTimer(tm.CreateTimer(TMsTimerCallback::fromCallable(onFire)));
    timer->Start(0);
    // Measuring begins after the first pass, so that starting the thread is not counted.
    ASSERT_TRUE(serveEventsUntil([&] { return passes > 0; }));

    timespec cpu0, cpu1;
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
    const int64_t wall0 = tm.GetTimestamp();
    const int passes0 = passes;
    serveEventsFor(600ms);
    const int64_t wall1 = tm.GetTimestamp();
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
    // CPU time in microseconds, summed over the threads of the process. For a window of 600 ms the
    // limit below is 300 ms.
    const double cpuUs = (cpu1.tv_sec - cpu0.tv_sec) * 1e6 + (cpu1.tv_nsec - cpu0.tv_nsec) / 1e3;
    const double wallUs = double(wall1 - wall0);

    EXPECT_LT(cpuUs, 0.5 * wallUs) << "both threads together must stay far below one core";
    EXPECT_GT(passes - passes0, 0);
    // A window of 600000 µs allows 602 passes; the 2 leaves room for passes at its two ends.
    EXPECT_LE(passes - passes0, wallUs / 1000 + 2) << "at most one pass per millisecond";
}

// No armed timer, no pass: the main thread is not woken at all; a timer armed
// later, from outside a pass, wakes the thread in time, also when it was
// sleeping towards a far later timer.
TEST_F(TimeManagerTest, ThreadSleepsWhileNoTimerIsArmed)
{
    TTimeManager tm;
    int fired = 0;
    auto onFire = [&] { ++fired; };
    const int handle = tm.CreateTimer(TMsTimerCallback::fromCallable(onFire));
    serveEventsFor(60ms);
    EXPECT_EQ(tm.PassCount(), 0u);

    const int far = tm.CreateTimer(nullptr);
    tm.GetTimer(far)->Start(600000);
    serveEventsFor(30ms);
    EXPECT_EQ(tm.PassCount(), 0u);

    const int64_t armed = tm.GetTimestamp();
    tm.GetTimer(handle)->Start(20);
    ASSERT_TRUE(serveEventsUntil([&] { return fired > 0; }));
    // 20 ms less the millisecond that Start() takes off gives 19000 µs.
    EXPECT_GE(tm.GetTimestamp() - armed, 19000);
    EXPECT_LE(tm.PassCount(), 3u) << "one pass for the timer, not one per millisecond";
    const uint64_t passes = tm.PassCount();
    tm.GetTimer(far)->Stop();  // a stopped timer may cost one more pass, no more
    serveEventsFor(50ms);
    EXPECT_LE(tm.PassCount(), passes + 1);
    EXPECT_EQ(fired, 1);
}

TEST_F(TimeManagerTest, DestructorServesAPendingPassWithoutEventLoop)
{
    // The counter and the callback live outside the block because the manager's destructor still
    // calls them.
    int fired = 0;
    auto onFire = [&] { ++fired; };
    {
        TTimeManager tm;
        tm.GetTimer(tm.CreateTimer(TMsTimerCallback::fromCallable(onFire)))->Start(0);
        // No events are served: the thread's first pass stays pending.
        while (tm.GetTimestamp() < 50000)
            std::this_thread::sleep_for(1ms);
        EXPECT_EQ(fired, 0);
    }  // must not deadlock
    EXPECT_EQ(fired, 1);  // the pending pass ran during destruction
}

TEST_F(TimeManagerTest, CreatedAndDestroyedAtOnce)
{
    // Even rounds destroy the manager right after construction, when its thread may hardly have
    // started; odd rounds serve events once in between. Neither may hang.
    for (int i = 0; i < 20; ++i) {
        TTimeManager tm;
        if (i % 2)
            QCoreApplication::processEvents();
    }
}
