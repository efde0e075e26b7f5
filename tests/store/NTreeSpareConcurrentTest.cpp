// Spare pool memory: the pools' filler thread maps and faults in chunks and arena blocks while
// loading threads take them. Loads on several threads, each asking for spares before every load as
// the shell's reader does, use up many chunks and blocks, so takers and the filler meet often.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "store/NTree.h"
#include "store/NTreePool.h"
#include "support/TreeCheck.h"

namespace {

// Loads output-like blocks of text at the end of a tree of this thread's own, as a shell
// document receives them; returns the first fault.
std::string LoadLikeAReader(int seed, int blocks)
{
    TestTree tree;
    std::string model = "\n\n";
    for (int b = 0; b < blocks; b++) {
        std::string block;
        for (int line = 0; block.size() < 32768; line++)
            block += "thread " + std::to_string(seed) + " block " + std::to_string(b) + " line " +
                     std::to_string(line) + " ..................................\n";
        block.resize(32768 - static_cast<size_t>(b % 7));  // mostly a partial last leaf
        ntree::PrepareLoad();
        const int32 at = static_cast<int32>(model.size()) - 1;
        if (static_cast<ntree *>(tree.root)->Load(block.data(), static_cast<int32>(block.size()), at) !=
            static_cast<int32>(block.size()))
            return "a load was refused";
        Balance(&tree.root);
        model.insert(static_cast<size_t>(at), block);
    }
    if (tree.Text() != model)
        return "text differs from the model";
    return CheckTree(tree.root, true);
}

}  // namespace

TEST(NTreeSpareConcurrent, LoadsOnSeveralThreadsTakeSparesWhileTheyAreMade)
{
    const int32 before = LeafArena::MappedBlocks();
    constexpr int kThreads = 4;
    std::vector<std::string> faults(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back([t, &faults] { faults[static_cast<size_t>(t)] = LoadLikeAReader(t, 150); });
    for (std::thread &thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; t++)
        EXPECT_EQ(faults[static_cast<size_t>(t)], "") << "thread " << t;
    // Every tree is gone: blocks taken from the spares are unmapped like any other, and the spares
    // made ready meanwhile are not counted as mapped. The arena may keep the block it fills.
    EXPECT_LE(LeafArena::MappedBlocks(), before + 1);
}
