// BList: positions, bounds and the operations that move items around.

#include <gtest/gtest.h>

#include <string>

#include "kit/support/List.h"

namespace {

// Items are the addresses of these characters, so a list prints as a string.
char kItems[] = "abcdefgh";
// Only 'a' to 'h' are valid, as other letters would point outside the array. The same letter gives
// the same address each time, so "abcb" really holds one pointer twice.
void *item(char c) { return &kItems[c - 'a']; }

// Follows each stored pointer back to its letter, which lets a whole list be compared with one
// string.
std::string text(const BList &list)
{
    std::string out;
    for (int32 i = 0; i < list.CountItems(); i++)
        out += *static_cast<char *>(list.ItemAt(i));
    return out;
}

// Appends in reading order. The items point into a static array, so a list can be dropped without
// freeing them.
BList make(const char *chars)
{
    BList list;
    for (const char *c = chars; *c; c++)
        list.AddItem(item(*c));
    return list;
}

TEST(ListTest, EditsAndTheirBounds)
{
    struct Case {
        const char *start;
        const char *operation;
        // The lambdas capture nothing, which is what lets them convert to this plain function
        // pointer.
        bool (*apply)(BList &);
        // What the operation must answer. RemoveItem by index answers the removed item instead of
        // a bool, so those rows compare the pointer first. The int32 cast marks the call by index,
        // while item() gives the call by pointer, which removes the first match only: "abcb"
        // becomes "acb".
        bool result;
        // For a refused edit this equals the start, as a failed call must change nothing. MoveItem
        // counts the target after the item is taken out: moving 0 to 2 in "abcd" leaves "bcd",
        // then puts 'a' at index 2 for "bcad". Removing 50 items from index 3 stops at the end of
        // the list. Adding a list to itself must take the old length once, or it would never
        // finish.
        const char *after;
    } cases[] = {
        {"abc", "insert at 0", [](BList &l) { return l.AddItem(item('d'), 0); }, true, "dabc"},
        {"abc", "insert at end", [](BList &l) { return l.AddItem(item('d'), 3); }, true, "abcd"},
        {"abc", "insert past end", [](BList &l) { return l.AddItem(item('d'), 4); }, false, "abc"},
        {"abc", "insert at -1", [](BList &l) { return l.AddItem(item('d'), -1); }, false, "abc"},
        {"abc", "remove index 1", [](BList &l) { return l.RemoveItem(int32(1)) == item('b'); }, true, "ac"},
        {"abc", "remove index 3", [](BList &l) { return l.RemoveItem(int32(3)) != nullptr; }, false, "abc"},
        {"abcb", "remove first b", [](BList &l) { return l.RemoveItem(item('b')); }, true, "acb"},
        {"abc", "remove absent", [](BList &l) { return l.RemoveItem(item('h')); }, false, "abc"},
        {"abcde", "remove 2 from 1", [](BList &l) { return l.RemoveItems(1, 2); }, true, "ade"},
        {"abcde", "remove many from 3", [](BList &l) { return l.RemoveItems(3, 50); }, true, "abc"},
        {"abc", "replace 2", [](BList &l) { return l.ReplaceItem(2, item('h')); }, true, "abh"},
        {"abc", "replace 3", [](BList &l) { return l.ReplaceItem(3, item('h')); }, false, "abc"},
        {"abcd", "swap 0 3", [](BList &l) { return l.SwapItems(0, 3); }, true, "dbca"},
        {"abcd", "swap 0 4", [](BList &l) { return l.SwapItems(0, 4); }, false, "abcd"},
        {"abcd", "move 0 to 2", [](BList &l) { return l.MoveItem(0, 2); }, true, "bcad"},
        {"abcd", "move 3 to 0", [](BList &l) { return l.MoveItem(3, 0); }, true, "dabc"},
        {"ab", "add itself", [](BList &l) { return l.AddList(&l); }, true, "abab"},
        {"ab", "add list at 1", [](BList &l) { BList m = make("gh"); return l.AddList(&m, 1); }, true, "aghb"},
    };
    for (const Case &c : cases) {
        BList list = make(c.start);
        EXPECT_EQ(c.apply(list), c.result) << c.operation;
        EXPECT_EQ(text(list), c.after) << c.operation;
    }
}

TEST(ListTest, ReadsOutOfRangeAnswerNull)
{
    BList list = make("ab");
    // Reading outside the list answers null, so a stored null could not be told apart from a bad
    // index by ItemAt alone.
    EXPECT_EQ(list.ItemAt(-1), nullptr);
    EXPECT_EQ(list.ItemAt(2), nullptr);
    EXPECT_EQ(list.FirstItem(), item('a'));
    EXPECT_EQ(list.LastItem(), item('b'));
    EXPECT_EQ(list.IndexOf(item('b')), 1);
    // An absent item gives -1, which the edits above refuse as an index.
    EXPECT_EQ(list.IndexOf(item('h')), -1);
    BList empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.FirstItem(), nullptr);
    EXPECT_EQ(empty.LastItem(), nullptr);
}

TEST(ListTest, SortAndVisit)
{
    BList list = make("dbca");
    // The comparison receives the addresses of the list's slots, as with qsort, not the items
    // themselves. Hence the two dereferences: slot to item, item to letter. The difference of two
    // chars cannot overflow an int.
    list.SortItems([](const void *a, const void *b) {
        char x = **static_cast<char *const *>(a), y = **static_cast<char *const *>(b);
        return x - y;
    });
    EXPECT_EQ(text(list), "abcd");
    std::string seen;
    // The second argument is passed through to each call, here the string that collects the
    // letters. Answering true ends the walk; 'c' is appended before that answer, so the result is
    // "abc" and 'd' is not visited.
    list.DoForEach(
        [](void *it, void *arg) {
            *static_cast<std::string *>(arg) += *static_cast<char *>(it);
            return *static_cast<char *>(it) == 'c';  // stop after c
        },
        &seen);
    EXPECT_EQ(seen, "abc");
}

}  // namespace
