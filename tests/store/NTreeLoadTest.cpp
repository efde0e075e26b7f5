#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "store/NTree.h"
#include "store/NTreePool.h"
#include "support/TreeCheck.h"

namespace {

// The inner nodes with two children under node where one side holds more than twice the
// leaves of the other, as long as it holds more than one. (The root may have a single child.)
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

// Two identical trees with identical places: one gets the bytes through Load, the other through
// chunked Insert; afterwards they must hold the same text and places.
struct Twins {
    Twins(const std::string &body, const std::vector<std::pair<int32, int32>> &places)
    {
        for (TestTree *tree : {&loaded, &inserted}) {
            if (!body.empty())
                tree->Insert(body, 1);
            std::vector<nplace *> &mine = tree == &loaded ? loadedPlaces : insertedPlaces;
            for (auto [kind, at] : places) {
                nplace *place = new nplace(kind);
                EXPECT_EQ(tree->root->Attach(place, at), 1);
                mine.push_back(place);
            }
        }
    }

    ~Twins()
    {
        for (nplace *place : loadedPlaces)
            delete place;
        for (nplace *place : insertedPlaces)
            delete place;
    }

    // (kind, position) of every attached place, sorted.
    static std::vector<std::pair<int32, int32>> Marks(const nnode *root)
    {
        std::vector<std::pair<int32, int32>> marks;
        for (const nplace *place : PlacesOf(root))
            marks.emplace_back(place->kind, place->CalcPlace());
        std::sort(marks.begin(), marks.end());
        return marks;
    }

    void Expect(const std::string &what)
    {
        EXPECT_EQ(loaded.Text(), inserted.Text()) << what;
        EXPECT_EQ(Marks(loaded.root), Marks(inserted.root)) << what;
        for (size_t i = 0; i < loadedPlaces.size(); i++)
            EXPECT_EQ(loadedPlaces[i]->CalcPlace(), insertedPlaces[i]->CalcPlace()) << what << " place " << i;
        EXPECT_EQ(loaded.root->lines, inserted.root->lines) << what;
        EXPECT_EQ(CheckTree(loaded.root, true), "") << what;
    }

    TestTree loaded, inserted;
    std::vector<nplace *> loadedPlaces, insertedPlaces;
};

std::string Text(size_t size, uint32 seed)
{
    static const char alphabet[] = "abcdefghij klmnop\n\n\r\tXYZ\0";
    std::mt19937 random(seed);
    std::string text(size, ' ');
    for (char &c : text)
        c = alphabet[random() % (sizeof alphabet - 1)];
    return text;
}

}  // namespace

TEST(NTreeLoad, GivesWhatInsertingGives)
{
    struct Case {
        const char *what;
        std::string body;
        std::vector<std::pair<int32, int32>> places;  // kind, position before the load
        std::string bytes;
        int32 at;
    } cases[] = {
        {"into a new text", "", {{140, 1}, {0, 1}}, Text(5000, 1), 1},
        {"one byte", "abc", {{140, 2}}, "\n", 2},
        {"at 0", "abc", {{140, 0}, {141, 1}}, Text(300, 2), 0},
        {"inside a leaf, places around", Text(2000, 3), {{140, 700}, {141, 699}, {142, 701}, {20, 700}, {21, 50}},
         Text(10000, 4), 700},
        {"before the final sentinel", Text(3000, 5), {{140, 3001}, {150, 3000}}, Text(777, 6), 3001},
        {"CR LF pairs and NUL bytes", "x", {}, std::string("a\r\nb\0c\r\r\n\n", 11), 1},
        {"exactly one full leaf", "", {}, std::string(94, 'w'), 1},
        {"large", Text(100, 7), {{140, 50}}, Text(200000, 8), 50},
    };
    for (const Case &c : cases) {
        Twins twins(c.body, c.places);
        int32 n = static_cast<int32>(c.bytes.size());
        EXPECT_EQ(static_cast<ntree *>(twins.loaded.root)->Load(c.bytes.data(), n, c.at), n) << c.what;
        EXPECT_EQ(twins.inserted.Insert(c.bytes, c.at), n) << c.what;
        twins.Expect(c.what);
    }
}

TEST(NTreeLoad, SuccessiveBlocksAtTheSamePointStayBalanced)
{
    // The way a file arrives: block after block before the final sentinel, the load point behind.
    Twins twins("", {{0, 1}, {140, 1}});
    std::string file = Text(400000, 9);
    for (size_t at = 0; at < file.size(); at += 12345) {
        std::string block = file.substr(at, 12345);
        int32 n = static_cast<int32>(block.size());
        int32 point = twins.loadedPlaces[0]->CalcPlace();
        ASSERT_EQ(static_cast<ntree *>(twins.loaded.root)->Load(block.data(), n, point), n);
        ASSERT_EQ(CheckTree(twins.loaded.root, true), "") << at;
        // Each block is joined in by weight: no node anywhere is left lopsided.
        ASSERT_EQ(LopsidedNodes(twins.loaded.root), 0) << at;
        twins.inserted.Insert(block, twins.insertedPlaces[0]->CalcPlace());
    }
    twins.Expect("blocks");
    EXPECT_EQ(twins.loaded.Text(), "\n" + file + "\n");
    // Full leaves: about one leaf per LEAF_MAX bytes.
    EXPECT_LE(twins.loaded.root->leaves, static_cast<int32>(file.size() / LEAF_MAX + file.size() / 12345 + 2));

    // Editing goes on normally afterwards.
    TestTree &tree = twins.loaded;
    tree.Insert("typed", 200000);
    tree.Remove(1000, 150000);
    EXPECT_EQ(CheckTree(tree.root, true), "");
}

TEST(NTreeLoad, BuffersGoBackWhenTheTreeGoes)
{
    // Loaded leaves share large blocks; a block must be unmapped once no leaf uses it, whatever
    // the size of the last, partial leaf of each load.
    std::string text = Text(300000, 12);
    int32 before = LeafArena::MappedBlocks();
    for (int32 round = 0; round < 40; round++) {
        TestTree tree;
        int32 n = 250000 + round * 37;
        static_cast<ntree *>(tree.root)->Load(text.data(), n, 1);
        tree.Insert("edit", 5000);
        tree.Remove(100, 90000);
    }
    // The arena may keep the block it is filling.
    EXPECT_LE(LeafArena::MappedBlocks(), before + 1);
}

TEST(NTreeLoad, RefusesWhatInsertRefuses)
{
    TestTree tree;
    tree.Insert("abcdef", 1);
    ntree *root = static_cast<ntree *>(tree.root);
    struct Case {
        const char *what;
        const char *bytes;
        int32 n, at;
    } cases[] = {
        {"at len", "xy", 2, 8}, {"negative position", "xy", 2, -1}, {"null bytes", nullptr, 2, 1},
        {"no bytes", "xy", 0, 1}, {"negative count", "xy", -4, 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(root->Load(c.bytes, c.n, c.at), 0) << c.what;
        EXPECT_EQ(tree.Text(), "\nabcdef\n") << c.what;
    }

    // Only a root takes a load: a subtree cannot restore the balance above itself.
    ntree inner;
    ntree top;
    inner.dad = &top;
    ndata leaf(&inner, 1);
    inner.child[0] = &leaf;
    inner.Resize();
    EXPECT_EQ(inner.Load("ab", 2, 0), 0);
    EXPECT_EQ(inner.len, 2);
    inner.child[0] = nullptr;
}
