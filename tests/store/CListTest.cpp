/*
 * Pins down the behaviour of CList, a growing array of 32-bit cells that also holds pointers and
 * floats. The cases cover reads and writes outside the range, padding with zeros, the doubling of
 * the array and the spare capacity kept above count. Most tests build a list with ListOf, make one
 * change and compare the contents through ItemsOf.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "store/zr_list.h"

namespace {

std::vector<int32> ItemsOf(const CList &list)
{
    std::vector<int32> items;
    for (int32 i = 0; i < list.count; i++)
        items.push_back(list.Item(i));
    return items;
}

// Appends in order, so capacity grows as it would in use. The caller deletes the list.
CList *ListOf(const std::vector<int32> &items)
{
    CList *list = new CList(0);
    for (int32 v : items)
        list->Add(v, list->count);
    return list;
}

}  // namespace

TEST(CList, StartsEmptyWithFourCells)
{
    // The hint makes no difference: even 100 starts with four cells.
    for (int32 hint : {0, 16, 100}) {
        CList list(hint);
        EXPECT_EQ(list.count, 0);
        EXPECT_EQ(list.max, 4);
        EXPECT_NE(list.items, nullptr);
    }
}

TEST(CList, OutOfRangeReadsGiveZero)
{
    CList list(0);
    list.Add(7, 0);
    list.AddF(2.5f, 1);
    // Two items are stored, so index 2, equal to count, is already out of range.
    for (int32 i : {-1, 2, 3, 1000}) {
        EXPECT_EQ(list.Item(i), 0) << i;
        EXPECT_EQ(list.ItemV(i), nullptr) << i;
        EXPECT_EQ(list.ItemF(i), 0.0f) << i;
    }
}

TEST(CList, AddInsertsPadsAndIgnoresNegativeIndexes)
{
    struct Case {
        const char *what;
        std::vector<int32> before;
        int32 value, at;
        std::vector<int32> after;
    } cases[] = {
        {"append", {1, 2}, 3, 2, {1, 2, 3}},
        {"push in front", {1, 2}, 3, 0, {3, 1, 2}},
        {"middle", {1, 2, 4}, 3, 2, {1, 2, 3, 4}},
        {"negative index", {1, 2}, 3, -1, {1, 2}},
        {"beyond the end pads with zeros", {}, 9, 5, {0, 0, 0, 0, 0, 9}},
        {"just beyond the end", {1}, 9, 2, {1, 0, 9}},
        // No array of max > index + 2 cells can be counted in 32 bits: ignored, never written.
        {"largest index", {1, 2}, 3, INT32_MAX, {1, 2}},
        {"index one below the largest", {1, 2}, 3, INT32_MAX - 1, {1, 2}},
    };
    for (const Case &c : cases) {
        CList *list = ListOf(c.before);
        // Add returns the value even when it ignores the index, so the result does not tell
        // whether anything was stored.
        EXPECT_EQ(list->Add(c.value, c.at), c.value) << c.what;
        EXPECT_EQ(ItemsOf(*list), c.after) << c.what;
        EXPECT_GT(list->max, list->count) << c.what;
        delete list;
    }
}

TEST(CList, InsertingFarOutGrowsByDoubling)
{
    CList list(0);
    // Index 10 needs more than 12 cells, so max goes from 4 through 8 to 16, and the ten skipped
    // cells must read as zero.
    list.Add(42, 10);
    EXPECT_EQ(list.count, 11);
    EXPECT_EQ(list.max, 16);
    for (int32 i = 0; i < 10; i++)
        EXPECT_EQ(list.Item(i), 0);
    EXPECT_EQ(list.Item(10), 42);
}

TEST(CList, AppendingGrowsFourEightSixteen)
{
    CList list(0);
    std::vector<int32> maxAfter;
    for (int32 i = 0; i < 9; i++) {
        list.Add(i, list.count);
        maxAfter.push_back(list.max);
    }
    // The third append needs index 2 + 2 = 4 cells and doubles; max always stays above count.
    EXPECT_EQ(maxAfter, (std::vector<int32>{4, 4, 8, 8, 8, 8, 16, 16, 16}));
    EXPECT_EQ(ItemsOf(list), (std::vector<int32>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(CList, RemIndex)
{
    struct Case {
        const char *what;
        std::vector<int32> before;
        int32 at;
        int32 result;
        std::vector<int32> after;
    } cases[] = {
        {"first", {1, 2, 3}, 0, 2, {2, 3}},
        {"middle", {1, 2, 3}, 1, 2, {1, 3}},
        {"last", {1, 2, 3}, 2, 2, {1, 2}},
        {"at count", {1, 2, 3}, 3, 3, {1, 2, 3}},
        {"far beyond", {1, 2, 3}, 50, 3, {1, 2, 3}},
        {"negative", {1, 2, 3}, -1, 0, {1, 2, 3}},
        {"the only item", {5}, 0, 0, {}},
    };
    for (const Case &c : cases) {
        CList *list = ListOf(c.before);
        // The result is the count after the call, except that a negative index gives 0 and leaves
        // the list alone. Removing the only item gives 0 as well.
        EXPECT_EQ(list->RemIndex(c.at), c.result) << c.what;
        EXPECT_EQ(ItemsOf(*list), c.after) << c.what;
        delete list;
    }
}

TEST(CList, SwapWithReplacesOrPads)
{
    struct Case {
        const char *what;
        std::vector<int32> before;
        int32 value, at;
        std::vector<int32> after;
    } cases[] = {
        {"empty list, index 3", {}, 7, 3, {0, 0, 0, 7}},
        {"replace inside", {1, 2, 3, 4}, 7, 1, {1, 7, 3, 4}},
        {"at count appends", {1, 2}, 7, 2, {1, 2, 7}},
        {"negative index", {1, 2}, 7, -2, {1, 2}},
        {"largest index", {1, 2}, 7, INT32_MAX, {1, 2}},
    };
    for (const Case &c : cases) {
        CList *list = ListOf(c.before);
        // Inside the list the item is overwritten and count stays; at or beyond count the list is
        // extended, so index 3 on an empty list gives four items.
        list->SwapWith(c.value, c.at);
        EXPECT_EQ(ItemsOf(*list), c.after) << c.what;
        delete list;
    }
}

TEST(CList, IndexOfAndMembership)
{
    CList empty(0);
    // Zero is what padding and failed reads give, yet it must not be found in a list that holds no
    // items.
    EXPECT_EQ(empty.IndexOf(0), -1);
    EXPECT_FALSE(empty <= 0);

    // 5 and 0 occur twice, so the expected indexes show that the first match wins.
    CList *list = ListOf({5, 0, 7, 5, 0});
    struct Case {
        int32 value, index;
    } cases[] = {{5, 0}, {0, 1}, {7, 2}, {8, -1}, {-5, -1}};
    for (const Case &c : cases) {
        EXPECT_EQ(list->IndexOf(c.value), c.index) << c.value;
        // The <= operator is a membership test here, not a comparison, and has to agree with
        // IndexOf.
        EXPECT_EQ(*list <= c.value, c.index >= 0) << c.value;
    }
    delete list;
}

TEST(CList, PointersAreStoredAndComparedByValue)
{
    int a = 0, b = 0;
    CList list(0);
    list.Add(&a, 0);
    list.Add(&b, 1);
    list.Add(&a, 2);
    EXPECT_EQ(list.ItemV(0), &a);
    EXPECT_EQ(list.ItemV(1), &b);
    EXPECT_EQ(list.IndexOf(&b), 1);
    EXPECT_EQ(list.IndexOf(&a), 0);
    EXPECT_TRUE(list <= &a);
    int c = 0;
    EXPECT_FALSE(list <= &c);
    list.SwapWith(&c, 1);
    EXPECT_EQ(list.ItemV(1), &c);
    // The cast selects the pointer overload; a bare 0 would search for an integer.
    EXPECT_EQ(list.IndexOf(static_cast<const void *>(nullptr)), -1);
}

TEST(CList, FloatsReadBackBitForBit)
{
    const float values[] = {0.0f, -0.0f, 1.5f, -3.25f, 1e-30f, -1e30f, 123456.789f};
    CList list(0);
    for (float v : values)
        EXPECT_EQ(list.AddF(v, list.count), v);
    for (int32 i = 0; i < list.count; i++) {
        float got = list.ItemF(i);
        // Compared as bytes because 0.0f == -0.0f is true and would hide a lost sign.
        EXPECT_EQ(std::memcmp(&got, &values[i], sizeof got), 0) << i;
    }
    list.SwapWithF(-7.5f, 0);
    EXPECT_EQ(list.ItemF(0), -7.5f);
    // Seven items are present, so writing index 9 pads 7 and 8 with zeros and makes the count 10.
    list.SwapWithF(2.0f, 9);
    EXPECT_EQ(list.count, 10);
    EXPECT_EQ(list.ItemF(8), 0.0f);
    EXPECT_EQ(list.ItemF(9), 2.0f);
}

TEST(CList, AssignmentCopiesItemsAndKeepsCapacity)
{
    CList *source = ListOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    CList *big = ListOf({9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
    // Twenty appends have grown this list to more cells than the ten items copied in need, and
    // assignment must not shrink it.
    int32 bigMax = big->max;
    *big = *source;
    EXPECT_EQ(ItemsOf(*big), ItemsOf(*source));
    EXPECT_EQ(big->max, bigMax);

    CList small(0);
    // The opposite case: four cells cannot hold ten items, so the target has to grow and still end
    // with a spare cell.
    small = *source;
    EXPECT_EQ(ItemsOf(small), ItemsOf(*source));
    EXPECT_GT(small.max, small.count);

    small = small;  // self-assignment keeps the items
    EXPECT_EQ(ItemsOf(small), ItemsOf(*source));

    CList empty(0);
    *source = empty;
    EXPECT_EQ(source->count, 0);
    delete source;
    delete big;
}

TEST(CList, ResetKeepsTheArray)
{
    CList *list = ListOf({1, 2, 3, 4, 5, 6, 7, 8, 9});
    int32 max = list->max;
    list->Reset();
    EXPECT_EQ(list->count, 0);
    EXPECT_EQ(list->max, max);
    // The array is kept, but reads are bounded by count, so the old first item 1 must not show
    // through.
    EXPECT_EQ(list->Item(0), 0);
    list->Add(4, 0);
    EXPECT_EQ(ItemsOf(*list), std::vector<int32>{4});
    delete list;
}

TEST(CList, CheckMaxReportsALostSpareCell)
{
    // A list whose count has caught up with max has lost the spare cell that removal relies on:
    // the growth step says so, then grows as usual.
    CList list(0);
    for (int32 v : {1, 2, 3})
        list.Add(v, list.count);
    // Three appends leave max at 8, so this forces count to 8 as well. All three numbers in the
    // message are then 8, and growing for index 8 gives 16.
    list.count = list.max;
    testing::internal::CaptureStdout();
    list.CheckMax(list.count);
    std::string said = testing::internal::GetCapturedStdout();
    EXPECT_THAT(said, testing::MatchesRegex("SERIOUS PROBLEMS IN ZR_LIST!!\n0x[0-9a-f]+ :8,8,8\n"));
    EXPECT_EQ(list.max, 16);
    // With count back below max, index 5 fits in the 16 cells, so the second call must print
    // nothing.
    list.count = 3;

    testing::internal::CaptureStdout();
    list.CheckMax(5);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}
