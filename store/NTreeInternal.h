#pragma once
// Helpers shared by the text tree's sources (used only inside store/).

#include <cstring>

#include "store/NTree.h"

// Counts an edit of some tree (see TreeEdits).
void NoteTreeEdit();

namespace ntree_detail {

inline bool IsLineBreak(char c)
{
    return c == '\n' || c == '\r';
}

// A leaf's places list is made when the first place is attached to it: most leaves carry none
// (line marks are the break bytes themselves, see NTree.h).
inline int32 PlaceCount(const ndata *leaf)
{
    return leaf->places ? leaf->places->count : 0;
}

// Appends a place to a leaf's places list, making the list when the leaf has none. The list keeps
// one spare cell (max > count); unlike appending through Add, a third place still fits the first
// four cells.
void PushPlace(ndata *leaf, nplace *place);
// Gives a leaf's places list back once it holds nothing.
void DropEmptyPlaces(ndata *leaf);

inline nplace *PlaceAt(const CList *places, int32 i)
{
    return reinterpret_cast<nplace *>(places->items[i]);
}

// Number of line-break bytes (LF, CR) among the n bytes at p. Loading counts every leaf's breaks,
// so this compares sixteen bytes at a time: each lane of a comparison is -1 where the byte is a
// break, and subtracting it counts up that lane. After at most 31 steps (no lane passes 31) the
// lanes are summed eight at a time by one multiplication, which cannot carry out of the top lane
// while the eight lanes sum to at most 255.
inline int32 CountBreaks(const char *p, int32 n)
{
    typedef signed char Lanes __attribute__((vector_size(16)));
    constexpr uint64 kOnes = 0x0101010101010101ull;
    int32 found = 0;
    int32 i = 0;
    while (n - i >= 16) {
        Lanes sum = {};
        for (int32 steps = 0; steps < 31 && n - i >= 16; steps++, i += 16) {
            Lanes x;
            std::memcpy(&x, p + i, sizeof x);
            sum -= (x == '\n') | (x == '\r');
        }
        uint64 half[2];
        std::memcpy(half, &sum, sizeof half);
        found += static_cast<int32>((half[0] * kOnes) >> 56) + static_cast<int32>((half[1] * kOnes) >> 56);
    }
    for (; i < n; i++)
        found += (p[i] == '\n') + (p[i] == '\r');
    return found;
}

// The line mark on the break byte at off of leaf, as the searches hand it out: a place of this
// thread's own, not listed in the leaf, with leaf, off and pos (= off) set. A few are handed out
// in turn, so that a caller may hold several at once, reading each one's pos soon.
nplace *MarkView(ndata *leaf, int32 off);

// Adds delta to lines of node and every ancestor.
inline void AdjustLines(nnode *node, int32 delta)
{
    for (; node; node = node->dad)
        node->lines += delta;
}

// The node as an inner node; only for a node known to be one (type != 0).
inline ntree *AsInner(nnode *node)
{
    return static_cast<ntree *>(node);
}

// A subtree's leaf count, 0 for an absent child.
inline int32 LeavesOf(const nnode *node)
{
    return node ? node->leaves : 0;
}

// Where a subtree's bytes lie when they are one run of memory: a leaf's buffer, an inner node's
// flat. Null for a subtree of no bytes or of several runs.
inline const char *RunOf(const nnode *node)
{
    if (!node || node->len == 0)
        return nullptr;
    return node->type == 0 ? static_cast<const ndata *>(node)->data
                           : static_cast<const ntree *>(node)->flat;
}

// Sets an inner node's flat from its children (whose own are up to date). A child without bytes
// does not break a run.
inline void Reflat(ntree *node)
{
    const nnode *a = node->child[0], *b = node->child[1];
    const bool hasA = a && a->len > 0, hasB = b && b->len > 0;
    if (hasA && hasB) {
        const char *ra = RunOf(a), *rb = RunOf(b);
        node->flat = ra && rb && ra + a->len == rb ? ra : nullptr;
    } else {
        node->flat = hasA ? RunOf(a) : (hasB ? RunOf(b) : nullptr);
    }
}

// After an insertion under child[i]: a run already broken stays broken (an insertion seldom
// joins runs, and finding out would read the other child, off the insertion's path); one broken
// below breaks this one; otherwise the children decide.
inline void ReflatAfterInsert(ntree *node, int32 i)
{
    if (!node->flat)
        return;
    const nnode *c = node->child[i];
    if (c && c->type != 0 && c->len > 0 && !static_cast<const ntree *>(c)->flat) {
        node->flat = nullptr;
        return;
    }
    Reflat(node);
}

// The next leaf after node in text order, or null when node ends the text (empty leaves
// included).
inline ndata *NextLeaf(nnode *node)
{
    while (node->dad) {
        ntree *up = static_cast<ntree *>(node->dad);
        if (up->child[0] == node && up->child[1]) {
            nnode *down = up->child[1];
            while (down->type != 0) {
                ntree *inner = static_cast<ntree *>(down);
                down = inner->child[0] ? inner->child[0] : inner->child[1];
                if (!down)
                    break;
            }
            if (down)
                return static_cast<ndata *>(down);
        }
        node = up;
    }
    return nullptr;
}

// The leaf before node in text order, or null when node starts the text.
inline ndata *PrevLeaf(nnode *node)
{
    while (node->dad) {
        ntree *up = static_cast<ntree *>(node->dad);
        if (up->child[1] == node && up->child[0]) {
            nnode *down = up->child[0];
            while (down->type != 0) {
                ntree *inner = static_cast<ntree *>(down);
                down = inner->child[1] ? inner->child[1] : inner->child[0];
                if (!down)
                    break;
            }
            if (down)
                return static_cast<ndata *>(down);
        }
        node = up;
    }
    return nullptr;
}

}  // namespace ntree_detail
