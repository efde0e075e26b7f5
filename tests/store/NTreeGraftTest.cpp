// Blocks built away from the tree and grafted in: the same text, line marks and places as
// inserting the bytes, a balanced tree, and the blocks' memory given back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "store/NTree.h"
#include "store/NTreeBlock.h"
#include "store/NTreeInternal.h"
#include "store/NTreePool.h"
#include "support/TreeCheck.h"

namespace {

std::string Text(size_t size, uint32 seed)
{
    static const char alphabet[] = "abcdefghij klmnop\n\n\r\tXYZ\0";
    std::mt19937 random(seed);
    std::string text(size, ' ');
    for (char &c : text)
        c = alphabet[random() % (sizeof alphabet - 1)];
    return text;
}

// Reads bytes into a block as the shell's reader does: into the memory Reserve hands out, as
// many reserves as the bytes need, one block each.
std::vector<LeafBlock *> Blocks(const std::string &bytes, int32 want)
{
    std::vector<LeafBlock *> blocks;
    for (size_t at = 0; at < bytes.size();) {
        LeafBlock *block = new LeafBlock;
        int32 room = 0;
        char *into = block->Reserve(want, &room);
        EXPECT_GE(room, LEAF_MAX);
        const size_t n = std::min<size_t>(size_t(std::min(room, want)), bytes.size() - at);
        std::memcpy(into, bytes.data() + at, n);
        block->Build(int32(n));
        EXPECT_EQ(block->Size(), int32(n));
        blocks.push_back(block);
        at += n;
    }
    return blocks;
}

std::vector<std::pair<int32, int32>> Marks(const nnode *root)
{
    std::vector<std::pair<int32, int32>> marks;
    for (const nplace *place : PlacesOf(root))
        marks.emplace_back(place->kind, place->CalcPlace());
    std::sort(marks.begin(), marks.end());
    return marks;
}

int32 LopsidedNodes(const nnode *node)
{
    if (!node || node->type == 0)
        return 0;
    const ntree *inner = static_cast<const ntree *>(node);
    const int32 w0 = inner->child[0] ? inner->child[0]->leaves : 0;
    const int32 w1 = inner->child[1] ? inner->child[1]->leaves : 0;
    const bool lopsided = inner->child[0] && inner->child[1] &&
                          ((w1 > 1 && w1 > 2 * w0) || (w0 > 1 && w0 > 2 * w1));
    return (lopsided ? 1 : 0) + LopsidedNodes(inner->child[0]) + LopsidedNodes(inner->child[1]);
}

}  // namespace

TEST(NTreeGraft, GivesWhatInsertingGives)
{
    struct Case {
        const char *what;
        std::string body;
        std::vector<std::pair<int32, int32>> places;  // kind, position before the graft
        std::string bytes;
        int32 at;
        int32 want;  // bytes per block
    } cases[] = {
        {"into a new text", "", {{140, 1}, {0, 1}}, Text(5000, 1), 1, 32768},
        {"one byte", "abc", {{140, 2}}, "\n", 2, 32768},
        {"at 0", "abc", {{140, 0}, {141, 1}}, Text(300, 2), 0, 32768},
        {"inside a leaf, places around", Text(2000, 3),
         {{140, 700}, {141, 699}, {142, 701}, {20, 700}, {21, 50}}, Text(10000, 4), 700, 32768},
        {"at a leaf's first byte", Text(2000, 13), {{140, 1}, {141, 2}}, Text(500, 14), 1, 32768},
        {"before the final sentinel", Text(3000, 5), {{140, 3001}, {150, 3000}}, Text(777, 6), 3001, 32768},
        {"CR LF pairs and NUL bytes", "x", {}, std::string("a\r\nb\0c\r\r\n\n", 11), 1, 32768},
        {"exactly one full leaf", "", {}, std::string(LEAF_MAX, '\n'), 1, 32768},
        {"one byte past a leaf", "", {}, std::string(LEAF_MAX + 1, 'w'), 1, 32768},
        {"many small blocks", Text(100, 7), {{140, 50}, {3, 50}}, Text(20000, 8), 50, 150},
        {"large blocks", Text(100, 9), {{140, 50}}, Text(200000, 10), 50, 32768},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TestTree grafted, inserted;
        std::vector<nplace *> mine[2];
        for (int t = 0; t < 2; t++) {
            TestTree &tree = t == 0 ? grafted : inserted;
            if (!c.body.empty())
                tree.Insert(c.body, 1);
            for (auto [kind, at] : c.places) {
                nplace *place = new nplace(kind);
                ASSERT_EQ(tree.root->Attach(place, at), 1);
                mine[t].push_back(place);
            }
        }
        int32 at = c.at;
        for (LeafBlock *block : Blocks(c.bytes, c.want)) {
            const int32 n = block->Size();
            ASSERT_EQ(Graft(static_cast<ntree *>(grafted.root), block, at), n);
            EXPECT_EQ(block->Size(), 0) << "a grafted block is left empty";
            Balance(&grafted.root);
            ASSERT_EQ(CheckTree(grafted.root, true), "");
            at += n;
            delete block;  // holds nothing now: the tree keeps the leaves
        }
        inserted.Insert(c.bytes, c.at);
        EXPECT_EQ(grafted.Text(), inserted.Text());
        EXPECT_EQ(Marks(grafted.root), Marks(inserted.root));
        for (size_t i = 0; i < mine[0].size(); i++)
            EXPECT_EQ(mine[0][i]->CalcPlace(), mine[1][i]->CalcPlace()) << "place " << i;
        EXPECT_EQ(grafted.root->lines, inserted.root->lines);
        EXPECT_EQ(LopsidedNodes(grafted.root), 0);
        // (Character marks die with their bytes: the places go before the edits below.)
        for (auto &list : mine)
            for (nplace *place : list)
                delete place;
        // Editing goes on normally afterwards.
        const int32 middle = grafted.root->len / 2;
        grafted.Insert("typed\n", middle);
        inserted.Insert("typed\n", middle);
        grafted.Remove(1, middle);
        inserted.Remove(1, middle);
        EXPECT_EQ(grafted.Text(), inserted.Text());
        EXPECT_EQ(CheckTree(grafted.root, true), "");
    }
}

TEST(NTreeGraft, StreamAtTheSamePointStaysBalanced)
{
    // The way a command's output arrives: block after block at a point that moves behind them.
    TestTree tree;
    tree.Insert("$ make\n", 1);
    nplace *point = new nplace(128);
    ASSERT_EQ(tree.root->Attach(point, 8), 1);
    std::string output = Text(600000, 11);
    for (LeafBlock *block : Blocks(output, 32768)) {
        const int32 n = block->Size();
        ASSERT_EQ(Graft(static_cast<ntree *>(tree.root), block, point->CalcPlace()), n);
        Balance(&tree.root);
        ASSERT_EQ(LopsidedNodes(tree.root), 0);
        delete block;
    }
    EXPECT_EQ(tree.Text(), "\n$ make\n" + output + "\n");
    EXPECT_EQ(point->CalcPlace(), int32(8 + output.size()));
    EXPECT_EQ(CheckTree(tree.root, true), "");
    delete point;
}

TEST(NTreeGraft, RefusesAndLeavesTheBlockAsItWas)
{
    TestTree tree;
    tree.Insert("abcdef", 1);
    ntree *root = static_cast<ntree *>(tree.root);
    LeafBlock empty;
    std::vector<LeafBlock *> blocks = Blocks("xyz\n", 32768);
    LeafBlock *block = blocks[0];
    struct Case {
        const char *what;
        LeafBlock *block;
        int32 at;
    } cases[] = {
        {"at len", block, 8}, {"negative position", block, -1}, {"nothing built", &empty, 1},
        {"no block", nullptr, 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Graft(root, c.block, c.at), 0) << c.what;
        EXPECT_EQ(tree.Text(), "\nabcdef\n") << c.what;
        EXPECT_EQ(block->Size(), 4) << c.what;
    }
    // Only a root takes a graft: a subtree cannot restore the balance above itself.
    ntree inner;
    ntree top;
    inner.dad = &top;
    ndata leaf(&inner, 1);
    inner.child[0] = &leaf;
    inner.Resize();
    EXPECT_EQ(Graft(&inner, block, 0), 0);
    EXPECT_EQ(inner.len, 2);
    inner.child[0] = nullptr;
    EXPECT_EQ(block->Size(), 4);

    EXPECT_EQ(Graft(root, block, 1), 4);
    EXPECT_EQ(tree.Text(), "\nxyz\nabcdef\n");
    delete block;
}

TEST(NTreeGraft, MemoryGoesBackWhateverBecomesOfTheBlock)
{
    // Reserved and never built, built and never grafted, built short of its room, grafted and
    // then freed with the tree: the arena's blocks are unmapped once no leaf uses them.
    const std::string text = Text(40000, 12);
    const int32 before = LeafArena::MappedBlocks();
    for (int32 round = 0; round < 200; round++) {
        LeafBlock block;
        int32 room = 0;
        char *into = block.Reserve(32768, &room);
        const int32 n = std::min<int32>(room, 1 + round * 163 % 32768);
        std::memcpy(into, text.data(), size_t(n));
        switch (round % 4) {
        case 0:
            break;  // the destructor gives the reserve back
        case 1:
            block.Build(n);
            break;  // the destructor frees the leaves
        case 2:
            block.Build(0);
            EXPECT_EQ(block.Size(), 0);
            break;
        default: {
            block.Build(n);
            TestTree tree;
            ASSERT_EQ(Graft(static_cast<ntree *>(tree.root), &block, 1), n);
            tree.Remove(1, 1 + n / 2);
            break;
        }
        }
    }
    // The arena may keep the block it is filling.
    EXPECT_LE(LeafArena::MappedBlocks(), before + 1);
}

TEST(NTreeGraft, ShortBlocksKeptInATreeCostOnlyWhatTheyHold)
{
    // A shell document that stays open through many commands with short outputs: each output
    // is read into a large reserve, and only its first leaves stay in the tree. The unused part
    // of every reserve must be taken up again, or each command pins a reserve's worth of memory.
    const std::string text = Text(200, 7);
    const int32 before = LeafArena::MappedBlocks();
    TestTree tree;
    for (int32 round = 0; round < 400; round++) {
        LeafBlock block;
        int32 room = 0;
        char *into = block.Reserve(32768, &room);
        std::memcpy(into, text.data(), text.size());
        block.Build(int32(text.size()));
        ASSERT_EQ(Graft(static_cast<ntree *>(tree.root), &block, 1), int32(text.size()));
    }
    // 400 reserves of 32 KB would need seven 2 MB blocks; the 80 KB kept fits in one.
    EXPECT_LE(LeafArena::MappedBlocks(), before + 1);
    EXPECT_EQ(tree.root->len, int32(2 + 400 * text.size()));
}

TEST(NTreeGraft, CountBreaksAgreesWithAPlainCount)
{
    // Lengths around the sixteen-byte steps and the point where the lanes are summed, texts
    // of breaks only (every lane at its most) and of mixed bytes, at every alignment.
    const std::string mixed = Text(4096, 15);
    const std::string breaks = std::string(2048, '\n') + std::string(2048, '\r');
    for (const std::string *text : {&mixed, &breaks}) {
        for (int32 n : {0, 1, 15, 16, 17, 95, 96, 97, 495, 496, 497, 511, 1000, 4000}) {
            for (int32 from : {0, 1, 7, 15}) {
                int32 plain = 0;
                for (int32 i = from; i < from + n; i++)
                    plain += (*text)[size_t(i)] == '\n' || (*text)[size_t(i)] == '\r';
                EXPECT_EQ(ntree_detail::CountBreaks(text->data() + from, n), plain) << n << " from " << from;
            }
        }
    }
}
