// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/busloadestimator.h"

#include "timing/timemanager.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TCanMsg frame(bool ext, uint8_t dlc)
{
    TCanMsg msg;
    msg.ext = ext;
    msg.dlc = dlc;
    return msg;
}

// An estimator on a clock the test moves by hand.
struct ManualClock {
    int64_t us = 0;
    void attach(TBusloadEstimator& estimator)
    {
        // The lambda holds a pointer to this clock, so the clock must stay at its address while
        // the estimator reads the time.
        estimator.TimeSource = [this] { return us; };
    }
};

} // namespace

TEST(BusloadEstimator, FrameLengths)
{
    // The lengths fit 34 bits (52 if extended) plus 8 per data byte, one stuff bit per 80 of
    // these, rounded, and 13 more. For a standard frame with 8 bytes: 34 + 64 = 98, 98 / 80 =
    // 1.225 gives 1, and 98 + 1 + 13 = 112.
    const struct {
        bool ext;
        uint8_t dlc;
        uint64_t bits;
    } cases[] = {
        {false, 8, 112}, {true, 8, 130}, {false, 0, 47}, {true, 0, 66},
        {false, 1, 56},  // 42 bits: 0.525 stuff bits, rounded to 1
        {false, 2, 64},  // 50 bits: 0.625, rounded to 1
        {true, 3, 90},   // 76 bits: 0.95, rounded to 1
        {false, 255, 2113}, // whatever the record says is counted
    };
    for (const auto& c : cases) {
        TBusloadEstimator estimator;
        estimator.AddMessage(frame(c.ext, c.dlc));
        EXPECT_EQ(estimator.BitCount, c.bits) << c.ext << " " << int(c.dlc);
    }
}

TEST(BusloadEstimator, LoadOverOneUpdateInterval)
{
    TBusloadEstimator estimator;
    ManualClock clock;
    clock.attach(estimator);
    clock.us = 7000500; // the interval starts at whole milliseconds: 7000
    estimator.BitRate = 125000;
    estimator.SetRunning(true);
    EXPECT_EQ(estimator.LastUpdateMs, 7000);

    for (int i = 0; i < 500; ++i)
        estimator.AddMessage(frame(false, 8));
    EXPECT_EQ(estimator.BitCount, 56000u);
    // Both ends are cut to whole milliseconds, so 7000 to 7500 counts as 500 ms: 56000 of 62500
    // possible bits are 89.6 %, rounded to 90.
    clock.us = 7500999;
    estimator.Update();
    EXPECT_EQ(estimator.Load, 90); // 56000 bits in 500 ms at 125 kbit/s
    EXPECT_EQ(estimator.BitCount, 0u);
    EXPECT_EQ(estimator.LastUpdateMs, 7500);

    // Above 100 is shown as 100.
    for (int i = 0; i < 1000; ++i)
        estimator.AddMessage(frame(false, 8));
    // 1000 frames are 112000 bits, 179.2 % of the 62500 that fit into 500 ms.
    clock.us = 8000000;
    estimator.Update();
    EXPECT_EQ(estimator.Load, 100);

    // An interval without frames gives 0.
    clock.us = 8500000;
    estimator.Update();
    EXPECT_EQ(estimator.Load, 0);

    estimator.AddMessage(frame(false, 8));
    estimator.SetRunning(false);
    EXPECT_EQ(estimator.Load, 0);
}

TEST(BusloadEstimator, RoundsHalfAwayFromZero)
{
    TBusloadEstimator estimator;
    ManualClock clock;
    clock.attach(estimator);
    estimator.BitRate = 1000;
    estimator.SetRunning(true);
    estimator.BitCount = 25; // 25 bits in 1000 ms at 1000 bit/s: 2.5 %
    clock.us = 1000000;
    estimator.Update();
    EXPECT_EQ(estimator.Load, 3);
}

TEST(BusloadEstimator, DefinedLoadWithoutTimeOrBitRate)
{
    {
        SCOPED_TRACE("no clock");
        TBusloadEstimator estimator;
        estimator.SetRunning(true);
        estimator.AddMessage(frame(false, 8));
        // Without a time source the update still uses up the counted bits.
        estimator.Update();
        EXPECT_EQ(estimator.Load, 0);
        EXPECT_EQ(estimator.BitCount, 0u);
    }
    {
        SCOPED_TRACE("no time elapsed: the load stays, the bits go into the next interval");
        TBusloadEstimator estimator;
        ManualClock clock;
        clock.attach(estimator);
        estimator.BitRate = 1000;
        estimator.SetRunning(true);
        estimator.BitCount = 500;
        clock.us = 1000000;
        estimator.Update();
        ASSERT_EQ(estimator.Load, 50);
        estimator.BitCount = 300;
        clock.us = 1000999; // same millisecond
        estimator.Update();
        EXPECT_EQ(estimator.Load, 50);
        EXPECT_EQ(estimator.BitCount, 300u);
        // The 300 bits kept from the empty interval and these 100 make 400 bits in 1000 ms, which
        // is 40 %.
        estimator.BitCount += 100;
        clock.us = 2000000;
        estimator.Update();
        EXPECT_EQ(estimator.Load, 40);
    }
    // Neither rate gives a capacity to divide by, so the load is 0 and the bits are dropped.
    for (int32_t bitRate : {0, -5}) {
        SCOPED_TRACE(bitRate);
        TBusloadEstimator estimator;
        ManualClock clock;
        clock.attach(estimator);
        estimator.BitRate = bitRate;
        estimator.SetRunning(true);
        estimator.AddMessage(frame(true, 8));
        clock.us = 500000;
        estimator.Update();
        EXPECT_EQ(estimator.Load, 0);
        EXPECT_EQ(estimator.BitCount, 0u);
    }
    {
        SCOPED_TRACE("clock went back");
        TBusloadEstimator estimator;
        ManualClock clock;
        clock.attach(estimator);
        clock.us = 9000000;
        estimator.SetRunning(true);
        estimator.AddMessage(frame(true, 8));
        // The negative interval gives no load, and the next one starts from the earlier time.
        clock.us = 1000000;
        estimator.Update();
        EXPECT_EQ(estimator.Load, 0);
        EXPECT_EQ(estimator.LastUpdateMs, 1000);
    }
}

TEST(BusloadEstimator, ReadsTheTimeManagersClock)
{
    TTimeManager timeManager;
    TBusloadEstimator estimator;
    estimator.TimeManager = &timeManager;
    estimator.SetRunning(true);
    const int64_t start = estimator.LastUpdateMs;
    EXPECT_GE(start, 0);
    // GetTimestamp() counts microseconds, LastUpdateMs milliseconds.
    EXPECT_LE(start, timeManager.GetTimestamp() / 1000);
}

TEST(BusloadEstimator, RemoteAndErrorFrames)
{
    TBusloadEstimator estimator;
    TCanMsg remote = frame(false, 8);
    remote.remote = true;
    estimator.AddMessage(remote); // no data bits: the length of a frame of DLC 0
    EXPECT_EQ(estimator.BitCount, 47u);
    TCanMsg error = frame(false, 8);
    error.error = true;
    estimator.AddMessage(error);
    EXPECT_EQ(estimator.BitCount, 47u);
}

TEST(BusloadEstimator, FdFrameLengthsByPhase)
{
    // nominal: arbitration (17 or 36 bits and their stuff bits) and trailer (13);
    // data: ESI, DLC, data, their stuff bits, stuff count (4), CRC (17/21), fixed stuff bits (6/7).
    const struct {
        bool ext;
        uint8_t dlc;
        uint64_t nominal, data;
    } cases[] = {
        {false, 0, 30, 32},   // 5 bits: no stuff bit
        {false, 8, 30, 97},   // 69 bits: 1 stuff bit
        {false, 10, 30, 162}, // 16 bytes: 133 bits, 2 stuff bits, still the short CRC
        {false, 11, 30, 199}, // 20 bytes: CRC of 21 bits, 7 fixed stuff bits
        {true, 15, 49, 555},  // 64 bytes: 517 bits and 6 stuff bits
    };
    for (const auto &c : cases) {
        TBusloadEstimator estimator;
        TCanMsg msg = frame(c.ext, c.dlc);
        msg.fd = true;
        estimator.AddFdMessage(msg); // without a bit-rate switch all at the nominal rate
        EXPECT_EQ(estimator.BitCount, c.nominal + c.data) << int(c.dlc);
        EXPECT_EQ(estimator.DataBitCount, 0u);
        msg.brs = true;
        estimator.BitCount = 0;
        estimator.AddFdMessage(msg);
        EXPECT_EQ(estimator.BitCount, c.nominal) << int(c.dlc);
        EXPECT_EQ(estimator.DataBitCount, c.data) << int(c.dlc);
    }
}

TEST(BusloadEstimator, FdLoadWeighsTheDataPhaseByItsBitRate)
{
    TBusloadEstimator estimator;
    ManualClock clock;
    clock.attach(estimator);
    estimator.BitRate = 500000;
    estimator.DataBitRate = 2000000;
    estimator.SetRunning(true);
    TCanMsg msg = frame(false, 15);
    msg.fd = true;
    msg.brs = true;
    for (int i = 0; i < 100; ++i)
        estimator.AddFdMessage(msg); // 30 bits at 500 kbit/s and 555 at 2 Mbit/s: 337.5 us each
    clock.us = 100000;
    estimator.Update();
    EXPECT_EQ(estimator.Load, 34); // 33.75 ms of 100
    EXPECT_EQ(estimator.DataBitCount, 0u);

    msg.brs = false;
    for (int i = 0; i < 10; ++i)
        estimator.AddFdMessage(msg); // 585 bits at 500 kbit/s: 1.17 ms each
    clock.us = 200000;
    estimator.Update();
    EXPECT_EQ(estimator.Load, 12);
}
