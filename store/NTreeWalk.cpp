/*
 * Finds a line mark by descending on the line counts of the subtrees, then reads the following
 * lines by scanning leaf bytes for breaks. The constructor sets leaf, offset and text position
 * together, and NextLine moves all three once it has found the next break. A null fLeaf with fAt
 * set selects the FindNext and Fetch route instead.
 */
#include "store/NTreeWalk.h"

#include <cstring>

#include "store/NTree.h"
#include "store/NTreeInternal.h"

using namespace ntree_detail;

LineWalk::LineWalk(nnode *root, int32 n)
    : fRoot(root)
{
    if (!root || n < 1 || n > root->lines)
        return;
    if (!dynamic_cast<ntree *>(root)) {
        nplace *mark = root->FindNext(PLACE_LINE_MARK, -1, n);
        fAt = mark ? mark->pos : -1;
        return;
    }
    // Down to the leaf holding the n-th mark, then to its byte.
    nnode *node = root;
    int32 start = 0;
    while (node->type != 0) {
        ntree *inner = AsInner(node);
        nnode *first = inner->child[0];
        int32 inFirst = first ? first->lines : 0;
        if (n <= inFirst) {
            node = first;
        } else {
            // Makes n and start relative to the second child: with n = 5 and a first child of 3
            // lines and 40 bytes, the search goes on for mark 2 from position 40.
            n -= inFirst;
            start += first ? first->len : 0;
            node = inner->child[1];
            if (!node)
                return;
        }
    }
    ndata *leaf = static_cast<ndata *>(node);
    for (int32 i = 0; i < leaf->len; i++) {
        if (IsLineBreak(leaf->data[i]) && --n == 0) {
            fLeaf = leaf;
            fOff = i;
            fAt = start + i;
            return;
        }
    }
}

int32 LineWalk::NextLine(char *buf, int32 cap)
{
    if (fAt < 0)
        return -1;
    if (!fLeaf) {
        nplace *mark = fRoot->FindNext(PLACE_LINE_MARK, fAt + 1, 1);
        if (!mark)
            return -1;
        // Marks at 10 and 15 give length 5: bytes 11 to 15, the break included.
        int32 length = mark->pos - fAt;
        fRoot->Fetch(buf, length < cap ? length : cap, fAt + 1);
        fAt = mark->pos;
        return length;
    }
    ndata *leaf = fLeaf;
    // May equal leaf->len when the mark is the leaf's last byte; the scan then finds nothing and
    // goes on to the next leaf.
    int32 off = fOff + 1;
    int32 length = 0;
    for (;;) {
        const char *data = leaf->data;
        for (int32 i = off; i < leaf->len; i++) {
            if (IsLineBreak(data[i])) {
                // The line runs through this break.
                int32 here = i + 1 - off;
                if (length < cap) {
                    int32 take = cap - length < here ? cap - length : here;
                    std::memcpy(buf + length, data + off, static_cast<size_t>(take));
                }
                // Counts bytes beyond cap too: a 10-byte line with cap 4 copies 4 and returns 10.
                length += here;
                fLeaf = leaf;
                fOff = i;
                fAt += length;
                return length;
            }
        }
        int32 here = leaf->len - off;
        if (here > 0 && length < cap) {
            int32 take = cap - length < here ? cap - length : here;
            std::memcpy(buf + length, data + off, static_cast<size_t>(take));
        }
        if (here > 0)
            length += here;
        // The leaf after the next one is asked for its memory while this line is read on: a
        // frame's lines are read from leaf to leaf, and each is seldom in the cache.
        leaf = fAhead && fAheadOf == leaf ? fAhead : NextLeaf(leaf);
        // The position is unchanged here, but buf may already hold bytes of the unfinished last
        // line.
        if (!leaf)
            return -1;
        fAheadOf = leaf;
        fAhead = NextLeaf(leaf);
        if (fAhead) {
            __builtin_prefetch(fAhead);
            __builtin_prefetch(fAhead->data);
        }
        off = 0;
    }
}
