// SPDX-License-Identifier: GPL-3.0-or-later
#include "trace/messagelist.h"

#include "filters/messagefilter.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

TCanMsg frame(uint32_t id, bool ext, int64_t timestamp)
{
    TCanMsg msg;
    msg.id = id;
    msg.ext = ext;
    msg.timestamp = timestamp;
    msg.dlc = 1;
    msg.data[0] = uint8_t(id);
    return msg;
}

// Reference for FindLatest: the scan from the newest entry back to the oldest.
int32_t backwardScan(const TMessageList& list, uint32_t id, bool ext, int32_t direction)
{
    for (int32_t i = list.Count() - 1; i >= 0; --i) {
        const TMsgListEntry* e = list.Get(i);
        if (e->direction == uint8_t(direction) && e->msg.id == id && e->msg.ext == ext)
            return i;
    }
    return -1;
}

} // namespace

TEST(MessageList, CountsAndCycleTimesPerKey)
{
    struct Step {
        uint32_t id;
        bool ext;
        int32_t direction;
        int64_t timestamp;
        uint32_t count;
        uint32_t cycleTime;
    };
    // The order of the steps matters, since each result depends on the last earlier step with the
    // same key. The fourth step gives 2510000 - 2500000 = 10000 although two other keys came in
    // between.
    const Step steps[] = {
        {0x100, false, dirReceived, 2500000, 1, 2500000},   // first of a key: its own time
        {0x100, true, dirReceived, 2600000, 1, 2600000},    // same id, extended: another key
        {0x100, false, dirTransmitted, 2700000, 1, 2700000}, // same id, transmitted: another key
        {0x100, false, dirReceived, 2510000, 2, 10000},
        {0x100, true, dirReceived, 2650000, 2, 50000},
        {0x100, false, dirReceived, 2500000, 3, uint32_t(-10000)}, // earlier stamp: the negative difference
        {0x100, false, dirReceived, 2500000 + (int64_t(1) << 32) + 7, 4, 7}, // gap of 2^32 us wraps
        {0x200, false, dirReceived, (int64_t(5) << 32) + 3, 1, 3},           // first stamp above 32 bits
        {0x200, false, 2, 100, 1, 100}, // any other direction value is a key of its own
        {0x100, false, dirTransmitted, 2700000, 2, 0},
    };
    TMessageList list;
    int32_t index = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(index);
        // The index returned must match the step number, as it is used for Get right below; a
        // mismatch ends the test here.
        ASSERT_EQ(list.Add(frame(s.id, s.ext, s.timestamp), s.direction), index);
        const TMsgListEntry* e = list.Get(index);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->direction, s.direction);
        EXPECT_EQ(uint32_t(e->msg.id), s.id);
        EXPECT_EQ(e->msg.ext, s.ext);
        EXPECT_EQ(int64_t(e->msg.timestamp), s.timestamp);
        EXPECT_EQ(e->count, s.count);
        EXPECT_EQ(e->cycleTime, s.cycleTime);
        ++index;
    }
    EXPECT_EQ(list.Count(), index);
    EXPECT_EQ(list.Get(list.Count()), nullptr);
    EXPECT_EQ(list.Get(-1), nullptr);
}

TEST(MessageList, FiltersApplyToReceivedFramesOnly)
{
    TMessageFilterManager filters;
    // Add returns the position of the new filter, which Get turns into the filter itself.
    filters.Get(filters.Add("pass", ftPass))->AddId(0x100, false);
    filters.Add("empty stop", ftStop); // without identifiers it stops nothing

    TMessageList list;
    // The list keeps using this manager, so the identifier added to the filter further down takes
    // effect without a second call.
    list.SetFilterManager(&filters);
    EXPECT_EQ(list.Add(frame(0x100, false, 1000), dirReceived), 0);
    EXPECT_EQ(list.Add(frame(0x200, false, 2000), dirReceived), -1);      // not listed
    EXPECT_EQ(list.Add(frame(0x100, true, 2000), dirReceived), -1);       // listed only as standard
    EXPECT_EQ(list.Add(frame(0x200, false, 3000), dirTransmitted), 1);    // transmitted: never filtered
    EXPECT_EQ(list.Count(), 2);

    // A stopped frame leaves the key as if it had never arrived.
    filters.Get(0)->AddId(0x200, false);
    // Had the frame stopped at 2000 been counted, this one would have count 2 and cycle time 3000.
    // The transmitted 0x200 does not matter either, being another key.
    EXPECT_EQ(list.Add(frame(0x200, false, 5000), dirReceived), 2);
    EXPECT_EQ(list.Get(2)->count, 1u);
    EXPECT_EQ(list.Get(2)->cycleTime, 5000u);

    // Without a manager nothing is filtered: 0x300 extended is listed nowhere and still gets in.
    list.SetFilterManager(nullptr);
    EXPECT_EQ(list.Add(frame(0x300, true, 6000), dirReceived), 3);
}

TEST(MessageList, EntriesKeepTheirAddressUntilClear)
{
    TMessageList list;
    const int n = 200000; // spans several chunks
    std::vector<const TMsgListEntry*> seen;
    for (int i = 0; i < n; ++i) {
        // The three remainders together give 97 * 2 * 2 = 388 keys, so the lookup by key is busy
        // while the storage grows.
        ASSERT_EQ(list.Add(frame(uint32_t(i % 97), i % 3 == 0, i), i % 2), i);
        if (i % 1000 == 0)
            seen.push_back(list.Get(i));
    }
    // Sample k was taken at index k * 1000. The same pointer and the same timestamp show that
    // growth neither moved nor overwrote the entry.
    for (size_t k = 0; k < seen.size(); ++k) {
        EXPECT_EQ(list.Get(int32_t(k * 1000)), seen[k]);
        EXPECT_EQ(int64_t(seen[k]->msg.timestamp), int64_t(k * 1000));
    }

    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Get(0), nullptr);
    EXPECT_EQ(list.FindLatest(frame(1, false, 0), dirTransmitted), -1);
    // Counting starts afresh after Clear.
    EXPECT_EQ(list.Add(frame(5, false, 42), dirReceived), 0);
    EXPECT_EQ(list.Get(0)->count, 1u);
    EXPECT_EQ(list.Get(0)->cycleTime, 42u);
}

TEST(MessageList, FindLatestEqualsTheBackwardScan)
{
    std::mt19937 rng(12345);
    TMessageList list;
    std::vector<std::pair<uint32_t, uint32_t>> expected; // count, cycle time by backward scan
    int64_t time = 0;
    // The second round starts on a cleared list while time runs on. A key remembered from the
    // first round would show up as a count above 1.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 20000; ++i) {
            // Mostly a few keys, sometimes a new one; ids collide across ext and direction.
            const uint32_t id = rng() % 8 == 0 ? rng() : rng() % 40;
            const bool ext = rng() % 2;
            // Usually 0 to 2, now and then -5 to -3, so negative directions have to work as keys
            // too.
            const int32_t direction = int32_t(rng() % 3) - (rng() % 50 == 0 ? 5 : 0);
            time += int64_t(rng() % 2000) - 200; // sometimes backwards
            const TCanMsg msg = frame(id, ext, time);

            // The scan has to run before Add; afterwards the newest match would be the new frame
            // itself.
            const int32_t prev = backwardScan(list, id, ext, direction);
            ASSERT_EQ(list.FindLatest(msg, direction), prev) << i;
            const int32_t index = list.Add(msg, direction);
            ASSERT_EQ(index, list.Count() - 1);
            const TMsgListEntry* e = list.Get(index);
            const uint32_t count = prev < 0 ? 1 : list.Get(prev)->count + 1;
            // The difference is kept modulo 2^32, so a step back of 200 is expected as 4294967096.
            const uint32_t cycle = prev < 0 ? uint32_t(time) : uint32_t(time - list.Get(prev)->msg.timestamp);
            ASSERT_EQ(e->count, count) << i;
            ASSERT_EQ(e->cycleTime, cycle) << i;
            ASSERT_EQ(list.FindLatest(msg, direction), index);
        }
        list.Clear();
    }
}

TEST(UniqueMessageIdList, KeepsDistinctPairsInFirstSeenOrder)
{
    TUniqueMessageIdList ids;
    EXPECT_EQ(ids.Add(0x123, true), 0);
    EXPECT_EQ(ids.Add(0x123, false), 1);
    EXPECT_EQ(ids.Add(0x123, false), -1);
    // The refused duplicate used up no position, so the next new pair gets 2.
    EXPECT_EQ(ids.Add(0x7, false), 2);
    EXPECT_TRUE(ids.Contains(0x123, true));
    EXPECT_FALSE(ids.Contains(0x7, true));
    ASSERT_EQ(ids.Count(), 3);
    EXPECT_EQ(ids.Get(0)->id, 0x123u);
    EXPECT_TRUE(ids.Get(0)->ext);
    EXPECT_EQ(ids.Get(2)->id, 0x7u);
    EXPECT_EQ(ids.Get(3), nullptr);
    EXPECT_EQ(ids.Get(-1), nullptr);
}

// Running out of memory leaves the list as it was and says so; the frame path
// decides what follows (a thrown bad_alloc would be swallowed by the driver or
// timer pass that delivered the frame).
TEST(MessageList, OutOfMemoryKeepsTheEntriesAndIsTold)
{
    TMessageList list;
    list.SetChunkLimit(1);
    int32_t stored = 0;
    for (; stored < 10000000; ++stored) {
        if (list.Add(frame(uint32_t(stored % 3000), false, stored), dirReceived) < 0)
            break;
    }
    ASSERT_LT(stored, 10000000);
    EXPECT_TRUE(list.OutOfMemory());
    EXPECT_EQ(list.Count(), stored);
    EXPECT_EQ(list.Add(frame(1, false, 0), dirTransmitted), -1);
    EXPECT_EQ(list.Count(), stored);
    const int64_t lastTime = list.Get(stored - 1)->msg.timestamp; // a packed field: copied, not bound
    EXPECT_EQ(lastTime, stored - 1);
    EXPECT_EQ(list.FindLatest(frame(uint32_t((stored - 1) % 3000), false, 0), dirReceived), stored - 1);

    list.Clear();
    EXPECT_FALSE(list.OutOfMemory());
    EXPECT_EQ(list.Add(frame(1, false, 0), dirReceived), 0);
}
