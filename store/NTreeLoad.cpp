// Bulk loading: a block of text goes into the tree as full leaves spliced in as one balanced
// subtree, with the same bytes, line marks and places that inserting it in chunks would give.

#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "store/NTree.h"
#include "store/NTreeInternal.h"
#include "store/NTreePool.h"

using namespace ntree_detail;

namespace {

ntree *AsInner(nnode *node)
{
    return static_cast<ntree *>(node);
}

int32 LeavesOf(const nnode *node)
{
    return node ? node->leaves : 0;
}

bool Unbalanced(const ntree *node)
{
    int32 w0 = LeavesOf(node->child[0]);
    int32 w1 = LeavesOf(node->child[1]);
    return (w1 > 1 && w1 > 2 * w0) || (w0 > 1 && w0 > 2 * w1);
}

// Hands out pooled nodes and places taken from their pools in batches, one lock per batch.
class Supply {
public:
    ntree *Inner()
    {
        void *slot = Take(InnerPool(), fInner);
        return ::new (slot) ntree();
    }

    ndata *Leaf()
    {
        void *slot = Take(LeafPool(), fLeaves);
        return ::new (slot) ndata();
    }

    nplace *Mark()
    {
        void *slot = Take(PlacePool(), fMarks);
        return ::new (slot) nplace(PLACE_LINE_MARK);
    }

    // Slots taken and not used go back to their pools.
    ~Supply()
    {
        GiveBack(InnerPool(), fInner);
        GiveBack(LeafPool(), fLeaves);
        GiveBack(PlacePool(), fMarks);
    }

    // Inner nodes released by a rebuild are used again before the pool is asked.
    void Reuse(ntree *node)
    {
        node->~ntree();
        *reinterpret_cast<void **>(node) = fInner;
        fInner = node;
    }

private:
    static constexpr int32 kBatch = 256;

    static void *Take(SlotPool &pool, void *&chain)
    {
        if (!chain)
            chain = pool.TakeChain(kBatch);
        void *slot = chain;
        chain = SlotPool::Next(slot);
        return slot;
    }

    static void GiveBack(SlotPool &pool, void *chain)
    {
        while (chain) {
            void *next = SlotPool::Next(chain);
            pool.Give(chain);
            chain = next;
        }
    }

    void *fInner = nullptr;
    void *fLeaves = nullptr;
    void *fMarks = nullptr;
};

// A perfectly balanced subtree over leaves[lo .. hi-1] (hi - lo >= 1), with counts resized.
nnode *BuildOver(nnode **leaves, int32 lo, int32 hi, nnode *dad, Supply &supply, ntree *top = nullptr)
{
    if (hi - lo == 1 && !top) {
        leaves[lo]->dad = dad;
        return leaves[lo];
    }
    ntree *node = top ? top : supply.Inner();
    node->dad = dad;
    if (hi - lo == 1) {
        node->child[0] = leaves[lo];
        node->child[1] = nullptr;
        leaves[lo]->dad = node;
    } else {
        int32 mid = lo + (hi - lo) / 2;
        node->child[0] = BuildOver(leaves, lo, mid, node, supply);
        node->child[1] = BuildOver(leaves, mid, hi, node, supply);
    }
    node->len = 0;
    node->lines = 0;
    node->leaves = 0;
    for (nnode *c : node->child) {
        if (c) {
            node->len += c->len;
            node->lines += c->lines;
            node->leaves += c->leaves;
        }
    }
    return node;
}

// Rebuilds the subtree under top as a perfectly balanced one over the same leaves, in order;
// top stays its root object, its other inner nodes are reused.
void Rebuild(ntree *top, Supply &supply)
{
    std::vector<nnode *> leaves;
    leaves.reserve(static_cast<size_t>(top->leaves));
    std::vector<nnode *> pending;
    for (int32 i = 1; i >= 0; i--)
        if (top->child[i])
            pending.push_back(top->child[i]);
    while (!pending.empty()) {
        nnode *node = pending.back();
        pending.pop_back();
        if (node->type == 0) {
            leaves.push_back(node);
            continue;
        }
        ntree *inner = AsInner(node);
        for (int32 i = 1; i >= 0; i--)
            if (inner->child[i])
                pending.push_back(inner->child[i]);
        supply.Reuse(inner);
    }
    if (leaves.empty())
        return;
    BuildOver(leaves.data(), 0, static_cast<int32>(leaves.size()), top->dad, supply, top);
}

}  // namespace

int32 ntree::Load(const char *bytes, int32 n, int32 at)
{
    if (dad || !bytes || n <= 0 || at < 0 || at >= len || n > INT32_MAX - len)
        return 0;

    // The leaf holding the byte at at, and the slot it sits in.
    nnode *node = this;
    nnode **slot = nullptr;
    int32 off = at;
    while (node->type != 0) {
        ntree *inner = AsInner(node);
        int32 first = inner->child[0] ? inner->child[0]->len : 0;
        int32 which = (inner->child[0] && off < first) ? 0 : 1;
        if (which == 1)
            off -= first;
        slot = &inner->child[which];
        node = *slot;
        if (!node)
            return 0;
    }
    ndata *old = static_cast<ndata *>(node);
    ntree *parent = AsInner(old->dad);

    // The new text is the old leaf's head, the bytes, then the old leaf's tail, cut into full
    // leaves; only the last may be shorter.
    int64 total = static_cast<int64>(old->len) + n;
    int32 count = static_cast<int32>((total + LEAF_MAX - 1) / LEAF_MAX);
    Supply supply;
    std::vector<nnode *> leaves(static_cast<size_t>(count));
    LeafArena &arena = LeafArena::Shared();
    char *run = nullptr;
    int32 runLeft = 0;
    for (int32 i = 0; i < count; i++) {
        ndata *leaf = supply.Leaf();
        int32 size = static_cast<int32>(total - static_cast<int64>(i) * LEAF_MAX);
        if (size > LEAF_MAX)
            size = LEAF_MAX;
        int32 room = (size + 15) & ~15;
        if (room == LEAF_MAX) {
            if (runLeft == 0)
                run = arena.TakeRun(LEAF_MAX, count - i, &runLeft);
            leaf->data = run;
            run += LEAF_MAX;
            runLeft--;
            leaf->max = LEAF_MAX;
            leaf->own = 0;
        } else {
            leaf->SizeTo(room);
        }
        leaf->len = size;
        leaves[static_cast<size_t>(i)] = leaf;
    }

    // Copy the stream [head | bytes | tail] into the leaves.
    auto put = [&](const char *from, int64 streamAt, int64 length) {
        while (length > 0) {
            ndata *leaf = static_cast<ndata *>(leaves[static_cast<size_t>(streamAt / LEAF_MAX)]);
            int64 inLeaf = streamAt % LEAF_MAX;
            int64 take = LEAF_MAX - inLeaf < length ? LEAF_MAX - inLeaf : length;
            std::memcpy(leaf->data + inLeaf, from, static_cast<size_t>(take));
            from += take;
            streamAt += take;
            length -= take;
        }
    };
    put(old->data, 0, off);
    put(bytes, off, n);
    put(old->data + off, static_cast<int64>(off) + n, old->len - off);

    // The old leaf's places keep their bytes, in attachment order; then a new mark for every line
    // break of the new bytes, in order.
    for (int32 i = 0; i < old->places->count; i++) {
        nplace *place = PlaceAt(old->places, i);
        int64 streamAt = place->off < off ? place->off : static_cast<int64>(place->off) + n;
        ndata *leaf = static_cast<ndata *>(leaves[static_cast<size_t>(streamAt / LEAF_MAX)]);
        place->leaf = leaf;
        place->off = static_cast<int32>(streamAt % LEAF_MAX);
        PushPlace(leaf->places, place);
        if (place->kind == PLACE_LINE_MARK)
            leaf->lines++;
    }
    old->places->count = 0;
    int32 marks = 0;
    for (int32 i = 0; i < n; i++) {
        if (!IsLineBreak(bytes[i]))
            continue;
        int64 streamAt = static_cast<int64>(off) + i;
        ndata *leaf = static_cast<ndata *>(leaves[static_cast<size_t>(streamAt / LEAF_MAX)]);
        nplace *mark = supply.Mark();
        mark->leaf = leaf;
        mark->off = static_cast<int32>(streamAt % LEAF_MAX);
        PushPlace(leaf->places, mark);
        leaf->lines++;
        marks++;
    }

    // Splice the new subtree in place of the old leaf and bring the counts above it up to date.
    *slot = BuildOver(leaves.data(), 0, count, parent, supply);
    delete old;
    for (nnode *up = parent; up; up = up->dad) {
        up->len += n;
        up->lines += marks;
        up->leaves += count - 1;
    }

    // Restore the balance above the splice point: the highest node that the new leaves put out of
    // balance is rebuilt over its leaves, which balances every node below it as well.
    ntree *worst = nullptr;
    for (nnode *up = parent; up; up = up->dad)
        if (Unbalanced(AsInner(up)))
            worst = AsInner(up);
    if (worst)
        Rebuild(worst, supply);
    return n;
}
