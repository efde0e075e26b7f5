// BPoint and BRect operations.

#include "kit/interface/Point.h"
#include "kit/interface/Rect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Clamps points to rectangles, and measures, tests, moves and combines rectangles held as four
// float edges. Edges count as inside, so rectangles that merely touch intersect. InsetBy, OffsetBy
// and OffsetTo change the rectangle itself and return it for chaining, while the Copy forms apply
// them to a copy.
void BPoint::ConstrainTo(BRect r)
{
    // The lower bound is applied last, so left wins in an inverted rectangle: x 5 with left 10 and
    // right 0 becomes 10.
    x = std::max(r.left, std::min(x, r.right));
    y = std::max(r.top, std::min(y, r.bottom));
}

void BPoint::PrintToStream() const
{
    printf("BPoint(x:%.0f, y:%.0f)\n", x, y);
}

int32 BRect::IntegerWidth() const
{
    // The distance between edges rounded up, not a pixel count: 0 to 9 gives 9.
    return (int32)std::ceil(right - left);
}

int32 BRect::IntegerHeight() const
{
    return (int32)std::ceil(bottom - top);
}

bool BRect::Contains(BPoint p) const
{
    return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
}

bool BRect::Contains(BRect r) const
{
    return r.IsValid() && IsValid() && r.left >= left && r.right <= right && r.top >= top &&
           r.bottom <= bottom;
}

bool BRect::Intersects(BRect r) const
{
    if (!IsValid() || !r.IsValid())
        return false;
    return !(r.left > right || r.right < left || r.top > bottom || r.bottom < top);
}

BRect &BRect::InsetBy(float dx, float dy)
{
    left += dx;
    right -= dx;
    top += dy;
    bottom -= dy;
    return *this;
}

BRect &BRect::OffsetBy(float dx, float dy)
{
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
    return *this;
}

BRect &BRect::OffsetTo(float x, float y)
{
    // Both shifts need the old left and top, so those are overwritten last.
    right += x - left;
    bottom += y - top;
    left = x;
    top = y;
    return *this;
}

BRect BRect::InsetByCopy(float dx, float dy) const
{
    BRect r = *this;
    return r.InsetBy(dx, dy);
}

BRect BRect::OffsetByCopy(float dx, float dy) const
{
    BRect r = *this;
    return r.OffsetBy(dx, dy);
}

BRect BRect::OffsetToCopy(float x, float y) const
{
    BRect r = *this;
    return r.OffsetTo(x, y);
}

BRect BRect::operator&(BRect r) const
{
    // Disjoint input gives inverted edges: 0 to 4 with 10 to 14 yields left 10, right 4.
    return BRect(std::max(left, r.left), std::max(top, r.top), std::min(right, r.right),
                 std::min(bottom, r.bottom));
}

BRect BRect::operator|(BRect r) const
{
    // An invalid operand is dropped, as its edges would distort the union.
    if (!IsValid())
        return r;
    if (!r.IsValid())
        return *this;
    return BRect(std::min(left, r.left), std::min(top, r.top), std::max(right, r.right),
                 std::max(bottom, r.bottom));
}

bool BRect::operator==(BRect r) const
{
    return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
}

void BRect::PrintToStream() const
{
    printf("BRect(l:%.1f, t:%.1f, r:%.1f, b:%.1f)\n", left, top, right, bottom);
}
