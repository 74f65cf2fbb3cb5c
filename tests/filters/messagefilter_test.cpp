// SPDX-License-Identifier: GPL-3.0-or-later
#include "filters/messagefilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Checks a set of message ids that passes or stops frames, and a manager that holds several such
// sets and lets a frame through when none of them stops it. idsOf reads the ids back by index, so
// the order test sees the order the filter keeps and the search test has a list to scan. Most
// expected values are written out by hand; the search is compared with a plain scan over the same
// ids. Tests share no state: each one builds its own filters or manager.
std::vector<TFilterId> idsOf(const TMessageFilter& filter)
{
    std::vector<TFilterId> ids;
    for (int32_t i = 0; i < filter.IdCount(); ++i) {
        TFilterId fid;
        // ASSERT_TRUE would not compile here, as it returns nothing from a function that has a
        // result; a failed read is reported and the loop goes on.
        EXPECT_TRUE(filter.GetId(i, fid.id, fid.ext));
        ids.push_back(fid);
    }
    return ids;
}

} // namespace

TEST(MessageFilter, KeepsIdsSortedStandardBeforeExtendedAndIgnoresDuplicates)
{
    TMessageFilter filter("f", ftPass);
    filter.AddId(0x100, true);
    filter.AddId(0x100, false);
    filter.AddId(0x300, false);
    // The one true repeat: value and kind both match an earlier call. 0x100 as standard and as
    // extended are two entries, so six calls leave five ids.
    filter.AddId(0x100, false);
    filter.AddId(0xFFFFFFFFu, false); // unsigned order: the largest id goes last
    filter.AddId(0, true);

    const auto ids = idsOf(filter);
    // An ASSERT, because the loop below indexes expected, which has five elements.
    ASSERT_EQ(ids.size(), 5u);
    // The value decides first and the kind only breaks a tie: extended 0 comes before standard
    // 0x100, which comes before extended 0x100.
    const TFilterId expected[] = {{0, true}, {0x100, false}, {0x100, true}, {0x300, false}, {0xFFFFFFFFu, false}};
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(ids[i].id, expected[i].id) << i;
        EXPECT_EQ(ids[i].ext, expected[i].ext) << i;
    }
}

TEST(MessageFilter, GetIdOutOfRangeLeavesOutputsUntouched)
{
    TMessageFilter filter("f", ftStop);
    filter.AddId(0x10, false);
    // One id is stored, so 0 is the valid index and 1 is the first past the end.
    for (int32_t index : {-1, 1, 1000}) {
        // Both start values differ from the stored entry (0x10, standard), so a write by GetId
        // would show.
        uint32_t id = 0xABCD;
        bool ext = true;
        EXPECT_FALSE(filter.GetId(index, id, ext)) << index;
        EXPECT_EQ(id, 0xABCDu);
        EXPECT_TRUE(ext);
    }
}

TEST(MessageFilter, IndexOfIdMatchesALinearScan)
{
    // The fixed seed gives the same numbers in each run, so a failure can be repeated.
    std::mt19937 rng(7);
    TMessageFilter filter("f", ftPass);
    // 64 values in two kinds make 128 possible entries, so 200 draws must contain duplicates.
    for (int i = 0; i < 200; ++i)
        filter.AddId(rng() % 64, rng() % 2);
    const auto ids = idsOf(filter);
    // Ids 64 to 69 are never drawn; for them the search must give -1.
    for (uint32_t id = 0; id < 70; ++id) {
        for (bool ext : {false, true}) {
            int32_t linear = -1;
            for (size_t i = 0; i < ids.size(); ++i)
                if (ids[i].id == id && ids[i].ext == ext) {
                    linear = static_cast<int32_t>(i);
                    break;
                }
            EXPECT_EQ(filter.IndexOfId(id, ext), linear) << id << " " << ext;
        }
    }
}

// One filter, the frame it is asked about (id, ext) and the expected decision. The type is a plain
// integer so that rows can hold values outside the known ones, such as 7 and -1.
struct PassCase {
    const char* name;
    int32_t filterType;
    std::vector<TFilterId> ids;
    uint32_t id;
    bool ext;
    bool passes;
};

TEST(MessageFilter, Passes)
{
    const PassCase cases[] = {
        {"empty pass filter passes everything", ftPass, {}, 0x123, false, true},
        {"empty stop filter passes everything", ftStop, {}, 0x123, true, true},
        {"pass filter passes a listed standard id", ftPass, {{0x100, false}}, 0x100, false, true},
        {"pass filter stops the extended id of the same value", ftPass, {{0x100, false}}, 0x100, true, false},
        {"pass filter stops an unlisted id", ftPass, {{0x100, false}}, 0x101, false, false},
        {"stop filter stops a listed id", ftStop, {{0x100, false}}, 0x100, false, false},
        {"stop filter passes the extended id of the same value", ftStop, {{0x100, false}}, 0x100, true, true},
        {"an unknown type acts as a stop filter", 7, {{0x100, false}}, 0x100, false, false},
        {"an unknown type passes unlisted ids", -1, {{0x100, false}}, 0x200, false, true},
    };
    for (const auto& c : cases) {
        TMessageFilter filter("f", c.filterType);
        for (const auto& fid : c.ids)
            filter.AddId(fid.id, fid.ext);
        EXPECT_EQ(filter.Passes(c.id, c.ext), c.passes) << c.name;
    }
}

TEST(MessageFilter, ClearIdsMakesItPassEverything)
{
    TMessageFilter filter("f", ftPass);
    filter.AddId(1, false);
    // Id 2 is not listed, so the filter stops it now; that it passes below is due to the clearing.
    EXPECT_FALSE(filter.Passes(2, false));
    filter.ClearIds();
    EXPECT_EQ(filter.IdCount(), 0);
    EXPECT_TRUE(filter.Passes(2, false));
}

TEST(MessageFilterManager, AddGetDeleteKeepOrderAndRejectBadIndexes)
{
    TMessageFilterManager manager;
    EXPECT_EQ(manager.Add("a", ftPass), 0);
    EXPECT_EQ(manager.Add("b", ftStop), 1);
    EXPECT_EQ(manager.Add("c", ftPass), 2);
    EXPECT_EQ(manager.Get(3), nullptr);
    EXPECT_EQ(manager.Get(-1), nullptr);

    manager.Delete(-1);
    manager.Delete(3);
    EXPECT_EQ(manager.Count(), 3);

    // The filters behind the deleted one move up: "c" goes from index 2 to 1, so an index kept
    // from before no longer fits.
    manager.Delete(1);
    ASSERT_EQ(manager.Count(), 2);
    EXPECT_EQ(manager.Get(0)->Name(), "a");
    EXPECT_EQ(manager.Get(1)->Name(), "c");

    manager.Clear();
    EXPECT_EQ(manager.Count(), 0);
    EXPECT_EQ(manager.Get(0), nullptr);
}

TEST(MessageFilterManager, FiltersCombineByAnd)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, std::vector<uint32_t>>> filters; // type, standard ids
        std::vector<std::pair<uint32_t, bool>> frames;                  // id, expected decision
    };
    // In the third case 0x200 gets through the pass filter but not the stop filter, and 0x300 the
    // other way round, so both are stopped.
    const Case cases[] = {
        {"no filters store everything", {}, {{0x100, true}, {0x7FF, true}}},
        {"two disjoint pass filters stop everything", {{ftPass, {0x100}}, {ftPass, {0x200}}}, {{0x100, false}, {0x200, false}}},
        {"pass {100, 200} and stop {200} leave only 100",
         {{ftPass, {0x100, 0x200}}, {ftStop, {0x200}}},
         {{0x100, true}, {0x200, false}, {0x300, false}}},
        {"an empty filter does not change the decision", {{ftPass, {}}, {ftStop, {0x5}}}, {{0x5, false}, {0x6, true}}},
    };
    for (const auto& c : cases) {
        TMessageFilterManager manager;
        for (const auto& [type, ids] : c.filters) {
            // Add returns the index that Get takes. The pointer is fetched anew for each filter
            // and not used after the next Add.
            TMessageFilter* filter = manager.Get(manager.Add("f", type));
            for (uint32_t id : ids)
                filter->AddId(id, false);
        }
        for (const auto& [id, expected] : c.frames)
            EXPECT_EQ(manager.Passes(id, false), expected) << c.name << " id " << std::hex << id;
    }
}
