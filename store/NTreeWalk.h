#pragma once
// LineWalk: the lines of a text tree read in text order from one line mark on, for drawing a
// frame of lines. Finding a line's break and fetching its bytes from the root costs descents for
// every line; the walk descends once to its first mark and then goes from leaf to leaf.
//
// A walk reads the tree as it is: it must not outlive the lock under which it was made, and the
// tree must not change while it is used. Line marks sit on the line-break bytes (LF and CR), so the
// walk finds them by the bytes. A tree of another make (any nnode that is not an ntree) is walked
// through its FindNext and Fetch, with the same answers.

#include "kit/support/SupportDefs.h"
#include "store/Forward.h"

class LineWalk {
public:
    // At the n-th line mark (n >= 1) of the tree under root; At() is -1 when there is none.
    LineWalk(nnode *root, int32 n);

    // Position of the current mark; -1 when the walk stands nowhere.
    int32 At() const { return fAt; }

    // The line after the current mark: copies its first bytes (at most cap, from the byte after
    // the mark through the next mark) into buf and moves to that next mark. Answers the line's
    // length with its break, or -1 (moving nowhere) when no mark follows.
    int32 NextLine(char *buf, int32 cap);

private:
    nnode *fRoot;
    ndata *fLeaf = nullptr;  // leaf of the current mark, for a tree of leaves
    int32 fOff = 0;          // the mark's offset in fLeaf
    int32 fAt = -1;
    ndata *fAheadOf = nullptr;  // a leaf reached, and the leaf after it (fetched ahead)
    ndata *fAhead = nullptr;
};
