// SpanWalk: the runs it hands out, in either direction, put together are the bytes Fetch gives for
// the range, each at the position it says, on trees loaded in one piece (long runs) and edited into
// small leaves, and through a tree of another make.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "store/NTree.h"
#include "store/NTreeSpans.h"
#include "support/TreeCheck.h"

namespace {

class Forwarder : public nnode {
public:
    explicit Forwarder(nnode *inner) : nnode(nullptr), fInner(inner)
    {
        type = 1;
        len = inner->len;
    }
    int32 Resize() override { return len; }
    int32 Insert(const char *, int32, int32) override { return 0; }
    int32 Fetch(char *b, int32 n, int32 from) const override { return fInner->Fetch(b, n, from); }
    int32 Remove(int32, int32) override { return 0; }
    int32 Count(int32 k, int32 from, int32 to) const override { return fInner->Count(k, from, to); }
    int32 Attach(nplace *, int32) override { return 0; }
    nplace *FindPrev(int32 k, int32 at) override { return fInner->FindPrev(k, at); }
    nplace *FindNext(int32 k, int32 from, int32 n) override { return fInner->FindNext(k, from, n); }
    nplace *Resolve(int32, int32) override { return nullptr; }

private:
    nnode *fInner;
};

// The runs of from .. to-1 put together, checking that each sits where it says and that they
// come in order without gaps; count receives the number of runs.
std::string Gather(nnode *root, int32 from, int32 to, bool backward, int32 *count)
{
    SpanWalk walk(root, from, to, backward);
    std::string text;
    const char *bytes;
    int32 length, start;
    int32 next = backward ? std::min(to, root->len) : std::max(from, 0);
    *count = 0;
    while (walk.Next(&bytes, &length, &start)) {
        EXPECT_GT(length, 0);
        if (backward) {
            EXPECT_EQ(start + length, next);
            text.insert(0, bytes, (size_t)length);
            next = start;
        } else {
            EXPECT_EQ(start, next);
            text.append(bytes, (size_t)length);
            next = start + length;
        }
        ++*count;
    }
    return text;
}

}  // namespace

TEST(SpanWalk, RunsMakeUpTheRange)
{
    std::mt19937 random(6);
    for (int32 round = 0; round < 20; round++) {
        SCOPED_TRACE(round);
        TestTree tree;
        std::string text((size_t)(1 + random() % 20000), ' ');
        for (char &c : text)
            c = char('a' + random() % 26);
        static_cast<ntree *>(tree.root)->Load(text.data(), (int32)text.size(), 1);
        Balance(&tree.root);
        if (round % 2) {
            for (int32 edit = 0; edit < 100; edit++) {
                int32 at = 1 + (int32)(random() % (uint32)(tree.root->len - 1));
                if (random() % 2)
                    tree.Insert(std::string(1 + random() % 40, 'Z'), at);
                else
                    tree.Remove(at, std::min(at + 1 + (int32)(random() % 40), tree.root->len - 1));
            }
        }
        const std::string all = tree.Text();
        Forwarder other(tree.root);
        for (int32 q = 0; q < 30; q++) {
            int32 from = (int32)(random() % (uint32)(all.size() + 10)) - 5;
            int32 to = (int32)(random() % (uint32)(all.size() + 10)) - 5;
            const int32 a = std::clamp(from, 0, (int32)all.size()), b = std::clamp(to, 0, (int32)all.size());
            const std::string expect = b > a ? all.substr((size_t)a, (size_t)(b - a)) : "";
            int32 runs = 0;
            for (bool backward : {false, true}) {
                ASSERT_EQ(Gather(tree.root, from, to, backward, &runs), expect) << from << ".." << to;
                ASSERT_EQ(Gather(&other, from, to, backward, &runs), expect) << from << ".." << to;
            }
        }
        // A text loaded in one piece and not edited comes in few runs, not a run per leaf.
        if (round % 2 == 0 && tree.root->leaves > 8) {
            int32 runs = 0;
            Gather(tree.root, 0, tree.root->len, false, &runs);
            EXPECT_LT(runs, tree.root->leaves / 4);
        }
    }
}
