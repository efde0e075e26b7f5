// Balancing of the text tree by the number of leaves under each side, the pools' entry points,
// and releasing a whole tree.

#include <cstdio>
#include <vector>

#include "store/NTree.h"
#include "store/NTreeInternal.h"

using namespace ntree_detail;

namespace {

// Step 3: every child leaf longer than LEAF_MAX gets a new inner node in its place, with the leaf's
// first half on the left and the rest in a new leaf on the right; balancing that node splits the
// halves again while they are too long.
void SplitLongLeaves(ntree *node)
{
    for (int32 i = 0; i < 2; i++) {
        nnode *c = node->child[i];
        if (!c || c->type != 0 || c->len <= LEAF_MAX)
            continue;
        ndata *leaf = static_cast<ndata *>(c);
        int32 half = leaf->len / 2;
        ntree *split = GetNT();
        split->dad = node;
        node->child[i] = split;
        split->child[0] = leaf;
        leaf->dad = split;
        split->Resize();
        ndata *rest = GetND();
        rest->dad = split;
        split->child[1] = rest;
        leaf->SplitTo(rest, half);
        Balance(&node->child[i]);
    }
}

// Lifts node's child on the heavy side (1: the right child, a left rotation; 0: the left
// child, a right rotation) into node's place in *slot. node becomes the lifted child's child on
// the other side and takes over its inner subtree.
void Rotate(nnode **slot, ntree *node, int heavy)
{
    const int light = 1 - heavy;
    ntree *up = AsInner(node->child[heavy]);
    *slot = up;
    up->dad = node->dad;
    node->child[heavy] = up->child[light];
    DoDad(node, node->child[heavy]);
    up->child[light] = node;
    node->dad = up;
    node->Resize();
    up->Resize();
    Balance(&up->child[0]);
    Balance(&up->child[1]);
    // Balancing the children may merge or splice nodes under them; keep up's counts exact.
    up->Resize();
}

}  // namespace

ntree *GetNT()
{
    return new ntree();
}

ndata *GetND()
{
    return new ndata();
}

void DoDad(nnode *dad, nnode *child)
{
    if (child)
        child->dad = dad;
}

void Balance(nnode **slot, int32)
{
    for (;;) {
        if (!slot || !*slot || (*slot)->type == 0)
            return;
        ntree *node = AsInner(*slot);
        // A leaf that removals have emptied holds nothing: drop it, beside a sibling, rather than
        // keep it for the rest of the session. A node left with one child is spliced out below
        // (and its parent resized by its caller).
        for (int32 i = 0; i < 2; i++) {
            nnode *c = node->child[i];
            if (c && c->type == 0 && c->len == 0 && PlaceCount(static_cast<ndata *>(c)) == 0 &&
                node->child[1 - i]) {
                node->child[i] = nullptr;
                delete static_cast<ndata *>(c);
                if (!node->dad)
                    node->Resize();
            }
        }
        if (node->dad) {
            if (!node->child[0] || !node->child[1]) {
                // An inner node with one child is spliced out; the root never is.
                nnode *only = node->child[0] ? node->child[0] : node->child[1];
                *slot = only;
                DoDad(node->dad, only);
                delete node;
                continue;
            }
            if (node->len <= MERGE_MAX) {
                Balance(&node->child[0]);
                Balance(&node->child[1]);
                node->Resize();
                if (node->len > MERGE_MAX) {
                    printf("aaarrrrggghh\n");
                    continue;
                }
                nnode *first = node->child[0];
                nnode *second = node->child[1];
                if (!first || !second)
                    continue;  // a child went away: splice this node out
                if (first->type == 0 && second->type == 0) {
                    static_cast<ndata *>(first)->SplitTo(static_cast<ndata *>(second), 0);
                    node->child[0] = nullptr;
                    delete first;
                    continue;
                }
                // A child that would not merge (an inconsistent count): balance as any node.
            }
        }
        SplitLongLeaves(node);
        node->Resize();
        int32 w0 = LeavesOf(node->child[0]);
        int32 w1 = LeavesOf(node->child[1]);
        if (w1 > 1 && w1 > 2 * w0)
            Rotate(slot, node, 1);  // rotate left
        else if (w0 > 1 && w0 > 2 * w1)
            Rotate(slot, node, 0);  // rotate right
        return;
    }
}

void FreeTree(nnode **slot)
{
    if (!slot || !*slot)
        return;
    std::vector<nnode *> pending{*slot};
    *slot = nullptr;
    while (!pending.empty()) {
        nnode *node = pending.back();
        pending.pop_back();
        if (node->type != 0) {
            for (nnode *c : AsInner(node)->child)
                if (c)
                    pending.push_back(c);
            delete AsInner(node);
        } else {
            delete static_cast<ndata *>(node);
        }
    }
}
