// The node and place pools are shared by every document, and documents run on threads of their
// own: trees built, edited and freed on several threads at once, and trees freed on another thread
// than the one that built them, must neither race nor lose or share a node.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "store/NTree.h"
#include "support/TreeCheck.h"

namespace {

// Random edits on a tree of this thread's own, checked against a string; returns the first fault.
std::string EditAlone(uint32 seed, int steps)
{
    std::mt19937 random(seed);
    TestTree tree;
    std::string model = "\n\n";
    for (int step = 0; step < steps; step++) {
        int32 len = static_cast<int32>(model.size());
        int32 at = static_cast<int32>(random() % static_cast<uint32>(len - 1)) + 1;
        switch (random() % 3) {
        case 0: {
            std::string text(1 + random() % 200, static_cast<char>('a' + random() % 26));
            text[random() % text.size()] = '\n';
            tree.Insert(text, at);
            model.insert(static_cast<size_t>(at), text);
            break;
        }
        case 1: {
            std::string text(1 + random() % 3000, 'L');
            for (size_t i = 0; i < text.size(); i += 37)
                text[i] = '\n';
            static_cast<ntree *>(tree.root)->Load(text.data(), static_cast<int32>(text.size()), at);
            Balance(&tree.root);
            model.insert(static_cast<size_t>(at), text);
            break;
        }
        default: {
            int32 to = std::min(len - 1, at + static_cast<int32>(random() % 500));
            tree.Remove(at, to);
            model.erase(static_cast<size_t>(at), static_cast<size_t>(to - at));
            break;
        }
        }
    }
    if (tree.Text() != model)
        return "text differs from the model";
    return CheckTree(tree.root, true);
}

}  // namespace

TEST(NTreePoolConcurrent, TreesOnSeveralThreadsAtOnce)
{
    constexpr int kThreads = 4;
    std::vector<std::string> faults(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back([t, &faults] { faults[static_cast<size_t>(t)] = EditAlone(100 + t, 1500); });
    for (std::thread &thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; t++)
        EXPECT_EQ(faults[static_cast<size_t>(t)], "") << "thread " << t;
}

TEST(NTreePoolConcurrent, TreesFreedOnAnotherThread)
{
    // Builders hand their trees over to one freeing thread while they go on building.
    constexpr int kBuilders = 3;
    constexpr int kTrees = 20;
    std::vector<std::promise<nnode *>> built(kBuilders * kTrees);
    std::vector<std::future<nnode *>> arrivals;
    for (std::promise<nnode *> &promise : built)
        arrivals.push_back(promise.get_future());
    std::vector<std::thread> builders;
    for (int b = 0; b < kBuilders; b++) {
        builders.emplace_back([b, &built] {
            std::string text;
            for (int line = 0; line < 300; line++)
                text += "builder " + std::to_string(b) + " line " + std::to_string(line) + "\n";
            for (int k = 0; k < kTrees; k++) {
                TestTree tree;
                tree.Insert(text, 1);
                nnode *root = tree.root;
                tree.root = nullptr;  // handed over, not freed here
                built[static_cast<size_t>(b * kTrees + k)].set_value(root);
            }
        });
    }
    std::string fault;
    std::thread freer([&] {
        for (std::future<nnode *> &arriving : arrivals) {
            if (arriving.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
                fault = "a tree never arrived";
                return;
            }
            nnode *root = arriving.get();
            if (fault.empty())
                fault = CheckTree(root, true);
            FreeTree(&root);
        }
    });
    for (std::thread &builder : builders)
        builder.join();
    freer.join();
    EXPECT_EQ(fault, "");
}
