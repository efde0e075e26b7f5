// Leaves of the text tree: byte storage, the places riding on the bytes, and the leaf searches.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "store/NTree.h"
#include "store/NTreeInternal.h"
#include "store/NTreePool.h"

using namespace ntree_detail;

nnode::nnode(nnode *dad)
    : type(0), len(0), lines(0), leaves(1), dad(dad)
{
}

nnode::~nnode() = default;

ndata::ndata()
    : ndata(nullptr, 0)
{
}

ndata::ndata(nnode *dad, int32 seeded)
    : nnode(dad), data(nullptr), max(0), own(0), places(nullptr)
{
    type = 0;
    if (seeded) {
        SizeTo(32);
        data[0] = '\n';
        data[1] = '\n';
        len = 2;
        AdjustLines(this, 2);
    }
}

ndata::~ndata()
{
    // The leaf's bytes go with it: marks die, positions are let go for their owner to delete.
    if (places) {
        for (int32 i = 0; i < places->count; i++) {
            nplace *place = PlaceAt(places, i);
            place->leaf = nullptr;
            if (place->kind < PLACE_POSITION)
                delete place;
        }
        places->~CList();
        ListPool().Give(places);
    }
    FreeBytes();
}

void ndata::FreeBytes()
{
    if (own)
        std::free(data);
    else
        LeafArena::Release(data);
    data = nullptr;
}

void ntree_detail::PushPlace(ndata *leaf, nplace *place)
{
    CList *list = leaf->places;
    if (!list)
        list = leaf->places = ::new (ListPool().Take()) CList(0);
    if (list->count + 1 >= list->max)
        list->CheckMax(list->count + 1);
    list->items[list->count++] = reinterpret_cast<intptr_t>(place);
}

void ntree_detail::DropEmptyPlaces(ndata *leaf)
{
    if (leaf->places && leaf->places->count == 0) {
        leaf->places->~CList();
        ListPool().Give(leaf->places);
        leaf->places = nullptr;
    }
}

namespace {

// The stand-ins handed out for line marks, used in turn; a thread's own, so that searches on
// different documents' threads never share one.
struct MarkViews {
    enum { kViews = 16 };
    alignas(nplace) unsigned char storage[kViews * sizeof(nplace)];
    int32 next = 0;

    nplace *At(int32 i) { return reinterpret_cast<nplace *>(storage) + i; }

    MarkViews()
    {
        for (int32 i = 0; i < kViews; i++) {
            nplace *view = ::new (At(i)) nplace(PLACE_LINE_MARK);
            view->lent = 1;
        }
    }
    // A stand-in names a leaf that may be gone by now: let go of it without looking there.
    ~MarkViews()
    {
        for (int32 i = 0; i < kViews; i++) {
            At(i)->leaf = nullptr;
            At(i)->~nplace();
        }
    }
};

thread_local MarkViews tViews;

}  // namespace

nplace *ntree_detail::MarkView(ndata *leaf, int32 off)
{
    nplace *view = tViews.At(tViews.next);
    tViews.next = (tViews.next + 1) % MarkViews::kViews;
    view->kind = PLACE_LINE_MARK;
    view->leaf = leaf;
    view->off = off;
    view->pos = off;
    return view;
}

int32 ndata::Resize()
{
    return len;
}

int32 ndata::SizeTo(int32 need)
{
    if (max >= need)
        return 1;
    int32 grown = (need + 15) & ~15;
    char *bigger = static_cast<char *>(std::malloc(static_cast<size_t>(grown)));
    if (len > 0)
        std::memcpy(bigger, data, static_cast<size_t>(len));
    if (own)
        std::free(data);
    else
        LeafArena::Release(data);
    data = bigger;
    max = grown;
    own = 1;
    return 1;
}

void ndata::SplitTo(ndata *other, int32 at)
{
    if (at < 0)
        at = 0;
    if (at > len)
        at = len;
    int32 moved = len - at;
    int32 marks = CountBreaks(data + at, moved);
    other->SizeTo(other->len + moved);
    if (other->len > 0)
        std::memmove(other->data + moved, other->data, static_cast<size_t>(other->len));
    if (moved > 0)
        std::memcpy(other->data, data + at, static_cast<size_t>(moved));
    other->len += moved;
    for (int32 i = 0; i < PlaceCount(other); i++)
        PlaceAt(other->places, i)->off += moved;

    if (places) {
        int32 kept = 0;
        for (int32 i = 0; i < places->count; i++) {
            nplace *place = PlaceAt(places, i);
            if (place->off >= at) {
                place->leaf = other;
                place->off -= at;
                PushPlace(other, place);
            } else {
                places->items[kept++] = places->items[i];
            }
        }
        places->count = kept;
        DropEmptyPlaces(this);
    }
    len = at;
    if (marks) {
        AdjustLines(this, -marks);
        AdjustLines(other, marks);
    }
}

int32 ndata::Insert(const char *text, int32 n, int32 at)
{
    if (at < 0 || at >= len || !text || n <= 0)
        return 0;
    for (int32 i = 0; i < PlaceCount(this); i++) {
        nplace *place = PlaceAt(places, i);
        if (place->off >= at)
            place->off += n;
    }
    SizeTo(len + n);
    std::memmove(data + at + n, data + at, static_cast<size_t>(len - at));
    std::memcpy(data + at, text, static_cast<size_t>(n));
    len += n;
    if (int32 marks = CountBreaks(text, n))
        AdjustLines(this, marks);
    return n;
}

int32 ndata::Fetch(char *buf, int32 n, int32 from) const
{
    if (from > len || !buf)
        return 0;
    int64 start = from < 0 ? 0 : from;
    int64 end = static_cast<int64>(from) + n;
    if (end > len)
        end = len;
    if (start >= end)
        return 0;
    std::memcpy(buf + (start - from), data + start, static_cast<size_t>(end - start));
    return static_cast<int32>(end - start);
}

int32 ndata::Remove(int32 from, int32 to)
{
    from = from < 0 ? 0 : (from > len ? len : from);
    to = to < 0 ? 0 : (to > len ? len : to);
    if (from >= to)
        return 0;
    int32 gone = to - from;
    // The line marks on the removed bytes go with them.
    if (int32 marks = CountBreaks(data + from, gone))
        AdjustLines(this, -marks);
    // One pass over the places, keeping the survivors in their order: marks on the removed bytes
    // die, positions there move to the start of the range, places behind it move down.
    if (places) {
        int32 kept = 0;
        for (int32 i = 0; i < places->count; i++) {
            nplace *place = PlaceAt(places, i);
            if (place->off >= to) {
                place->off -= gone;
            } else if (place->off >= from) {
                if (place->kind < PLACE_POSITION) {
                    place->leaf = nullptr;
                    delete place;
                    continue;
                }
                place->off = from;
            }
            places->items[kept++] = places->items[i];
        }
        places->count = kept;
    }
    std::memmove(data + from, data + to, static_cast<size_t>(len - to));
    len -= gone;

    // A position that was on the removed tail now names the first byte after this leaf: move it
    // there, so that text inserted at that position later goes before it as at any other position.
    // (A removal from the whole tree that has a byte after its range has taken such positions off
    // the leaves beforehand and attaches them there once, see ntree::Remove.)
    if (from == len && places) {
        ndata *next = nullptr;
        int32 kept = 0;
        for (int32 i = 0; i < places->count; i++) {
            nplace *place = PlaceAt(places, i);
            if (place->off >= len) {
                if (!next) {
                    next = NextLeaf(this);
                    while (next && next->len == 0)
                        next = NextLeaf(next);
                }
                if (next) {
                    place->leaf = next;
                    place->off = 0;
                    PushPlace(next, place);
                    continue;
                }
                // The text ends here; the position stays at its end.
            }
            places->items[kept++] = places->items[i];
        }
        places->count = kept;
    }
    if (places)
        DropEmptyPlaces(this);
    return gone;
}

// Line marks are the break bytes: the leaf counts and finds them in its bytes. Other kinds are
// looked for in the places list.

int32 ndata::Count(int32 kind, int32 from, int32 to) const
{
    if (kind == PLACE_LINE_MARK && from < 0 && to >= len)
        return lines;
    if (to < from || to < 0 || from >= len)
        return 0;
    if (kind == PLACE_LINE_MARK) {
        int32 lo = from + 1 < 0 ? 0 : from + 1;
        int32 hi = to < len ? to : len;
        return hi > lo ? CountBreaks(data + lo, hi - lo) : 0;
    }
    int32 found = 0;
    for (int32 i = 0; i < PlaceCount(this); i++) {
        const nplace *place = PlaceAt(places, i);
        if (place->kind == kind && place->off > from && place->off < to)
            found++;
    }
    return found;
}

int32 ndata::Attach(nplace *place, int32 at)
{
    if (!place || at < 0 || at >= len)
        return 0;
    if (place->leaf)
        place->Detach();
    place->leaf = this;
    place->off = at;
    if (!place->lent)
        PushPlace(this, place);
    return 1;
}

nplace *ndata::FindPrev(int32 kind, int32 at)
{
    if (at < 0)
        return nullptr;
    if (kind == PLACE_LINE_MARK) {
        for (int32 i = (at < len ? at : len - 1); i >= 0; i--)
            if (IsLineBreak(data[i]))
                return MarkView(this, i);
        return nullptr;
    }
    nplace *best = nullptr;
    for (int32 i = 0; i < PlaceCount(this); i++) {
        nplace *place = PlaceAt(places, i);
        if (place->kind == kind && place->off <= at && (!best || place->off > best->off))
            best = place;
    }
    if (best)
        best->pos = best->off;
    return best;
}

nplace *ndata::FindNext(int32 kind, int32 from, int32 n)
{
    if (from > len || n < 1)
        return nullptr;
    if (kind == PLACE_LINE_MARK) {
        for (int32 i = from < 0 ? 0 : from; i < len; i++)
            if (IsLineBreak(data[i]) && --n == 0)
                return MarkView(this, i);
        return nullptr;
    }
    nplace *best = nullptr;
    for (int32 pass = 0; pass < n; pass++) {
        best = nullptr;
        for (int32 i = 0; i < PlaceCount(this); i++) {
            nplace *place = PlaceAt(places, i);
            if (place->kind == kind && place->off >= from && (!best || place->off < best->off))
                best = place;
        }
        if (!best)
            return nullptr;
        from = best->off + 1;
    }
    best->pos = best->off;
    return best;
}

nplace *ndata::Resolve(int32, int32)
{
    return nullptr;
}
