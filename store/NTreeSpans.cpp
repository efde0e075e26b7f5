#include "store/NTreeSpans.h"

#include "store/NTree.h"
#include "store/NTreeInternal.h"

using namespace ntree_detail;

namespace {

constexpr int32 kFetchSpan = 64 * 1024;  // a run of a tree read through Fetch

}  // namespace

SpanWalk::SpanWalk(nnode *root, int32 from, int32 to, bool backward)
    : fRoot(root), fBackward(backward), fFrom(from < 0 ? 0 : from), fTo(0)
{
    if (!root)
        return;
    fTo = to > root->len ? root->len : to;
    if (fFrom >= fTo)
        return;
    if (!dynamic_cast<ntree *>(root)) {
        fBuffer.reset(new char[kFetchSpan]);
        return;
    }
    fStack.reserve(64);
    // Down the path to the byte the walk starts with (fFrom forwards, fTo - 1 backwards): the
    // subtrees on the far side of the path wait on the stack, nearest on top.
    const int32 at = backward ? fTo - 1 : fFrom;
    nnode *node = root;
    int32 start = 0;
    while (node && !RunOf(node) && node->type != 0) {
        ntree *inner = AsInner(node);
        nnode *first = inner->child[0], *second = inner->child[1];
        const int32 split = start + (first ? first->len : 0);
        if (first && at < split) {
            if (!backward && second)
                fStack.push_back({second, split});
            node = first;
        } else {
            if (backward && first)
                fStack.push_back({first, start});
            start = split;
            node = second;
        }
    }
    if (node && node->len > 0)
        fHeld = {node, start};
}

SpanWalk::~SpanWalk() = default;

bool SpanWalk::Descend(Piece at, Piece *piece)
{
    nnode *node = at.node;
    int32 start = at.start;
    while (node) {
        if (node->len == 0)
            return false;  // nothing here: the caller takes the next subtree
        if (node->type == 0 || RunOf(node)) {
            *piece = {node, start};
            return true;
        }
        ntree *inner = AsInner(node);
        nnode *first = inner->child[0], *second = inner->child[1];
        const int32 split = start + (first ? first->len : 0);
        if (!fBackward) {
            if (!first) {
                node = second;
                start = split;
                continue;
            }
            if (second)
                fStack.push_back({second, split});
            node = first;
        } else {
            if (!second) {
                node = first;
                continue;
            }
            if (first)
                fStack.push_back({first, start});
            node = second;
            start = split;
        }
    }
    return false;
}

bool SpanWalk::NextPiece(Piece *piece)
{
    if (fHeld.node) {
        *piece = fHeld;
        fHeld.node = nullptr;
        return true;
    }
    while (!fStack.empty()) {
        const Piece next = fStack.back();
        fStack.pop_back();
        if (Descend(next, piece))
            return true;
    }
    return false;
}

bool SpanWalk::Next(const char **bytes, int32 *length, int32 *start)
{
    if (fFrom >= fTo)
        return false;
    if (fBuffer) {
        int32 n = fTo - fFrom < kFetchSpan ? fTo - fFrom : kFetchSpan;
        int32 at = fBackward ? fTo - n : fFrom;
        int32 got = fRoot->Fetch(fBuffer.get(), n, at);
        if (got != n) {
            fFrom = fTo;
            return false;
        }
        *bytes = fBuffer.get();
        *length = n;
        *start = at;
        if (fBackward)
            fTo -= n;
        else
            fFrom += n;
        return true;
    }
    Piece piece;
    if (!fBackward) {
        // Pieces wholly before fFrom are passed over; the run starts at fFrom in the first one
        // that reaches past it and goes on through the pieces that follow it in memory.
        do {
            if (!NextPiece(&piece)) {
                fFrom = fTo;
                return false;
            }
        } while (piece.start + piece.node->len <= fFrom);
        const char *run = RunOf(piece.node) + (fFrom > piece.start ? fFrom - piece.start : 0);
        const int32 begin = fFrom > piece.start ? fFrom : piece.start;
        int32 end = piece.start + piece.node->len;
        while (end < fTo) {
            Piece next;
            if (!NextPiece(&next))
                break;
            if (RunOf(next.node) != run + (end - begin) || next.start != end) {
                fHeld = next;
                break;
            }
            end += next.node->len;
        }
        if (end > fTo)
            end = fTo;
        *bytes = run;
        *length = end - begin;
        *start = begin;
        fFrom = end;
        return true;
    }
    // Backwards: the run ends at fTo in the first piece that starts before it and goes back
    // through the pieces that precede it in memory.
    do {
        if (!NextPiece(&piece)) {
            fTo = fFrom;
            return false;
        }
    } while (piece.start >= fTo);
    const int32 end = piece.start + piece.node->len < fTo ? piece.start + piece.node->len : fTo;
    const char *runEnd = RunOf(piece.node) + (end - piece.start);
    int32 begin = piece.start;
    while (begin > fFrom) {
        Piece prev;
        if (!NextPiece(&prev))
            break;
        if (RunOf(prev.node) + prev.node->len != runEnd - (end - begin) ||
            prev.start + prev.node->len != begin) {
            fHeld = prev;
            break;
        }
        begin = prev.start;
    }
    if (begin < fFrom)
        begin = fFrom;
    *bytes = runEnd - (end - begin);
    *length = end - begin;
    *start = begin;
    fTo = begin;
    return true;
}
