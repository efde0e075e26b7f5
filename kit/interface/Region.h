#pragma once
// BRegion: a set of whole pixels, kept as non-overlapping rectangles in band order (top to bottom,
// and left to right within a band). A BRect given to a region covers the pixels whose centres lie
// inside it when read with the inclusive convention: for integral rects exactly left..right by
// top..bottom. RectAt answers inclusive rects again.
//
// A region is a plain value: copying copies the pixels; it is not shared between threads.

#include "kit/interface/Rect.h"

struct _cairo_region;

class BRegion {
public:
    BRegion();
    explicit BRegion(BRect rect);
    BRegion(const BRegion &other);
    BRegion(BRegion &&other) noexcept;
    ~BRegion();
    BRegion &operator=(const BRegion &other);
    BRegion &operator=(BRegion &&other) noexcept;

    void Set(BRect rect);
    void MakeEmpty();

    void Include(BRect rect);
    void Include(const BRegion *region);
    void Exclude(BRect rect);
    void Exclude(const BRegion *region);
    void IntersectWith(const BRegion *region);
    void IntersectWith(BRect rect);
    void OffsetBy(int32 dx, int32 dy);
    void OffsetBy(BPoint delta);

    // Bounding rectangle; invalid when empty.
    BRect Frame() const;
    int32 CountRects() const;
    // The index-th rectangle; the invalid rect outside 0..CountRects() - 1.
    BRect RectAt(int32 index) const;
    bool Contains(BPoint point) const;
    bool Contains(int32 x, int32 y) const;
    bool Intersects(BRect rect) const;
    bool IsEmpty() const;

    bool operator==(const BRegion &other) const;
    bool operator!=(const BRegion &other) const { return !(*this == other); }

    void PrintToStream() const;

    // For the kit's drawing code: the underlying cairo region (never null).
    _cairo_region *CairoRegion() const { return fRegion; }

private:
    _cairo_region *fRegion;
};
