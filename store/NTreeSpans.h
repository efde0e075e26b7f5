#pragma once
// SpanWalk: a range of a text tree's bytes as the runs of memory that hold them, read in place, in
// text order or backwards. Neighbouring leaves whose buffers lie end to end in memory (as the bulk
// load lays them out) come as one run, so a search over a loaded text sees few, long runs.
//
// Like LineWalk, a walk reads the tree as it is, under the lock it was made under, and the tree must
// not change while it is used. A tree of another make (an nnode that is not an ntree) is read
// through its Fetch into a buffer of the walk's own.

#include <memory>
#include <vector>

#include "kit/support/SupportDefs.h"
#include "store/Forward.h"

class SpanWalk {
public:
    // The bytes at positions from .. to-1 (clamped to the tree), first to last, or last to first
    // when backward is set.
    SpanWalk(nnode *root, int32 from, int32 to, bool backward);
    ~SpanWalk();

    // The next run: its bytes, their count (> 0) and the position of its first byte. False when
    // the range is done.
    bool Next(const char **bytes, int32 *length, int32 *start);

private:
    // A subtree whose bytes are one run of memory (a leaf, or an inner node with its flat set),
    // and the position of its first byte.
    struct Piece {
        nnode *node;
        int32 start;
    };
    // The next piece in the walk's direction, from the subtrees still to visit.
    bool NextPiece(Piece *piece);
    // Goes down from a subtree to its first piece in the walk's direction, leaving the subtrees
    // passed by on the stack.
    bool Descend(Piece at, Piece *piece);

    nnode *fRoot;
    bool fBackward;
    int32 fFrom, fTo;  // what is left of the range
    // Subtrees still to visit, the next on top: those right of the path walked (forwards) or
    // left of it (backwards).
    std::vector<Piece> fStack;
    Piece fHeld = {nullptr, 0};  // a piece taken from the stack but not yet handed out
    std::unique_ptr<char[]> fBuffer;  // for a tree that is not made of leaves
};
