// SPDX-License-Identifier: GPL-3.0-or-later
#include "generator/generatorlist.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks the generator's message list on its own, without a generator or a driver: sorting, header
// clicks, entry addresses, deletion and reset. entry builds one message, fill puts three of them
// into a list, and comments reads the resulting order back. A test sorts or changes the list and
// compares these labels, so an expected order reads as letters such as B, A, C.
TTreeData entry(uint32_t id, uint8_t dlc, uint32_t period, char key, uint32_t count, const char *comment)
{
    TTreeData e;
    e.msg.id = id;
    e.msg.dlc = dlc;
    e.period = period;
    e.key = key;
    e.count = count;
    e.comment = QString::fromLatin1(comment);
    return e;
}

// The comments serve as labels: sorting by that column leaves the order alone, so they identify
// the entries whichever column is sorted.
std::vector<QString> comments(const TGeneratorList &list)
{
    std::vector<QString> out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(list.Get(i).comment);
    return out;
}

// Three entries whose order differs per column: A, B, C in insertion order.
void fill(TGeneratorList &list)
{
    // By id the order is B, A, C; by length and by count it is C, A, B; by period and by key it is
    // B, C, A.
    list.Append(entry(0x200, 2, 50, 'b', 7, "A"));
    list.Append(entry(0x100, 8, 10, 0, 9, "B"));
    list.Append(entry(0x300, 0, 20, 'a', 1, "C"));
}

} // namespace

TEST(GeneratorEntry, NewMessageDefaults)
{
    const TTreeData e;
    EXPECT_EQ(e.msg.id, 0u);
    EXPECT_FALSE(e.msg.ext);
    EXPECT_EQ(e.msg.dlc, 8);
    for (uint8_t b : e.msg.data)
        EXPECT_EQ(b, 0);
    EXPECT_EQ(e.period, 100u);
    EXPECT_FALSE(e.running);
    EXPECT_EQ(e.nextDue, 0u);
    EXPECT_EQ(e.key, 0);
    EXPECT_EQ(e.count, 0u);
    EXPECT_TRUE(e.comment.isEmpty());
    EXPECT_FALSE(e.editing);
}

TEST(GeneratorList, SortsByEachColumnInBothDirections)
{
    struct Case {
        int column;
        std::vector<QString> ascending;
    };
    const Case cases[] = {
        {TGeneratorList::ColId, {"B", "A", "C"}},
        {TGeneratorList::ColDlc, {"C", "A", "B"}},
        {TGeneratorList::ColCycleTime, {"B", "C", "A"}},
        {TGeneratorList::ColKey, {"B", "C", "A"}}, // none (0) before 'a' before 'b'
        {TGeneratorList::ColCount, {"C", "A", "B"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        // A new list per column, so that the order left by one sort cannot help or spoil the next.
        TGeneratorList list;
        fill(list);
        list.SetSorting(c.column, true);
        EXPECT_EQ(comments(list), c.ascending);
        list.SetSorting(c.column, false);
        // The exact reverse is right only because no two entries are equal in any of these
        // columns.
        EXPECT_EQ(comments(list), std::vector<QString>(c.ascending.rbegin(), c.ascending.rend()));
    }
}

TEST(GeneratorList, DataCommentAndNoColumnKeepTheOrder)
{
    // -1 means that no column is sorted. Descending is asked for, so a plain reversal would show
    // as C, B, A.
    for (int column : {-1, int(TGeneratorList::ColData), int(TGeneratorList::ColComment)}) {
        SCOPED_TRACE(column);
        TGeneratorList list;
        fill(list);
        list.SetSorting(column, false);
        EXPECT_EQ(comments(list), (std::vector<QString>{"A", "B", "C"}));
    }
}

TEST(GeneratorList, IdsCompareUnsigned)
{
    TTreeData low = entry(1, 0, 0, 0, 0, "");
    TTreeData high = entry(0x1FFFFFFF, 0, 0, 0, 0, "");
    high.msg.ext = true;
    // The result is a sign: swapping the two entries turns 1 into -1, and an entry compared with
    // itself gives 0.
    EXPECT_EQ(TGeneratorList::CompareEntries(high, low, TGeneratorList::ColId), 1);
    EXPECT_EQ(TGeneratorList::CompareEntries(low, high, TGeneratorList::ColId), -1);
    EXPECT_EQ(TGeneratorList::CompareEntries(low, low, TGeneratorList::ColId), 0);
}

TEST(GeneratorList, HeaderClickTogglesDirectionOnEveryClick)
{
    TGeneratorList list;
    fill(list);
    // The first click toggles this start value, so the expected orders below depend on it.
    ASSERT_TRUE(list.SortAscending());
    list.HeaderClick(TGeneratorList::ColId); // ascending -> descending
    EXPECT_EQ(list.SortColumn(), TGeneratorList::ColId);
    EXPECT_FALSE(list.SortAscending());
    EXPECT_EQ(comments(list), (std::vector<QString>{"C", "A", "B"}));
    list.HeaderClick(TGeneratorList::ColId);
    EXPECT_TRUE(list.SortAscending());
    EXPECT_EQ(comments(list), (std::vector<QString>{"B", "A", "C"}));
    // The direction belongs to the list, not to a column. It was ascending after two clicks, so
    // this one gives descending periods: 50, 20, 10.
    list.HeaderClick(TGeneratorList::ColCycleTime); // another column toggles too
    EXPECT_EQ(list.SortColumn(), TGeneratorList::ColCycleTime);
    EXPECT_FALSE(list.SortAscending());
    EXPECT_EQ(comments(list), (std::vector<QString>{"A", "C", "B"}));
}

TEST(GeneratorList, EntriesKeepTheirAddressAcrossSortAndAppend)
{
    TGeneratorList list;
    fill(list);
    // Taken while B is in row 1; the sort by id then moves it to row 0.
    TTreeData *b = &list.Get(1);
    list.SetSorting(TGeneratorList::ColId, true);
    // The new entries have id 0, below B's 0x100, and yet B stays in row 0: Append adds at the end
    // and does not sort again.
    for (int i = 0; i < 100; ++i)
        list.Append();
    EXPECT_EQ(list.IndexOf(b), 0);
    EXPECT_EQ(b->comment, "B");
    list.Delete(0);
    // The entry is gone, so the pointer is only looked up here and no longer read through.
    EXPECT_EQ(list.IndexOf(b), -1);
}

TEST(GeneratorList, DeleteOutOfRangeDoesNothing)
{
    TGeneratorList list;
    fill(list);
    list.Delete(-1);
    // 3 equals the count, the first index past the end.
    list.Delete(3);
    EXPECT_EQ(list.Count(), 3);
    list.Delete(1);
    EXPECT_EQ(comments(list), (std::vector<QString>{"A", "C"}));
}

TEST(GeneratorList, ResetSettingsRestoresANewConfiguration)
{
    TGeneratorList list;
    fill(list);
    // Sorting and a width are moved away from their defaults first, so the reset has something to
    // undo.
    list.SetSorting(TGeneratorList::ColKey, false);
    list.SetColumnWidth(2, 333);
    list.ResetSettings();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.SortColumn(), -1);
    EXPECT_TRUE(list.SortAscending());
    const int widths[] = {85, 45, 210, 100, 45, 75, 110};
    for (int i = 0; i < TGeneratorList::ColumnCount; ++i)
        EXPECT_EQ(list.ColumnWidth(i), widths[i]);
    // Column 7 is one past the last and has width 0.
    EXPECT_EQ(list.ColumnWidth(7), 0);
}
