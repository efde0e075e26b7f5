// BRegion over cairo regions, which keep their rectangles in y-then-x band order.

#include "kit/interface/Region.h"

#include <cairo.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>

namespace {

// Coordinates far outside any surface are clamped so that the int conversion stays defined and
// sums such as x + width cannot overflow.
constexpr double kLimit = 1 << 28;

int32 PixelStart(float v)
{
    // The first pixel whose centre is at or right of v.
    double d = std::ceil((double)v - 0.5);
    return (int32)std::clamp(d, -kLimit, kLimit);
}

int32 PixelEnd(float v)
{
    // One past the last pixel whose centre lies before v + 1 (the inclusive right edge).
    double d = std::ceil((double)v + 0.5);
    return (int32)std::clamp(d, -kLimit, kLimit);
}

// The pixels that rect covers, as a cairo rectangle; false when it covers none.
bool ToCairo(BRect r, cairo_rectangle_int_t *out)
{
    if (!r.IsValid())
        return false;
    int32 l = PixelStart(r.left), t = PixelStart(r.top);
    int32 rr = PixelEnd(r.right), b = PixelEnd(r.bottom);
    if (rr <= l || b <= t)
        return false;
    *out = {l, t, rr - l, b - t};
    return true;
}

BRect FromCairo(const cairo_rectangle_int_t &c)
{
    return BRect(c.x, c.y, c.x + c.width - 1, c.y + c.height - 1);
}

cairo_region_t *Checked(cairo_region_t *r)
{
    assert(cairo_region_status(r) == CAIRO_STATUS_SUCCESS && "region out of memory");
    return r;
}

}  // namespace

BRegion::BRegion() : fRegion(Checked(cairo_region_create())) {}

BRegion::BRegion(BRect rect) : BRegion()
{
    Include(rect);
}

BRegion::BRegion(const BRegion &other) : fRegion(Checked(cairo_region_copy(other.fRegion))) {}

BRegion::BRegion(BRegion &&other) noexcept : fRegion(other.fRegion)
{
    other.fRegion = cairo_region_create();
}

BRegion::~BRegion()
{
    cairo_region_destroy(fRegion);
}

BRegion &BRegion::operator=(const BRegion &other)
{
    if (this != &other) {
        cairo_region_t *copy = Checked(cairo_region_copy(other.fRegion));
        cairo_region_destroy(fRegion);
        fRegion = copy;
    }
    return *this;
}

BRegion &BRegion::operator=(BRegion &&other) noexcept
{
    std::swap(fRegion, other.fRegion);
    return *this;
}

void BRegion::Set(BRect rect)
{
    MakeEmpty();
    Include(rect);
}

void BRegion::MakeEmpty()
{
    cairo_region_destroy(fRegion);
    fRegion = Checked(cairo_region_create());
}

void BRegion::Include(BRect rect)
{
    cairo_rectangle_int_t c;
    if (ToCairo(rect, &c))
        cairo_region_union_rectangle(fRegion, &c);
}

void BRegion::Include(const BRegion *region)
{
    if (region)
        cairo_region_union(fRegion, region->fRegion);
}

void BRegion::Exclude(BRect rect)
{
    cairo_rectangle_int_t c;
    if (ToCairo(rect, &c))
        cairo_region_subtract_rectangle(fRegion, &c);
}

void BRegion::Exclude(const BRegion *region)
{
    if (region)
        cairo_region_subtract(fRegion, region->fRegion);
}

void BRegion::IntersectWith(const BRegion *region)
{
    if (region)
        cairo_region_intersect(fRegion, region->fRegion);
    else
        MakeEmpty();
}

void BRegion::IntersectWith(BRect rect)
{
    cairo_rectangle_int_t c;
    if (ToCairo(rect, &c))
        cairo_region_intersect_rectangle(fRegion, &c);
    else
        MakeEmpty();
}

void BRegion::OffsetBy(int32 dx, int32 dy)
{
    cairo_region_translate(fRegion, dx, dy);
}

void BRegion::OffsetBy(BPoint delta)
{
    OffsetBy((int32)std::lround(delta.x), (int32)std::lround(delta.y));
}

BRect BRegion::Frame() const
{
    if (IsEmpty())
        return BRect();
    cairo_rectangle_int_t c;
    cairo_region_get_extents(fRegion, &c);
    return FromCairo(c);
}

int32 BRegion::CountRects() const
{
    return cairo_region_num_rectangles(fRegion);
}

BRect BRegion::RectAt(int32 index) const
{
    if (index < 0 || index >= CountRects())
        return BRect();
    cairo_rectangle_int_t c;
    cairo_region_get_rectangle(fRegion, index, &c);
    return FromCairo(c);
}

bool BRegion::Contains(BPoint point) const
{
    // A point beyond the clamped coordinates (or not a number) is in no pixel; testing first keeps
    // the conversion to int32 defined.
    if (!(std::fabs(point.x) < kLimit && std::fabs(point.y) < kLimit))
        return false;
    return Contains((int32)std::floor(point.x), (int32)std::floor(point.y));
}

bool BRegion::Contains(int32 x, int32 y) const
{
    return cairo_region_contains_point(fRegion, x, y);
}

bool BRegion::Intersects(BRect rect) const
{
    cairo_rectangle_int_t c;
    if (!ToCairo(rect, &c))
        return false;
    return cairo_region_contains_rectangle(fRegion, &c) != CAIRO_REGION_OVERLAP_OUT;
}

bool BRegion::IsEmpty() const
{
    return cairo_region_is_empty(fRegion);
}

bool BRegion::operator==(const BRegion &other) const
{
    return cairo_region_equal(fRegion, other.fRegion);
}

void BRegion::PrintToStream() const
{
    BRect f = Frame();
    printf("BRegion frame (%.0f, %.0f, %.0f, %.0f), %d rects\n", f.left, f.top, f.right, f.bottom,
           (int)CountRects());
    for (int32 i = 0; i < CountRects(); i++) {
        BRect r = RectAt(i);
        printf("  (%.0f, %.0f, %.0f, %.0f)\n", r.left, r.top, r.right, r.bottom);
    }
}
