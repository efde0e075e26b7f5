// LineWalk against the searches it replaces: for every start, each line it reads (length and
// first bytes) must be what finding the next line mark from the root and fetching the bytes gives,
// on trees fragmented by edits, with empty leaves, CR and CR LF, and through a tree of another
// make (walked by its FindNext and Fetch).

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "store/NTree.h"
#include "store/NTreeWalk.h"
#include "support/TreeCheck.h"

namespace {

// A node that answers every call through another tree: the walk cannot see its leaves.
class Forwarder : public nnode {
public:
    explicit Forwarder(nnode *inner) : nnode(nullptr), fInner(inner)
    {
        type = 1;
        len = inner->len;
        lines = inner->lines;
        leaves = inner->leaves;
    }
    int32 Resize() override { return fInner->Resize(); }
    int32 Insert(const char *t, int32 n, int32 at) override { return fInner->Insert(t, n, at); }
    int32 Fetch(char *b, int32 n, int32 from) const override { return fInner->Fetch(b, n, from); }
    int32 Remove(int32 from, int32 to) override { return fInner->Remove(from, to); }
    int32 Count(int32 k, int32 from, int32 to) const override { return fInner->Count(k, from, to); }
    int32 Attach(nplace *p, int32 at) override { return fInner->Attach(p, at); }
    nplace *FindPrev(int32 k, int32 at) override { return fInner->FindPrev(k, at); }
    nplace *FindNext(int32 k, int32 from, int32 n) override { return fInner->FindNext(k, from, n); }
    nplace *Resolve(int32 k, int32 at) override { return fInner->Resolve(k, at); }

private:
    nnode *fInner;
};

void CheckWalks(nnode *root, std::mt19937 &random)
{
    const int32 caps[] = {0, 1, 7, 200, 400};
    for (int32 trial = 0; trial < 40; trial++) {
        int32 n = 1 + (int32)(random() % (uint32)(root->lines + 1));
        int32 cap = caps[random() % 5];
        LineWalk walk(root, n);
        nplace *mark = root->FindNext(PLACE_LINE_MARK, -1, n);
        ASSERT_EQ(walk.At(), mark ? mark->pos : -1) << "mark " << n;
        if (!mark)
            continue;
        int32 at = mark->pos;
        // Long enough to cross many leaves; the last line only when the walk starts near it.
        for (int32 line = 0; line < 300; line++) {
            std::string got((size_t)(cap + 8), '#'), expect = got;
            int32 length = walk.NextLine(got.data(), cap);
            nplace *next = root->FindNext(PLACE_LINE_MARK, at + 1, 1);
            if (!next) {
                ASSERT_EQ(length, -1) << "after " << at;
                ASSERT_EQ(walk.At(), at);
                break;
            }
            ASSERT_EQ(length, next->pos - at) << "after " << at;
            root->Fetch(expect.data(), length < cap ? length : cap, at + 1);
            ASSERT_EQ(got, expect) << "after " << at;
            at = next->pos;
            ASSERT_EQ(walk.At(), at);
        }
    }
}

}  // namespace

TEST(LineWalk, ReadsTheLinesTheSearchesFind)
{
    std::mt19937 random(4);
    static const char alphabet[] = "ab\n\r\n  xyz\t";
    for (int32 round = 0; round < 30; round++) {
        SCOPED_TRACE(round);
        TestTree tree;
        for (int32 edit = 0; edit < 60; edit++) {
            std::string text((size_t)(1 + random() % 300), ' ');
            for (char &c : text)
                c = alphabet[random() % (sizeof alphabet - 1)];
            tree.Insert(text, 1 + (int32)(random() % (uint32)(tree.root->len - 1)));
            if (random() % 3 == 0) {
                int32 from = 1 + (int32)(random() % (uint32)(tree.root->len - 1));
                // Both sentinel bytes stay, as in a document.
                tree.Remove(from, std::min(from + (int32)(random() % 200), tree.root->len - 1));
            }
        }
        // A leaf emptied by a removal but kept for the position on it.
        nplace *position = new nplace(140);
        tree.root->Attach(position, tree.root->len / 2);
        CheckWalks(tree.root, random);
        Forwarder other(tree.root);
        CheckWalks(&other, random);
        delete position;
        if (HasFatalFailure())
            return;
    }
}

TEST(LineWalk, NoMarkToStartAt)
{
    TestTree tree;
    EXPECT_EQ(LineWalk(tree.root, 0).At(), -1);
    EXPECT_EQ(LineWalk(tree.root, 3).At(), -1);  // LF LF has two marks
    LineWalk last(tree.root, 2);
    EXPECT_EQ(last.At(), 1);
    char buf[4];
    EXPECT_EQ(last.NextLine(buf, 4), -1);
    EXPECT_EQ(LineWalk(nullptr, 1).At(), -1);
}
