// Line marks are the break bytes; a search hands out a stand-in place of the calling thread for
// the mark it finds, and a caller may hold several at once. Threads searching trees of their own
// at the same time must each read their own answers, never another thread's.

#include <gtest/gtest.h>

#include <future>
#include <random>
#include <string>
#include <vector>

#include "store/NTree.h"
#include "support/TreeCheck.h"

namespace {

constexpr int kHeld = 16;  // as many answers as a thread may hold at once

// Searches line marks in a tree of this thread's own, holding kHeld answers at a time before
// reading them back; returns the first wrong answer, or an empty string.
std::string SearchAlone(uint32 seed, int rounds)
{
    std::mt19937 random(seed);
    std::string body;
    for (int i = 0; i < 3000; i++)
        body += std::string(random() % 5, 'x') + (random() % 4 ? '\n' : '\r');
    TestTree tree;
    tree.Insert(body, 1);
    const std::string text = tree.Text();
    std::vector<int32> breaks;
    for (int32 p = 0; p < static_cast<int32>(text.size()); p++)
        if (text[static_cast<size_t>(p)] == '\n' || text[static_cast<size_t>(p)] == '\r')
            breaks.push_back(p);
    const int32 lines = static_cast<int32>(breaks.size());
    for (int round = 0; round < rounds; round++) {
        nplace *held[kHeld];
        int32 expect[kHeld];
        for (int k = 0; k < kHeld; k++) {
            int32 n = 1 + static_cast<int32>(random() % static_cast<uint32>(lines));
            if (k % 2 == 0) {
                held[k] = tree.root->FindNext(PLACE_LINE_MARK, -1, n);
            } else {
                // The mark at or before the n-th break is that break itself.
                held[k] = tree.root->FindPrev(PLACE_LINE_MARK, breaks[static_cast<size_t>(n - 1)]);
            }
            expect[k] = breaks[static_cast<size_t>(n - 1)];
        }
        for (int k = 0; k < kHeld; k++) {
            if (!held[k])
                return "a search found no mark";
            if (held[k]->kind != PLACE_LINE_MARK || held[k]->pos != expect[k] ||
                held[k]->CalcPlace() != expect[k])
                return "a held answer changed: " + std::to_string(held[k]->pos) + " for " +
                       std::to_string(expect[k]);
        }
    }
    return CheckTree(tree.root, true);
}

}  // namespace

TEST(NTreeMarksConcurrent, ThreadsHoldTheirOwnAnswers)
{
    std::vector<std::future<std::string>> runs;
    for (uint32 seed = 1; seed <= 4; seed++)
        runs.push_back(std::async(std::launch::async, SearchAlone, seed, 400));
    for (auto &run : runs)
        EXPECT_EQ(run.get(), "");
}
