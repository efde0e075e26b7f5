// Inner nodes of the text tree: descent to the children, with positions shifted by the length of
// the children passed. Every descent visits only the children its range touches, so an edit or a
// search costs one path from the root, not a walk over the whole tree.

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "store/NTree.h"
#include "store/NTreeInternal.h"

using namespace ntree_detail;

namespace {

int32 LenOf(const nnode *node)
{
    return node ? node->len : 0;
}

// The k-th line mark (k >= 1) of the subtree in text order, with pos set to its position in it.
nplace *NthLineMark(nnode *node, int32 k)
{
    if (k < 1 || k > node->lines)
        return nullptr;
    int32 start = 0;
    while (node->type != 0) {
        ntree *inner = static_cast<ntree *>(node);
        nnode *first = inner->child[0];
        int32 inFirst = first ? first->lines : 0;
        if (k <= inFirst) {
            node = first;
        } else {
            k -= inFirst;
            start += LenOf(first);
            node = inner->child[1];
            if (!node)
                return nullptr;
        }
    }
    nplace *hit = node->FindNext(PLACE_LINE_MARK, 0, k);
    if (hit)
        hit->pos += start;
    return hit;
}

}  // namespace

ntree::ntree()
    : ntree(nullptr)
{
}

ntree::ntree(nnode *dad)
    : nnode(dad), child{nullptr, nullptr}, flat(nullptr)
{
    type = 1;
}

ntree::~ntree() = default;

int32 ntree::Resize()
{
    len = 0;
    lines = 0;
    leaves = 0;
    for (nnode *c : child) {
        if (!c)
            continue;
        len += c->len;
        lines += c->lines;
        leaves += c->leaves;
    }
    Reflat(this);
    if (leaves == 0)
        printf("hollow\n");
    return len;
}

int32 ntree::Insert(const char *text, int32 n, int32 at)
{
    if (!text || n <= 0 || at < 0 || at >= len)
        return 0;
    if (!dad)
        NoteTreeEdit();
    int32 first = LenOf(child[0]);
    int32 done = 0;
    int32 took = 0;
    if (child[0] && at < first)
        done = child[0]->Insert(text, n, at);
    if (!done && child[1]) {
        done = child[1]->Insert(text, n, at - first);
        took = 1;
    }
    if (!done) {
        printf("no add! %d,%d,%d\n", at, n, len);
        return 0;
    }
    len += done;
    Balance(&child[took]);
    ReflatAfterInsert(this, took);
    return done;
}

int32 ntree::Fetch(char *buf, int32 n, int32 from) const
{
    if (from > len || static_cast<int64>(from) + n < 0 || !buf)
        return 0;
    if (from < 0) {
        // The cells of the positions before the text are skipped; starting at 0 keeps the shifts
        // into the children's coordinates from overflowing for a far negative from.
        buf += -from;
        n += from;
        from = 0;
    }
    int64 end = static_cast<int64>(from) + n;
    int32 copied = 0;
    int32 start = 0;
    for (const nnode *c : child) {
        if (!c)
            continue;
        if (start < end && start + c->len > from)
            copied += c->Fetch(buf, n, from - start);
        start += c->len;
    }
    return copied;
}

namespace {

std::atomic<uint64> gEdits{0};

}  // namespace

uint64 TreeEdits()
{
    return gEdits.load(std::memory_order_relaxed);
}

void NoteTreeEdit()
{
    gEdits.fetch_add(1, std::memory_order_relaxed);
}

namespace {

// Nonzero while a removal is under way on this thread: only the outermost call of a removal
// relocates the positions it takes off.
thread_local int32 tRemoving = 0;

struct RemovingScope {
    RemovingScope() { tRemoving++; }
    ~RemovingScope() { tRemoving--; }
};

// Takes off the leaves under node the positions that removing from .. to-1 would push past the
// end of their leaf (the positions on a removed tail, which then move to the first byte after the
// range), appending them to taken: the leaves from the last in text order to the first, each in
// the order of its places list. That is the order in which moving them leaf by leaf would have
// listed them on the leaf that receives them.
void TakeCarried(nnode *node, int32 from, int32 to, std::vector<nplace *> &taken)
{
    if (node->type == 0) {
        ndata *leaf = static_cast<ndata *>(node);
        int32 f = from < 0 ? 0 : from;
        if (to < leaf->len || f >= leaf->len)
            return;  // the range ends inside this leaf (or misses it): nothing leaves it
        CList *list = leaf->places;
        if (!list)
            return;
        int32 kept = 0;
        for (int32 i = 0; i < list->count; i++) {
            nplace *place = PlaceAt(list, i);
            if (place->kind >= PLACE_POSITION && place->off >= f) {
                place->leaf = nullptr;
                taken.push_back(place);
            } else {
                list->items[kept++] = list->items[i];
            }
        }
        list->count = kept;
        DropEmptyPlaces(leaf);
        return;
    }
    ntree *inner = AsInner(node);
    int32 first = LenOf(inner->child[0]);
    if (inner->child[1] && to > first)
        TakeCarried(inner->child[1], from - first, to - first, taken);
    if (inner->child[0] && from < first)
        TakeCarried(inner->child[0], from, to, taken);
}

}  // namespace

int32 ntree::Remove(int32 from, int32 to)
{
    from = from < 0 ? 0 : (from > len ? len : from);
    to = to < 0 ? 0 : (to > len ? len : to);
    if (from >= to)
        return 0;
    // Positions on the removed bytes end at the first byte after the range. Moved leaf by leaf,
    // they would be carried through every emptied leaf in turn; when a byte follows a range of
    // more than a few leaves, they are taken off first and attached to it once. (A short range
    // touches a leaf or two, where moving them leaf by leaf costs less than a second descent.)
    if (tRemoving == 0)
        NoteTreeEdit();
    std::vector<nplace *> carried;
    if (tRemoving == 0 && to < len && to - from > 2 * LEAF_MAX)
        TakeCarried(this, from, to, carried);
    int32 gone = 0;
    {
        RemovingScope removing;
        int32 start = 0;
        for (int32 i = 0; i < 2; i++) {
            if (!child[i])
                continue;
            int32 noted = child[i]->len;
            if (start < to && start + noted > from) {
                gone += child[i]->Remove(from - start, to - start);
                Balance(&child[i]);
            }
            start += noted;
        }
        Resize();
    }
    if (!carried.empty()) {
        // The byte now at from is the one that followed the range.
        nnode *node = this;
        int32 off = from;
        while (node && node->type != 0) {
            ntree *inner = AsInner(node);
            int32 first = LenOf(inner->child[0]);
            if (inner->child[0] && off < first) {
                node = inner->child[0];
            } else {
                off -= first;
                node = inner->child[1];
            }
        }
        ndata *leaf = static_cast<ndata *>(node);
        for (nplace *place : carried) {
            place->leaf = leaf;
            place->off = off;
            PushPlace(leaf, place);
        }
    }
    return gone;
}

int32 ntree::Count(int32 kind, int32 from, int32 to) const
{
    if (kind == PLACE_LINE_MARK && from < 0 && to >= len)
        return lines;
    if (to < from || to < 0 || from > len)
        return 0;
    // Positions run from 0 to len (a position may stand just past the last byte), so bounds
    // beyond those count the same; narrowing them keeps the shifts below from overflowing.
    if (from < -1)
        from = -1;
    if (to > len)
        to = len + 1;
    int32 found = 0;
    int32 start = 0;
    for (const nnode *c : child) {
        if (!c)
            continue;
        // Only positions p with from < p < to count, and p runs over start .. start+len-1 (or
        // start+len for a position left just past the end of the text).
        bool touches = to > start && from < start + c->len;
        if (touches && !(kind == PLACE_LINE_MARK && c->lines == 0))
            found += c->Count(kind, from - start, to - start);
        start += c->len;
    }
    return found;
}

int32 ntree::Attach(nplace *place, int32 at)
{
    if (!place || at < 0 || at >= len)
        return 0;
    int32 first = LenOf(child[0]);
    if (child[0] && at < first && child[0]->Attach(place, at))
        return 1;
    return child[1] ? child[1]->Attach(place, at - first) : 0;
}

nplace *ntree::FindPrev(int32 kind, int32 at)
{
    if (at < 0)
        return nullptr;
    if (kind == PLACE_LINE_MARK) {
        // Marks at or before at are counted from the cached line counts in one descent.
        int32 before = Count(PLACE_LINE_MARK, -1, at >= len ? len : at + 1);
        return before > 0 ? NthLineMark(this, before) : nullptr;
    }
    int32 first = LenOf(child[0]);
    if (child[1] && at >= first) {
        if (nplace *hit = child[1]->FindPrev(kind, at - first)) {
            hit->pos += first;
            return hit;
        }
    }
    return child[0] ? child[0]->FindPrev(kind, at) : nullptr;
}

nplace *ntree::FindNext(int32 kind, int32 from, int32 n)
{
    if (from > len || n < 1)
        return nullptr;
    // Every place is at or after any negative from; 0 keeps the shifts below from overflowing.
    if (from < 0)
        from = 0;
    if (kind == PLACE_LINE_MARK) {
        // The n-th mark at or after from is the (marks before from + n)-th of the subtree.
        int32 before = from > 0 ? Count(PLACE_LINE_MARK, -1, from) : 0;
        if (n > lines - before)
            return nullptr;
        return NthLineMark(this, before + n);
    }
    int32 start = 0;
    for (nnode *c : child) {
        if (!c)
            continue;
        if (kind < PLACE_POSITION) {
            int32 inChild = c->Count(kind, from - start - 1, INT_MAX);
            if (inChild >= n) {
                nplace *hit = c->FindNext(kind, from - start, n);
                if (hit)
                    hit->pos += start;
                return hit;
            }
            n -= inChild;
            if (n < 0) {
                printf("Problems in FindNext()\n");
                return nullptr;
            }
        } else if (nplace *hit = c->FindNext(kind, from - start, n)) {
            hit->pos += start;
            return hit;
        }
        start += c->len;
    }
    return nullptr;
}

nplace *ntree::Resolve(int32, int32)
{
    return nullptr;
}

void ntree::Show(int32 depth)
{
    char indent[76];
    int32 width = depth + 1 > 75 ? 75 : (depth + 1 < 0 ? 0 : depth + 1);
    std::memset(indent, ' ', static_cast<size_t>(width));
    indent[width] = 0;
    for (nnode *c : child) {
        if (!c)
            continue;
        printf("%s%d", indent, c->len);
        if (c->type == 0)
            printf("(+%d)", PlaceCount(static_cast<ndata *>(c)) + c->lines);  // line marks too
        printf("\n");
        if (c->type != 0)
            static_cast<ntree *>(c)->Show(depth + 1);
    }
}
