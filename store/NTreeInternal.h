#pragma once
// Helpers shared by the text tree's sources (used only inside store/).

#include "store/NTree.h"

namespace ntree_detail {

inline bool IsLineBreak(char c)
{
    return c == '\n' || c == '\r';
}

// Appends a place to a leaf's places list. The list keeps one spare cell (max > count); unlike
// appending through Add, a third place still fits the first four cells, which matters for memory
// with three or so line marks in every leaf.
inline void PushPlace(CList *places, nplace *place)
{
    if (places->count + 1 >= places->max)
        places->CheckMax(places->count + 1);
    places->items[places->count++] = reinterpret_cast<intptr_t>(place);
}

inline nplace *PlaceAt(const CList *places, int32 i)
{
    return reinterpret_cast<nplace *>(places->items[i]);
}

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

}  // namespace ntree_detail
