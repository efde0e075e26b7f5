// Bulk loading: a block of text goes into the tree as full leaves spliced in as one balanced
// subtree, with the same bytes, line marks and places that inserting it in chunks would give.
// A LeafBlock's subtree is built ahead, away from the tree, and grafted in the same way.

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "store/NTree.h"
#include "store/NTreeBlock.h"
#include "store/NTreeInternal.h"
#include "store/NTreePool.h"

using namespace ntree_detail;

namespace {

bool Unbalanced(const ntree *node)
{
    int32 w0 = LeavesOf(node->child[0]);
    int32 w1 = LeavesOf(node->child[1]);
    return (w1 > 1 && w1 > 2 * w0) || (w0 > 1 && w0 > 2 * w1);
}

// A perfectly balanced subtree over leaves[lo .. hi-1] (hi - lo >= 1), with counts resized. Its
// inner nodes are taken from spare in turn (*used counts them; hi - lo - 1 are needed), or made
// when spare is null.
nnode *BuildOver(nnode **leaves, int32 lo, int32 hi, nnode *dad, ntree **spare = nullptr, int32 *used = nullptr)
{
    if (hi - lo == 1) {
        leaves[lo]->dad = dad;
        return leaves[lo];
    }
    ntree *node = spare ? spare[(*used)++] : new ntree();
    node->dad = dad;
    int32 mid = lo + (hi - lo) / 2;
    node->child[0] = BuildOver(leaves, lo, mid, node, spare, used);
    node->child[1] = BuildOver(leaves, mid, hi, node, spare, used);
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
    Reflat(node);
    return node;
}

bool Balanced(int32 w0, int32 w1)
{
    return !(w1 > 1 && w1 > 2 * w0) && !(w0 > 1 && w0 > 2 * w1);
}

// node becomes the inner node over first and second, with its counts resized.
nnode *Make(ntree *node, nnode *first, nnode *second)
{
    node->child[0] = first;
    node->child[1] = second;
    DoDad(node, first);
    DoDad(node, second);
    node->len = first->len + second->len;
    node->lines = first->lines + second->lines;
    node->leaves = first->leaves + second->leaves;
    Reflat(node);
    return node;
}

// Joins two balanced subtrees, all of first's text before all of second's, into one balanced
// subtree by weight-balanced concatenation: descend the heavier side's inner spine until the
// lighter side balances a subtree there, join those two with the spare node, and restore the
// balance on the way back with single or double rotations. Costs O(log(heavier / lighter)) steps
// and uses exactly one new inner node, the spare; the result's dad is left to the caller.
nnode *Join(nnode *first, nnode *second, ntree *spare)
{
    int32 w0 = first->leaves, w1 = second->leaves;
    if (Balanced(w0, w1))
        return Make(spare, first, second);
    int32 heavy = w0 > w1 ? 0 : 1;
    int32 light = 1 - heavy;
    ntree *top = AsInner(heavy == 0 ? first : second);
    nnode *outer = top->child[heavy];
    nnode *inner = top->child[light];
    if (!outer || !inner)
        return Make(spare, first, second);  // not a regular node: leave the shape as it is
    nnode *joined = heavy == 0 ? Join(inner, second, spare) : Join(first, inner, spare);
    auto make = [&](ntree *node, nnode *onOuterSide, nnode *onLightSide) {
        return heavy == 0 ? Make(node, onOuterSide, onLightSide) : Make(node, onLightSide, onOuterSide);
    };
    if (Balanced(outer->leaves, joined->leaves) || joined->type == 0)
        return make(top, outer, joined);
    // joined is too heavy beside outer: rotate part of it over to outer's side.
    ntree *pivot = AsInner(joined);
    nnode *near = pivot->child[heavy];   // the part of joined next to outer
    nnode *far = pivot->child[light];
    bool splittable = near->type != 0 && AsInner(near)->child[0] && AsInner(near)->child[1];
    if (!splittable ||
        (Balanced(outer->leaves, near->leaves) && Balanced(outer->leaves + near->leaves, far->leaves))) {
        // Single rotation.
        nnode *low = make(top, outer, near);
        return make(pivot, low, far);
    }
    // Double rotation: near's two halves go one to each side.
    ntree *middle = AsInner(near);
    nnode *nearHalf = middle->child[heavy];
    nnode *farHalf = middle->child[light];
    nnode *low = make(top, outer, nearHalf);
    nnode *high = make(pivot, farHalf, far);
    return make(middle, low, high);
}

nnode **SlotOf(nnode *node)
{
    ntree *up = AsInner(node->dad);
    return up->child[0] == node ? &up->child[0] : &up->child[1];
}

// The leaf of the tree under root that holds the byte at at (0 <= at < len), the slot it sits in
// and at's offset in it; null when the tree has a hole there.
ndata *LeafAt(ntree *root, int32 at, nnode ***slot, int32 *off)
{
    nnode *node = root;
    *off = at;
    while (node->type != 0) {
        ntree *inner = AsInner(node);
        int32 first = inner->child[0] ? inner->child[0]->len : 0;
        int32 which = (inner->child[0] && *off < first) ? 0 : 1;
        if (which == 1)
            *off -= first;
        *slot = &inner->child[which];
        node = **slot;
        if (!node)
            return nullptr;
    }
    return static_cast<ndata *>(node);
}

// After a subtree has replaced one leaf below parent, growing the text by n bytes, marks line
// breaks and moreLeaves leaves: brings the counts above it up to date and restores the balance on
// the path above the splice point, bottom-up. An unbalanced node is replaced by the join of its
// two children, reusing the node itself; the counts of the nodes above do not change. The root
// object stays on top: it takes over the children of the join, which needs one more inner node
// (rootSpare, or made when that is null; deleted when not needed).
void Settle(ntree *parent, int32 n, int32 marks, int32 moreLeaves, ntree *rootSpare)
{
    for (nnode *up = parent; up; up = up->dad) {
        up->len += n;
        up->lines += marks;
        up->leaves += moreLeaves;
        Reflat(AsInner(up));
    }
    for (nnode *up = parent; up;) {
        ntree *node = AsInner(up);
        nnode *above = node->dad;
        if (node->child[0] && node->child[1] && Unbalanced(node)) {
            nnode *first = node->child[0];
            nnode *second = node->child[1];
            if (above) {
                nnode **home = SlotOf(node);
                nnode *joined = Join(first, second, node);
                *home = joined;
                joined->dad = above;
            } else {
                ntree *spare = rootSpare ? rootSpare : new ntree();
                rootSpare = nullptr;
                ntree *joined = AsInner(Join(first, second, spare));
                Make(node, joined->child[0], joined->child[1]);
                joined->child[0] = joined->child[1] = nullptr;
                delete joined;
            }
        }
        up = above;
    }
    delete rootSpare;
}

}  // namespace

void ntree::PrepareLoad()
{
    PrepareBulk();
}

int32 ntree::Load(const char *bytes, int32 n, int32 at)
{
    if (dad || !bytes || n <= 0 || at < 0 || at >= len || n > INT32_MAX - len)
        return 0;
    NoteTreeEdit();

    // The leaf holding the byte at at, and the slot it sits in.
    nnode **slot = nullptr;
    int32 off = 0;
    ndata *old = LeafAt(this, at, &slot, &off);
    if (!old)
        return 0;
    ntree *parent = AsInner(old->dad);

    // The new text is the old leaf's head, the bytes, then the old leaf's tail, cut into full
    // leaves; only the last may be shorter.
    int64 total = static_cast<int64>(old->len) + n;
    int32 count = static_cast<int32>((total + LEAF_MAX - 1) / LEAF_MAX);
    std::vector<nnode *> leaves(static_cast<size_t>(count));
    LeafArena &arena = LeafArena::Shared();
    char *run = nullptr;
    int32 runLeft = 0;
    // Leaves whose buffer is a whole LEAF_MAX come from the arena, as many as are asked for: every
    // buffer taken counts as one user of its block until its leaf lets go.
    int32 lastRoom = (static_cast<int32>(total - static_cast<int64>(count - 1) * LEAF_MAX) + 15) & ~15;
    int32 arenaLeaves = lastRoom == LEAF_MAX ? count : count - 1;
    for (int32 i = 0; i < count; i++) {
        ndata *leaf = new ndata();
        int32 size = static_cast<int32>(total - static_cast<int64>(i) * LEAF_MAX);
        if (size > LEAF_MAX)
            size = LEAF_MAX;
        int32 room = (size + 15) & ~15;
        if (room == LEAF_MAX) {
            if (runLeft == 0)
                run = arena.TakeRun(LEAF_MAX, arenaLeaves - i, &runLeft);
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

    // The old leaf's places keep their bytes, in attachment order. Line marks are the break
    // bytes: each leaf counts its own.
    for (int32 i = 0; i < PlaceCount(old); i++) {
        nplace *place = PlaceAt(old->places, i);
        int64 streamAt = place->off < off ? place->off : static_cast<int64>(place->off) + n;
        // A position just past the end of the text stays just past the last leaf's bytes.
        int64 index = std::min<int64>(streamAt / LEAF_MAX, count - 1);
        ndata *leaf = static_cast<ndata *>(leaves[static_cast<size_t>(index)]);
        place->leaf = leaf;
        place->off = static_cast<int32>(streamAt - index * LEAF_MAX);
        PushPlace(leaf, place);
    }
    if (old->places)
        old->places->count = 0;
    int32 marks = -old->lines;
    for (nnode *leaf : leaves) {
        leaf->lines = CountBreaks(static_cast<ndata *>(leaf)->data, leaf->len);
        marks += leaf->lines;
    }

    // Splice the new subtree in place of the old leaf.
    *slot = BuildOver(leaves.data(), 0, count, parent);
    delete old;
    Settle(parent, n, marks, count - 1, nullptr);
    return n;
}

LeafBlock::~LeafBlock()
{
    Clear();
}

void LeafBlock::ReleaseUnits(int32 from)
{
    if (from < fUnits)
        LeafArena::Shared().GiveBack(fBytes + static_cast<size_t>(from) * LEAF_MAX, LEAF_MAX,
                                     fUnits - from);
    fUnits = from;
}

void LeafBlock::Clear()
{
    if (fTree) {
        FreeTree(&fTree);  // the leaves give their buffers back
    } else {
        ReleaseUnits(0);
    }
    fBytes = nullptr;
    fUnits = 0;
    fSize = 0;
}

char *LeafBlock::Reserve(int32 want, int32 *room)
{
    Clear();
    int32 units = want < 1 ? 1 : (want + LEAF_MAX - 1) / LEAF_MAX;
    int32 got = 0;
    fBytes = LeafArena::Shared().TakeRun(LEAF_MAX, units, &got);
    fUnits = got;
    *room = got * LEAF_MAX;
    return fBytes;
}

void LeafBlock::Build(int32 n)
{
    if (fTree || n <= 0 || n > fUnits * LEAF_MAX) {
        if (!fTree)
            Clear();
        return;
    }
    int32 count = (n + LEAF_MAX - 1) / LEAF_MAX;
    // Every node is had before any is used, so that running out of memory leaves nothing behind;
    // the slots are taken from the pools all at once.
    try {
        fLeaves.resize(static_cast<size_t>(count));
        fInner.resize(static_cast<size_t>(count - 1));
        LeafPool().TakeMany(reinterpret_cast<void **>(fLeaves.data()), count);
    } catch (const std::bad_alloc &) {
        Clear();
        throw;
    }
    try {
        InnerPool().TakeMany(reinterpret_cast<void **>(fInner.data()), count - 1);
    } catch (const std::bad_alloc &) {
        for (nnode *slot : fLeaves)
            LeafPool().Give(slot);
        Clear();
        throw;
    }
    for (nnode *&slot : fLeaves)
        slot = ::new (static_cast<void *>(slot)) ndata();
    for (ntree *&slot : fInner)
        slot = ::new (static_cast<void *>(slot)) ntree();
    // Each leaf's buffer is its own unit of the memory read into; its breaks are counted while
    // the bytes are fresh in the cache.
    for (int32 i = 0; i < count; i++) {
        ndata *leaf = static_cast<ndata *>(fLeaves[static_cast<size_t>(i)]);
        leaf->data = fBytes + static_cast<size_t>(i) * LEAF_MAX;
        leaf->max = LEAF_MAX;
        leaf->own = 0;
        leaf->len = i < count - 1 ? LEAF_MAX : n - (count - 1) * LEAF_MAX;
        leaf->lines = CountBreaks(leaf->data, leaf->len);
    }
    ReleaseUnits(count);
    int32 used = 0;
    fTree = BuildOver(fLeaves.data(), 0, count, nullptr, fInner.data(), &used);
    fSize = n;
}

int32 Graft(ntree *root, LeafBlock *block, int32 at)
{
    if (!root || root->dad || !block || !block->fTree || at < 0 || at >= root->len ||
        block->fSize > INT32_MAX - root->len)
        return 0;
    nnode **slot = nullptr;
    int32 off = 0;
    ndata *old = LeafAt(root, at, &slot, &off);
    if (!old)
        return 0;
    // The nodes a graft may need, had before anything changes: the joins' inner nodes, the root's
    // spare and, when the leaf at at is cut, the leaf for its tail.
    ntree *spare[3] = {};
    ndata *tail = nullptr;
    try {
        for (ntree *&node : spare)
            node = new ntree();
        if (off > 0)
            tail = new ndata();
    } catch (const std::bad_alloc &) {
        for (ntree *node : spare)
            delete node;
        throw;
    }
    NoteTreeEdit();
    ntree *parent = AsInner(old->dad);
    nnode *sub = block->fTree;
    const int32 n = block->fSize;
    const int32 marks = sub->lines;
    nnode *joined;
    if (off > 0) {
        // The leaf keeps the bytes before at; the bytes from at on, with their places, go to the
        // tail leaf behind the block. The lines above are brought up to date by Settle.
        old->dad = nullptr;
        old->SplitTo(tail, off);
        joined = Join(Join(old, sub, spare[0]), tail, spare[1]);
        spare[0] = spare[1] = nullptr;
    } else {
        // Places on the byte at at stay with it, behind the new bytes.
        joined = Join(sub, old, spare[0]);
        spare[0] = nullptr;
    }
    delete spare[1];
    joined->dad = parent;
    *slot = joined;
    Settle(parent, n, marks, joined->leaves - 1, spare[2]);
    block->fTree = nullptr;
    block->fBytes = nullptr;
    block->fUnits = 0;
    block->fSize = 0;
    return n;
}
