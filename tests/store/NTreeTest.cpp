/*
 * Tests a text store kept as a binary tree whose leaves hold the bytes and whose inner nodes cache
 * totals of length, lines and leaves. Most tests start from a Doc, edit it and compare text,
 * counts and place positions with answers worked out by hand; CheckTree then looks over the whole
 * tree and returns an empty string when it finds no fault. Others link nodes by hand and call
 * Balance on one slot. The seeded line feed sits at 0, so body offset i is position i + 1. Marks
 * such as kind 20 die with their byte, while positions such as 140 and 150 outlive it and stay
 * with their creator.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "store/NTree.h"
#include "support/TreeCheck.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// A tree holding "\n" + body + "\n", built like a document builds it.
struct Doc : TestTree {
    explicit Doc(const std::string &body = "")
    {
        if (!body.empty())
            Insert(body, 1);
    }

    // Makes a place, attaches it and keeps it for the destructor to delete. Use it for a kind
    // below the positions, such as 20, just where the test leaves the marked byte in the text: a
    // removal would delete the mark and the destructor would delete it again.
    nplace *Place(int32 kind, int32 at)
    {
        nplace *place = new nplace(kind);
        EXPECT_EQ(root->Attach(place, at), 1);
        owned.push_back(place);
        return place;
    }

    // This body runs before TestTree's destructor, so the places are deleted while the tree they
    // are attached to still stands.
    ~Doc()
    {
        for (nplace *place : owned)
            delete place;
    }

    std::vector<nplace *> owned;
};

std::string Repeat(const std::string &piece, int count)
{
    std::string text;
    for (int i = 0; i < count; i++)
        text += piece;
    return text;
}

// Each line is width - 1 letters and a line feed. Inserted at 1 in a Doc, the breaks fall on
// multiples of the width: Lines(300, 10) gives 0, 10, ..., 3000, and the closing line feed follows
// at 3001.
std::string Lines(int count, int width)
{
    std::string text;
    for (int i = 0; i < count; i++) {
        for (int k = 0; k < width - 1; k++)
            text += static_cast<char>('a' + (i + k) % 26);
        text += '\n';
    }
    return text;
}

}  // namespace

TEST(NTree, SeededLeafHoldsTwoLineFeeds)
{
    TestTree tree;
    EXPECT_EQ(tree.Text(), "\n\n");
    EXPECT_EQ(tree.root->len, 2);
    EXPECT_EQ(tree.root->lines, 2);
    EXPECT_EQ(tree.root->leaves, 1);
    EXPECT_EQ(PlacesOf(tree.root).size(), 0u);  // line marks are the bytes, not objects
    EXPECT_EQ(CheckTree(tree.root, true), "");

    // A leaf made without arguments has no buffer, so hand-built leaves below call SizeTo before
    // they write to data.
    ndata plain;
    EXPECT_EQ(plain.len, 0);
    EXPECT_EQ(plain.data, nullptr);
    EXPECT_EQ(plain.places, nullptr);
    EXPECT_EQ(plain.type, 0);
}

// An insert returns the number of bytes added, or 0 when it refuses. The last allowed position is
// len - 1, in front of the closing line feed: "\nxy\n" has length 4, so 4 is refused.
TEST(NTree, InsertPutsBytesBeforeThePositionAndRefusesOutOfRange)
{
    struct Case {
        const char *what;
        std::string body;
        std::string text;
        int32 at;
        int32 result;
        std::string after;
    } cases[] = {
        {"before the final sentinel", "", "abc", 1, 3, "\nabc\n"},
        {"at 0", "xy", "ab", 0, 2, "ab\nxy\n"},
        {"inside", "xy", "ab", 2, 2, "\nxaby\n"},
        {"at len is refused", "xy", "ab", 4, 0, "\nxy\n"},
        {"negative is refused", "xy", "ab", -1, 0, "\nxy\n"},
        {"more than a chunk", "", Repeat("0123456789", 30), 1, 300, "\n" + Repeat("0123456789", 30) + "\n"},
    };
    for (const Case &c : cases) {
        Doc doc(c.body);
        EXPECT_EQ(doc.Insert(c.text, c.at), c.result) << c.what;
        EXPECT_EQ(doc.Text(), c.after) << c.what;
        EXPECT_EQ(CheckTree(doc.root, true), "") << c.what;
    }

    // A null text, a zero count and a negative count are refused as well, and the text stays as it
    // was.
    Doc doc("xy");
    EXPECT_EQ(doc.root->Insert(nullptr, 3, 1), 0);
    EXPECT_EQ(doc.root->Insert("ab", 0, 1), 0);
    EXPECT_EQ(doc.root->Insert("ab", -2, 1), 0);
    EXPECT_EQ(doc.Text(), "\nxy\n");
}

// A place exactly at the insertion point stays with its byte. With three bytes put in at 3, the
// place on 'c' goes from 3 to 6 and the one on 'e' from 5 to 8, while the one at 2 does not move.
TEST(NTree, PlacesAtTheInsertionPointMoveBehindTheNewText)
{
    Doc doc("abcdef");
    nplace *at = doc.Place(140, 3);    // on 'c'
    nplace *before = doc.Place(141, 2);
    nplace *after = doc.Place(142, 5);
    doc.Insert("XYZ", 3);
    EXPECT_EQ(doc.Text(), "\nabXYZcdef\n");
    EXPECT_EQ(at->CalcPlace(), 6);
    EXPECT_EQ(before->CalcPlace(), 2);
    EXPECT_EQ(after->CalcPlace(), 8);
    EXPECT_EQ(CheckTree(doc.root, true), "");
}

// CR LF counts as two line marks, not one, so "a\r\nb" adds 2 to the two seeded ones.
TEST(NTree, CrAndLfEachCarryALineMark)
{
    struct Case {
        std::string text;
        int32 marks;
    } cases[] = {{"a\r\nb", 2}, {"\r\r", 2}, {"plain", 0}, {"\n", 1}, {"a\rb\nc\r\n", 4}};
    for (const Case &c : cases) {
        Doc doc;
        doc.Insert(c.text, 1);
        EXPECT_EQ(doc.root->lines, 2 + c.marks) << c.text;
        EXPECT_EQ(CheckTree(doc.root, true), "") << c.text;
    }
}

// The range is half open: 2 to 9 takes out seven bytes, 2 through 8. A position inside it falls to
// the start, 5 to 2, and one behind it moves down by the removed length, 13 to 6. Bounds beyond
// the text are clamped, so 9 to 400 removes the 8 bytes that exist.
TEST(NTree, RemoveDropsMarksAndMovesPositions)
{
    struct Case {
        const char *what;
        int32 from, to;
        int32 result;
        std::string after;
        int32 lines;
        int32 inside, behind;  // where a position inside and one behind the range end up
    } cases[] = {
        {"a range with line marks", 2, 9, 7, "\na\nghijkl\n", 3, 2, 6},
        {"nothing when equal", 4, 4, 0, "\nab\ncd\nef\nghijkl\n", 5, 5, 13},
        {"nothing when to is 0", -5, 0, 0, "\nab\ncd\nef\nghijkl\n", 5, 5, 13},
        {"bounds clamp to the text", 9, 400, 8, "\nab\ncd\nef", 3, 5, 9},
        {"the whole text", -3, 400, 17, "", 0, 0, 0},
    };
    for (const Case &c : cases) {
        Doc doc("ab\ncd\nef\nghijkl");
        nplace *inside = doc.Place(150, 5);
        nplace *behind = doc.Place(151, 13);
        nplace *mark = new nplace(20);  // a character mark dies with its byte
        doc.root->Attach(mark, 5);
        // The mark sits at 5, so it goes if the half-open range covers 5 and something was
        // removed.
        bool markDies = c.from <= 5 && 5 < c.to && c.result > 0;
        EXPECT_EQ(doc.Remove(c.from, c.to), c.result) << c.what;
        EXPECT_EQ(doc.Text(), c.after) << c.what;
        EXPECT_EQ(doc.root->lines, c.lines) << c.what;
        EXPECT_EQ(inside->CalcPlace(), c.inside) << c.what;
        EXPECT_EQ(behind->CalcPlace(), c.behind) << c.what;
        std::vector<nplace *> places = PlacesOf(doc.root);
        // The pointer is looked up among the places still attached and not followed, since the
        // removal may already have deleted the mark.
        bool markAttached = std::find(places.begin(), places.end(), mark) != places.end();
        EXPECT_EQ(markAttached, !markDies) << c.what;
        if (markAttached)
            delete mark;
        // Removing the whole text takes the seeded line feeds too; that empty tree is left out of
        // the structural check.
        if (doc.root->len > 0) {
            EXPECT_EQ(CheckTree(doc.root, true), "") << c.what;
        }
    }
}

// The cut from 100 to 3000 spans many leaves in a tree more than four levels deep, so totals have
// to be corrected along several paths up to the root.
TEST(NTree, LinesStayExactOnEveryAncestor)
{
    Doc doc(Lines(400, 20));
    ASSERT_GT(DepthOf(doc.root), 4);
    doc.Remove(100, 3000);
    EXPECT_EQ(CheckTree(doc.root, true), "");
    EXPECT_EQ(doc.root->lines, doc.root->Count(PLACE_LINE_MARK, -1, doc.root->len));
}

// Both bounds are left out of the count: from 2 to 4 gives 0 although both ends are breaks, and
// from 1 to 3 gives 1. Counting from the first byte therefore needs -1 as the lower bound, and
// reaching the last needs len.
TEST(NTree, CountHasExclusiveBounds)
{
    Doc doc("a\nb\nc");  // line marks at 0, 2, 4, 6
    nnode *root = doc.root;
    struct Case {
        int32 kind, from, to, count;
    } cases[] = {
        {10, -1, 7, 4},  {10, -1, 100, 4}, {10, 0, 6, 2},   {10, 2, 2, 0}, {10, 1, 3, 1},
        {10, 2, 4, 0},   {10, 6, 2, 0},    {10, -9, -1, 0}, {10, 7, 9, 0}, {10, 3, 100, 2},
        {150, -1, 7, 1}, {150, 3, 100, 0}, {150, 2, 100, 1},
    };
    doc.Place(150, 3);
    for (const Case &c : cases)
        EXPECT_EQ(root->Count(c.kind, c.from, c.to), c.count) << c.kind << " " << c.from << ".." << c.to;
    EXPECT_EQ(root->Count(10, -1, root->len), root->lines);
}

// FindNext starts at from itself and counts hits from 1, so from 10 the third break is 30, and n =
// 0 finds nothing. FindPrev also accepts a hit at its own position; past the end it gives the last
// mark, 3001, and for -1 it gives none.
TEST(NTree, FindNextAndFindPrev)
{
    Doc doc(Lines(300, 10));  // line breaks at 0, 10, 20, ..., 3000
    nnode *root = doc.root;
    struct Next {
        int32 from, n, pos;
    } nexts[] = {{-1, 1, 0}, {-1, 2, 10}, {-1, 301, 3000}, {-1, 302, 3001}, {-1, 303, -1},
                 {0, 1, 0},  {1, 1, 10},  {10, 3, 30},     {2995, 1, 3000}, {5, 0, -1},
                 {3003, 1, -1}};
    for (const Next &c : nexts) {
        nplace *hit = root->FindNext(PLACE_LINE_MARK, c.from, c.n);
        EXPECT_EQ(hit ? hit->pos : -1, c.pos) << c.from << " n " << c.n;
        // The answer carries its position twice, stored in pos and worked out by CalcPlace; both
        // must agree.
        if (hit) {
            EXPECT_EQ(hit->CalcPlace(), hit->pos);
        }
    }
    struct Prev {
        int32 at, pos;
    } prevs[] = {{0, 0}, {9, 0}, {10, 10}, {11, 10}, {2999, 2990}, {3001, 3001}, {5000, 3001}, {-1, -1}};
    for (const Prev &c : prevs) {
        nplace *hit = root->FindPrev(PLACE_LINE_MARK, c.at);
        EXPECT_EQ(hit ? hit->pos : -1, c.pos) << c.at;
    }

    // Other kinds take the general search.
    doc.Place(20, 1500);
    doc.Place(20, 700);
    doc.Place(140, 1200);
    // FindPrev takes no count, so n is 0 and unused in the rows where next is false.
    struct Other {
        bool next;
        int32 kind, at, n, pos;
    } others[] = {
        {true, 20, -1, 1, 700},  {true, 20, -1, 2, 1500},  {true, 20, 701, 1, 1500}, {true, 20, -1, 3, -1},
        {false, 20, 1499, 0, 700}, {false, 20, 699, 0, -1}, {true, 140, 0, 1, 1200}, {true, 140, 1201, 1, -1},
        {false, 140, 3000, 0, 1200}, {false, 141, 3000, 0, -1},
    };
    for (const Other &c : others) {
        nplace *hit = c.next ? root->FindNext(c.kind, c.at, c.n) : root->FindPrev(c.kind, c.at);
        EXPECT_EQ(hit ? hit->pos : -1, c.pos) << c.kind << " at " << c.at;
    }
}

// Compares Count, FindNext, FindPrev and Fetch with plain loops over a sorted list of places and
// over the text itself, for many pairs of extreme bounds and counts.
TEST(NTree, FarOutBoundsAnswerAsAPlainScan)
{
    // Bounds far outside the text (down to INT_MIN, up to INT_MAX) must answer what a scan of the
    // bytes answers, without the shifts into the children's coordinates overflowing.
    const std::string body = Lines(40, 7);
    Doc doc(body);
    nnode *root = doc.root;
    const std::string text = "\n" + body + "\n";
    const int32 len = static_cast<int32>(text.size());
    doc.Place(20, 50);
    doc.Place(20, 200);
    doc.Place(140, 120);
    std::vector<std::pair<int32, int32>> placed = {{20, 50}, {20, 200}, {140, 120}};
    for (int32 p = 0; p < len; p++)
        if (text[static_cast<size_t>(p)] == '\n')
            placed.push_back({PLACE_LINE_MARK, p});
    // The loops below rely on this order: the n-th match they meet is the n-th by position, and
    // the last match at or before a bound is the nearest one.
    std::sort(placed.begin(), placed.end(),
              [](const auto &a, const auto &b) { return a.second < b.second; });

    const int32 bounds[] = {INT32_MIN, INT32_MIN + 1, -1000, -2, -1, 0, 1, 100, len - 1, len,
                            len + 1, INT32_MAX - 1, INT32_MAX};
    const int32 counts[] = {INT32_MIN, -1, 0, 1, 3, 64, INT32_MAX};
    for (int32 kind : {int32{PLACE_LINE_MARK}, int32{20}, int32{140}}) {
        for (int32 from : bounds) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " from " << from);
            for (int32 to : bounds) {
                int32 expected = 0;
                for (const auto &[k, p] : placed)
                    expected += k == kind && p > from && p < to;
                EXPECT_EQ(root->Count(kind, from, to), expected) << "to " << to;
            }
            for (int32 n : counts) {
                int32 expected = -1;
                int32 seen = 0;
                // The increment comes last in the condition, so seen grows just for places that
                // match. It is at least 1 when compared, which is why zero and negative n keep the
                // expected -1.
                for (const auto &[k, p] : placed)
                    if (from <= len && k == kind && p >= from && ++seen == n) {
                        expected = p;
                        break;
                    }
                nplace *hit = root->FindNext(kind, from, n);
                EXPECT_EQ(hit ? hit->pos : -1, expected) << "n " << n;
            }
            int32 expected = -1;
            for (const auto &[k, p] : placed)
                if (from >= 0 && k == kind && p <= from)
                    expected = p;
            nplace *hit = root->FindPrev(kind, from);
            EXPECT_EQ(hit ? hit->pos : -1, expected);
        }
    }

    for (int32 from : bounds) {
        for (int32 n : counts) {
            SCOPED_TRACE(testing::Message() << "fetch " << n << " from " << from);
            // Cell i receives the byte at from + i, and only the cells of existing bytes are
            // written. The buffer covers the cells around the bytes that exist.
            const int64 lo = std::max<int64>(from, 0), hi = std::min<int64>(int64{from} + n, len);
            const bool some = hi > lo;
            // Skips combinations that would need more than 64 copied bytes or more than 16 cells
            // in front of them, as the buffer has no room for those.
            if (some && (hi - lo > 64 || lo - from > 16))
                continue;
            std::vector<char> buffer(16 + 80, '?');
            // Shifts the start so that the first existing byte lands at offset 16 whatever from
            // is. For from -2 and n 3, start is at offset 14, cells 0 and 1 stay '?', and the byte
            // at position 0 goes to offset 16.
            char *start = buffer.data() + 16 - (some ? lo - from : 0);
            int32 got = root->Fetch(start, n, from);
            EXPECT_EQ(got, some ? hi - lo : 0);
            std::string expected = std::string(16, '?') +
                                   (some ? text.substr(static_cast<size_t>(lo), static_cast<size_t>(hi - lo)) : "");
            expected.resize(buffer.size(), '?');
            EXPECT_EQ(std::string(buffer.begin(), buffer.end()), expected);
        }
    }
}

// A leaf of 96 bytes stays whole and one of 97 splits into 48 and 49, so an odd byte goes to the
// right half.
TEST(NTree, LongLeavesSplitInHalves)
{
    struct Case {
        int32 bytes;
        std::vector<int32> leaves;
    } cases[] = {{96, {96}}, {97, {48, 49}}, {120, {60, 60}}, {64 + 96, {80, 80}}};
    for (const Case &c : cases) {
        // A root over one leaf of c.bytes bytes, grown in chunks of at most 64 before one Balance.
        ntree *top = new ntree();
        ndata *leaf = new ndata(top, 0);
        top->child[0] = leaf;
        leaf->SizeTo(1);
        leaf->data[0] = 'z';
        leaf->len = 1;
        top->Resize();
        std::string bytes(static_cast<size_t>(c.bytes - 1), 'q');
        for (size_t i = 0; i < bytes.size(); i += 64)
            leaf->Insert(bytes.data() + i, static_cast<int32>(std::min<size_t>(64, bytes.size() - i)), 0);
        // The inserts went straight to the leaf, so the root's cached totals are refreshed before
        // Balance runs.
        top->Resize();
        // Balance and FreeTree take the address of the pointer to a subtree, since another node
        // may end up in that slot.
        nnode *slot = top;
        Balance(&slot);
        std::vector<int32> sizes;
        std::function<void(nnode *)> walk = [&](nnode *node) {
            if (!node)
                return;
            if (node->type == 0) {
                sizes.push_back(node->len);
                return;
            }
            walk(static_cast<ntree *>(node)->child[0]);
            walk(static_cast<ntree *>(node)->child[1]);
        };
        walk(slot);
        EXPECT_EQ(sizes, c.leaves) << c.bytes;
        EXPECT_EQ(CheckTree(slot, true), "") << c.bytes;
        FreeTree(&slot);
    }
}

// Hand-built subtrees for the balancing rules: a leaf of the bytes, and an inner node over two.
ndata *LeafOf(const std::string &bytes)
{
    // The line count is not set here, so the bytes passed in must hold no LF or CR; the callers
    // pass letters.
    ndata *leaf = new ndata();
    leaf->SizeTo(static_cast<int32>(bytes.size()));
    std::memcpy(leaf->data, bytes.data(), bytes.size());
    leaf->len = static_cast<int32>(bytes.size());
    return leaf;
}

// Sets the links in both directions and then lets Resize work out the totals, which needs the
// children in place first.
ntree *InnerOf(nnode *left, nnode *right)
{
    ntree *node = new ntree();
    node->child[0] = left;
    node->child[1] = right;
    left->dad = node;
    right->dad = node;
    node->Resize();
    return node;
}

// The limit is inclusive: 7 + 8 = 15 bytes merge into one leaf, 8 + 8 = 16 stay an inner node over
// two.
TEST(NTree, ASubtreeOfAtMostTheMergeSizeBecomesOneLeaf)
{
    struct Case {
        std::string left, right;
        bool merges;
    } cases[] = {
        {std::string(7, 'a'), std::string(8, 'b'), true},   // exactly MERGE_MAX bytes
        {std::string(1, 'a'), std::string(3, 'b'), true},
        {std::string(8, 'a'), std::string(8, 'b'), false},  // one byte more
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.left.size() + c.right.size());
        // A root over a long leaf and the small subtree; balancing the subtree's slot merges it.
        nnode *slot = InnerOf(LeafOf(std::string(40, 'z')), InnerOf(LeafOf(c.left), LeafOf(c.right)));
        ntree *top = static_cast<ntree *>(slot);
        Balance(&top->child[1]);
        // Balance was given the child's slot, so the root's leaf total is brought up to date here
        // before it is compared with 2 or 3.
        top->Resize();
        ASSERT_NE(top->child[1], nullptr);
        EXPECT_EQ(top->child[1]->type == 0, c.merges);
        EXPECT_EQ(top->leaves, c.merges ? 2 : 3);
        EXPECT_EQ(TextOf(slot), std::string(40, 'z') + c.left + c.right);
        EXPECT_EQ(CheckTree(slot, true), "");
        FreeTree(&slot);
    }
}

// The limit is strict: 2 against 4 leaves stays, 2 against 5 rotates. After a rotation the heavy
// child itself is the root, which the test checks by address.
TEST(NTree, ASideWithMoreThanTwiceTheLeavesRotatesUp)
{
    // Leaves long enough that nothing merges; the shapes are (left leaves, right leaves) at the
    // root, the heavy side a chain of inner nodes.
    auto chain = [](int leaves, char letter) -> nnode * {
        // Builds from the bottom up: each step puts a new leaf to the left of what exists, so a
        // chain leans right. Every leaf has its own letter, so leaves that change order show up in
        // the text comparison. At 20 bytes, a single leaf is already above the merge size.
        nnode *node = LeafOf(std::string(20, letter));
        for (int i = 1; i < leaves; i++)
            node = InnerOf(LeafOf(std::string(20, static_cast<char>(letter + i))), node);
        return node;
    };
    struct Case {
        int left, right;
        int rotated;  // -1: no rotation; otherwise the side whose child became the root
    } cases[] = {
        {1, 2, -1}, {1, 3, 1}, {2, 4, -1}, {2, 5, 1},
        {2, 1, -1}, {3, 1, 0}, {4, 2, -1}, {5, 2, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << " / " << c.right);
        nnode *left = chain(c.left, 'a');
        nnode *right = chain(c.right, 'k');
        nnode *slot = InnerOf(left, right);
        nnode *root = slot;
        const std::string before = TextOf(slot);
        Balance(&slot);
        EXPECT_EQ(slot, c.rotated < 0 ? root : (c.rotated == 0 ? left : right));
        // The node that moves up was a child before, so its link to the old parent has to be
        // cleared.
        EXPECT_EQ(slot->dad, nullptr);
        EXPECT_EQ(slot->leaves, c.left + c.right);
        EXPECT_EQ(TextOf(slot), before);
        EXPECT_EQ(CheckTree(slot, true), "");
        FreeTree(&slot);
    }
}

TEST(NTree, SmallSubtreesMergeIntoOneLeafKeepingPlaces)
{
    Doc doc(Lines(40, 12));
    nplace *keep = doc.Place(200, 230);
    ASSERT_GT(doc.root->leaves, 4);
    // Remove all but a few bytes at each end and a short run around the position.
    doc.Remove(3, 225);
    // The first cut moves the position from 230 to 8 and leaves bytes 225 on starting at 3. This
    // one keeps nine of them, positions 3 to 11, and the last three bytes of the text: 3 + 9 + 3 =
    // 15.
    doc.Remove(12, doc.root->len - 3);
    EXPECT_EQ(doc.Text().size(), 15u);
    EXPECT_EQ(keep->CalcPlace(), 8);
    EXPECT_EQ(CheckTree(doc.root, true), "");
    // Every non-root subtree of 15 bytes or less has become a single leaf.
    std::function<void(nnode *)> walk = [&](nnode *node) {
        if (!node || node->type == 0)
            return;
        // The root is exempt: it may remain an inner node although the text is down to 15 bytes.
        if (node != doc.root) {
            EXPECT_GT(node->len, MERGE_MAX);
        }
        walk(static_cast<ntree *>(node)->child[0]);
        walk(static_cast<ntree *>(node)->child[1]);
    };
    walk(doc.root);
    // An inner node below the root would need more than 15 bytes, which is the whole text, so the
    // root has leaves as children at most.
    EXPECT_LE(doc.root->leaves, 2);
}

TEST(NTree, EmptiedLeavesAreDropped)
{
    // Removals that empty whole leaves (but leave their neighbourhood above the merge size) must
    // not leave empty leaves behind for the rest of the session.
    Doc doc(Lines(100, 40));
    nplace *cursor = doc.Place(140, 2500);
    int32 before = doc.root->leaves;
    // Each cut of 120 bytes is longer than the 96 a leaf may hold after balancing, so it can
    // swallow a leaf whole. The step of 150 leaves text between the gaps, and len is read anew
    // because the text shrinks.
    for (int32 at = 100; at + 200 < doc.root->len; at += 150)
        doc.Remove(at, at + 120);
    std::vector<int32> empty;
    std::function<void(nnode *)> walk = [&](nnode *node) {
        if (!node)
            return;
        if (node->type == 0) {
            if (node->len == 0)
                empty.push_back(node->len);
            return;
        }
        walk(static_cast<ntree *>(node)->child[0]);
        walk(static_cast<ntree *>(node)->child[1]);
    };
    walk(doc.root);
    EXPECT_TRUE(empty.empty()) << empty.size() << " empty leaves";
    EXPECT_LT(doc.root->leaves, before);
    EXPECT_EQ(CheckTree(doc.root, true), "");
    // The cursor may lie inside a cut, so the test asks just that it still has a place in the
    // text, not which one.
    EXPECT_GE(cursor->CalcPlace(), 0);
}

TEST(NTree, RotationsKeepBytesCountsAndPlaces)
{
    // Typing at one end grows one side until the root rotates.
    Doc doc;
    std::vector<nplace *> marks;
    std::string expected = "\n";
    for (int i = 0; i < 200; i++) {
        std::string chunk = "line " + std::to_string(i) + " of the text that keeps growing\n";
        // Position len - 1 is the closing line feed, so the chunk goes in at the end of the text
        // but in front of that byte.
        doc.Insert(chunk, doc.root->len - 1);
        expected += chunk;
        // Now len - 2 is the line feed that ends the chunk just added. Later chunks go in behind
        // it, so the place must still be on a line feed after all the rotations.
        if (i % 20 == 0)
            marks.push_back(doc.Place(128 + i / 20, doc.root->len - 2));
        ASSERT_EQ(CheckTree(doc.root, true), "") << i;
    }
    EXPECT_EQ(doc.Text(), expected + "\n");
    for (size_t k = 0; k < marks.size(); k++)
        EXPECT_EQ(doc.Text()[static_cast<size_t>(marks[k]->CalcPlace())], '\n');
    // The 200 chunks bring one line feed each, on top of the two seeded ones.
    EXPECT_EQ(doc.root->lines, 202);
}

// Cell i stands for position from + i, also when from is negative: four bytes from -2 leave two
// cells untouched and then copy positions 0 and 1.
TEST(NTree, FetchCopiesOnlyExistingBytes)
{
    Doc doc("abcdef");
    doc.Insert(std::string(100, 'x'), 4);
    doc.Remove(4, 104);
    ASSERT_EQ(doc.Text(), "\nabcdef\n");  // now spread over several leaves
    // Without this the fetches could be served from a single leaf and would not cross a leaf
    // boundary.
    ASSERT_GT(doc.root->leaves, 1);
    nnode *root = doc.root;
    struct Case {
        int32 n, from;
        int32 result;
        std::string cells;  // the 8 cells from the buffer's start; '#' where nothing was copied
    } cases[] = {
        {3, 1, 3, "abc#####"},  {8, 0, 8, "\nabcdef\n"}, {4, -2, 2, "##\na####"},
        {5, 6, 2, "f\n######"}, {3, 8, 0, "########"},   {3, 9, 0, "########"},
        {2, -3, 0, "########"},
    };
    for (const Case &c : cases) {
        std::string buffer(8, '#');
        EXPECT_EQ(root->Fetch(buffer.data(), c.n, c.from), c.result) << c.n << " from " << c.from;
        EXPECT_EQ(buffer, c.cells) << c.n << " from " << c.from;
    }
}

TEST(NTree, AttachRefusesOutOfRangeAndMovesBetweenLeaves)
{
    Doc doc(Lines(50, 10));
    nplace *place = doc.Place(140, 5);
    // A refused Attach must leave the place where it was, at 5, rather than take it off its leaf
    // first.
    EXPECT_EQ(doc.root->Attach(place, -1), 0);
    EXPECT_EQ(doc.root->Attach(place, doc.root->len), 0);
    EXPECT_EQ(place->CalcPlace(), 5);
    EXPECT_EQ(doc.root->Attach(nullptr, 3), 0);
    // Attaching a place that is already attached moves it; the count of 1 below shows that the old
    // leaf no longer lists it.
    EXPECT_EQ(doc.root->Attach(place, 400), 1);
    EXPECT_EQ(place->CalcPlace(), 400);
    EXPECT_EQ(PlacesOf(doc.root).size(), 1u);

    // A line mark a search handed out stands for its break byte: attaching or detaching it
    // changes only the stand-in, never the text's line marks.
    int32 lines = doc.root->lines;
    nplace *mark = doc.root->FindNext(PLACE_LINE_MARK, 100, 1);
    ASSERT_NE(mark, nullptr);
    int32 at = mark->pos;
    EXPECT_EQ(doc.root->Attach(mark, at + 1), 1);
    EXPECT_EQ(mark->CalcPlace(), at + 1);
    EXPECT_EQ(doc.root->lines, lines);
    EXPECT_EQ(doc.root->FindNext(PLACE_LINE_MARK, 100, 1)->pos, at);
    EXPECT_EQ(mark->Detach(), 1);
    EXPECT_EQ(doc.root->lines, lines);
    EXPECT_EQ(PlacesOf(doc.root).size(), 1u);
    EXPECT_EQ(CheckTree(doc.root, true), "");

    // A place of kind 10 made by a caller is a character mark: no line, dies with its byte.
    nplace *own = new nplace(PLACE_LINE_MARK);
    EXPECT_EQ(doc.root->Attach(own, 5), 1);
    EXPECT_EQ(doc.root->lines, lines);
    EXPECT_EQ(doc.root->Count(PLACE_LINE_MARK, -1, doc.root->len), lines);
    EXPECT_EQ(PlacesOf(doc.root).size(), 2u);
    // Position 5 holds a letter, so the cut takes the caller's mark with it and no line. The mark
    // is deleted by the removal, so the test does not delete it.
    EXPECT_EQ(doc.Remove(5, 6), 1);
    EXPECT_EQ(PlacesOf(doc.root).size(), 1u);
    EXPECT_EQ(CheckTree(doc.root, true), "");

    // A detached place has no leaf, and CalcPlace answers -1 for it without needing a tree.
    EXPECT_EQ(place->Detach(), 1);
    EXPECT_EQ(place->leaf, nullptr);
    EXPECT_EQ(place->CalcPlace(), -1);
    EXPECT_EQ(Detach(nullptr), 0);
}

TEST(NTree, Diagnostics)
{
    CaptureStdout();
    EXPECT_EQ(CalcPlace(nullptr), -1);
    EXPECT_EQ(GetCapturedStdout(), "wonky CalcPlace!\n");

    ntree empty;
    CaptureStdout();
    EXPECT_EQ(empty.Resize(), 0);
    EXPECT_EQ(GetCapturedStdout(), "hollow\n");

    // An inner node whose cached len promises bytes its children do not have.
    ntree liar;
    ndata leaf(&liar, 1);
    liar.child[0] = &leaf;
    liar.Resize();
    // Position 5 now lies within the length the root claims, but its one leaf holds 2 bytes. The
    // insert gets past the range check, finds no leaf for the position and reports that instead of
    // adding.
    liar.len = 10;
    CaptureStdout();
    EXPECT_EQ(liar.Insert("ab", 2, 5), 0);
    EXPECT_EQ(GetCapturedStdout(), "no add! 5,2,10\n");
    // The leaf is a local declared after liar and so is destroyed first; unhooking it keeps liar's
    // destructor from finding a pointer to it.
    liar.child[0] = nullptr;
}

TEST(NTree, ShowDumpsTheTree)
{
    ntree top;
    ndata left(&top, 1);
    ntree right(&top);
    ndata a(&right, 0), b(&right, 1);
    a.SizeTo(16);
    std::memcpy(a.data, "xyz", 3);
    a.len = 3;
    top.child[0] = &left;
    top.child[1] = &right;
    right.child[0] = &a;
    right.child[1] = &b;
    right.Resize();
    top.Resize();
    CaptureStdout();
    top.Show(0);
    // The indent is one space per level. The inner node shows its length, 3 + 2 = 5, ahead of its
    // own leaves, and the node Show is called on gets no line for its 7 bytes.
    EXPECT_EQ(GetCapturedStdout(), " 2(+2)\n 5\n  3(+0)\n  2(+2)\n");
    top.child[0] = top.child[1] = nullptr;
    right.child[0] = right.child[1] = nullptr;
}

TEST(NTree, LeafSizeToAndSplitTo)
{
    ndata leaf;
    leaf.SizeTo(1);
    EXPECT_EQ(leaf.max, 16);
    EXPECT_EQ(leaf.own, 1);
    leaf.SizeTo(17);
    EXPECT_EQ(leaf.max, 32);
    // A smaller request does not shrink the buffer: it stays at 32.
    leaf.SizeTo(5);
    EXPECT_EQ(leaf.max, 32);

    // Leaves filled by hand keep their line counts as the tree would: one per LF and CR.
    std::memcpy(leaf.data, "ab\ncd\nef", 8);
    leaf.len = 8;
    leaf.lines = 2;
    nplace *lf1 = new nplace(20), *lf2 = new nplace(21), *pos = new nplace(140);
    leaf.Attach(lf1, 2);
    leaf.Attach(lf2, 5);
    leaf.Attach(pos, 6);
    ndata other;
    other.SizeTo(4);
    std::memcpy(other.data, "\nZ", 2);
    other.len = 2;
    other.lines = 1;
    nplace *otherMark = new nplace(22);
    other.Attach(otherMark, 0);

    // Bytes from offset 4 on move to the front of the other leaf, along with their places and line
    // counts. The mark at 5 becomes offset 1, the position at 6 becomes 2, and the other leaf's
    // own mark shifts from 0 to 4 behind the four bytes that came in.
    leaf.SplitTo(&other, 4);
    EXPECT_EQ(std::string(leaf.data, leaf.len), "ab\nc");
    EXPECT_EQ(std::string(other.data, other.len), "d\nef\nZ");
    EXPECT_EQ(leaf.lines, 1);
    EXPECT_EQ(other.lines, 2);
    EXPECT_EQ(lf1->leaf, &leaf);
    EXPECT_EQ(lf2->leaf, &other);
    EXPECT_EQ(lf2->off, 1);
    EXPECT_EQ(pos->off, 2);
    EXPECT_EQ(otherMark->off, 4);

    // Splitting at 0 moves everything and leaves an empty leaf; the mark that had stayed behind
    // keeps its offset 2 in the other leaf.
    leaf.SplitTo(&other, 0);
    EXPECT_EQ(leaf.len, 0);
    EXPECT_EQ(std::string(other.data, other.len), "ab\ncd\nef\nZ");
    EXPECT_EQ(lf1->leaf, &other);
    EXPECT_EQ(lf1->off, 2);
    EXPECT_EQ(other.lines, 3);
    delete pos;  // positions belong to their creator; marks go with the leaf
}

// Uses a plain TestTree on the heap because a Doc deletes its places before the tree goes, and
// here the cursor has to outlive the tree.
TEST(NTree, FreeTreeDetachesPositions)
{
    TestTree *tree = new TestTree;
    tree->Insert(Lines(100, 30), 1);
    nplace *cursor = new nplace(140);
    tree->root->Attach(cursor, 500);
    delete tree;
    EXPECT_EQ(cursor->leaf, nullptr);
    EXPECT_EQ(cursor->CalcPlace(), -1);
    delete cursor;
}

TEST(NTree, DroppedNodesAndPlacesAreReused)
{
    // The pools hand a given-back slot out again before carving new ones.
    nplace *first = new nplace(140);
    // The address is kept as a number, since the pointer must not be used once the object is
    // deleted. No other place may be made between the delete and the next new, or it could take
    // the slot.
    uintptr_t firstSlot = reinterpret_cast<uintptr_t>(first);
    delete first;
    nplace *second = new nplace(141);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(second), firstSlot);
    delete second;

    ndata *leaf = GetND();
    uintptr_t leafSlot = reinterpret_cast<uintptr_t>(leaf);
    delete leaf;
    ndata *again = GetND();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(again), leafSlot);
    delete again;
}
