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
    : nnode(dad), data(nullptr), max(0), own(0), places(::new (ListPool().Take()) CList(0))
{
    type = 0;
    if (seeded) {
        SizeTo(32);
        data[0] = '\n';
        data[1] = '\n';
        len = 2;
        Attach(new nplace(PLACE_LINE_MARK), 0);
        Attach(new nplace(PLACE_LINE_MARK), 1);
    }
}

ndata::~ndata()
{
    // The leaf's bytes go with it: marks die, positions are let go for their owner to delete.
    for (int32 i = 0; i < places->count; i++) {
        nplace *place = PlaceAt(places, i);
        place->leaf = nullptr;
        if (place->kind < PLACE_POSITION)
            delete place;
    }
    places->~CList();
    ListPool().Give(places);
    if (own)
        std::free(data);
    else
        LeafArena::Release(data);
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
    other->SizeTo(other->len + moved);
    if (other->len > 0)
        std::memmove(other->data + moved, other->data, static_cast<size_t>(other->len));
    if (moved > 0)
        std::memcpy(other->data, data + at, static_cast<size_t>(moved));
    other->len += moved;
    for (int32 i = 0; i < other->places->count; i++)
        PlaceAt(other->places, i)->off += moved;

    int32 kept = 0;
    int32 marks = 0;
    for (int32 i = 0; i < places->count; i++) {
        nplace *place = PlaceAt(places, i);
        if (place->off >= at) {
            place->leaf = other;
            place->off -= at;
            PushPlace(other->places, place);
            if (place->kind == PLACE_LINE_MARK)
                marks++;
        } else {
            places->items[kept++] = places->items[i];
        }
    }
    places->count = kept;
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
    for (int32 i = 0; i < places->count; i++) {
        nplace *place = PlaceAt(places, i);
        if (place->off >= at)
            place->off += n;
    }
    SizeTo(len + n);
    std::memmove(data + at + n, data + at, static_cast<size_t>(len - at));
    std::memcpy(data + at, text, static_cast<size_t>(n));
    len += n;
    for (int32 i = 0; i < n; i++)
        if (IsLineBreak(text[i]))
            Attach(new nplace(PLACE_LINE_MARK), at + i);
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
    // One pass over the places, keeping the survivors in their order: marks on the removed bytes
    // die, positions there move to the start of the range, places behind it move down.
    int32 kept = 0;
    int32 marks = 0;
    for (int32 i = 0; i < places->count; i++) {
        nplace *place = PlaceAt(places, i);
        if (place->off >= to) {
            place->off -= gone;
        } else if (place->off >= from) {
            if (place->kind < PLACE_POSITION) {
                place->leaf = nullptr;
                if (place->kind == PLACE_LINE_MARK)
                    marks++;
                delete place;
                continue;
            }
            place->off = from;
        }
        places->items[kept++] = places->items[i];
    }
    places->count = kept;
    if (marks)
        AdjustLines(this, -marks);
    std::memmove(data + from, data + to, static_cast<size_t>(len - to));
    len -= gone;

    // A position that was on the removed tail now names the first byte after this leaf: move it
    // there, so that text inserted at that position later goes before it as at any other position.
    // (A removal from the whole tree that has a byte after its range has taken such positions off
    // the leaves beforehand and attaches them there once, see ntree::Remove.)
    if (from == len) {
        ndata *next = nullptr;
        kept = 0;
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
                    PushPlace(next->places, place);
                    continue;
                }
                // The text ends here; the position stays at its end.
            }
            places->items[kept++] = places->items[i];
        }
        places->count = kept;
    }
    return gone;
}

namespace {

// Offsets of the line breaks among data[from .. to) (both within the leaf), in order.
template <typename Visit>
inline bool ForEachBreak(const char *data, int32 from, int32 to, Visit visit)
{
    for (int32 i = from; i < to; i++)
        if (IsLineBreak(data[i]) && visit(i))
            return true;
    return false;
}

}  // namespace

// Line marks sit exactly on the line-break bytes, one each (they are made for every LF and CR
// inserted and die with their byte). A leaf with many places (short lines) finds and counts its
// marks by looking at its bytes, and looks in its places list only for the mark object of the one
// byte it answers; with a few places, going through the list is cheaper.
namespace {

constexpr int32 kFewPlaces = 12;

}  // namespace

nplace *ndata::MarkAt(int32 at, int32 rank) const
{
    // A loaded leaf lists its marks in text order, so the rank-th item is the likeliest.
    if (rank >= 0 && rank < places->count) {
        nplace *guess = PlaceAt(places, rank);
        if (guess->kind == PLACE_LINE_MARK && guess->off == at)
            return guess;
    }
    for (int32 i = 0; i < places->count; i++) {
        nplace *place = PlaceAt(places, i);
        if (place->kind == PLACE_LINE_MARK && place->off == at)
            return place;
    }
    return nullptr;
}

int32 ndata::Count(int32 kind, int32 from, int32 to) const
{
    if (kind == PLACE_LINE_MARK && from < 0 && to >= len)
        return lines;
    if (to < from || to < 0 || from >= len)
        return 0;
    if (kind == PLACE_LINE_MARK && places->count > kFewPlaces) {
        int32 found = 0;
        ForEachBreak(data, from + 1 < 0 ? 0 : from + 1, to < len ? to : len, [&](int32) {
            found++;
            return false;
        });
        return found;
    }
    int32 found = 0;
    for (int32 i = 0; i < places->count; i++) {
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
    PushPlace(places, place);
    if (place->kind == PLACE_LINE_MARK)
        AdjustLines(this, 1);
    return 1;
}

nplace *ndata::FindPrev(int32 kind, int32 at)
{
    if (at < 0)
        return nullptr;
    nplace *best = nullptr;
    if (kind == PLACE_LINE_MARK && places->count > kFewPlaces) {
        for (int32 i = (at < len ? at : len - 1); i >= 0; i--) {
            if (IsLineBreak(data[i])) {
                best = MarkAt(i, Count(PLACE_LINE_MARK, -1, i));
                break;
            }
        }
    } else {
        for (int32 i = 0; i < places->count; i++) {
            nplace *place = PlaceAt(places, i);
            if (place->kind == kind && place->off <= at && (!best || place->off > best->off))
                best = place;
        }
    }
    if (best)
        best->pos = best->off;
    return best;
}

nplace *ndata::FindNext(int32 kind, int32 from, int32 n)
{
    if (from > len || n < 1)
        return nullptr;
    nplace *best = nullptr;
    if (kind == PLACE_LINE_MARK && places->count > kFewPlaces) {
        // The n-th break at or after from; its rank among the leaf's breaks guides the lookup.
        int32 start = from < 0 ? 0 : from;
        int32 seen = 0;
        int32 at = -1;
        ForEachBreak(data, start, len, [&](int32 i) {
            if (++seen < n)
                return false;
            at = i;
            return true;
        });
        if (at < 0)
            return nullptr;
        best = MarkAt(at, (start > 0 ? Count(PLACE_LINE_MARK, -1, start) : 0) + n - 1);
        if (best)
            best->pos = best->off;
        return best;
    }
    for (int32 pass = 0; pass < n; pass++) {
        best = nullptr;
        for (int32 i = 0; i < places->count; i++) {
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
