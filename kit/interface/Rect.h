#pragma once
// A rectangle with the platform's inclusive pixel convention: the rect (0, 0, 9, 9) covers ten by ten
// pixels, Width() is right - left (9 there) and IntegerWidth() likewise. A rect is valid when
// left <= right and top <= bottom; the invalid rect (0, 0, -1, -1) is what "nothing" looks like.

#include "kit/interface/Point.h"

class BRect {
public:
    float left;
    float top;
    float right;
    float bottom;

    constexpr BRect() : left(0), top(0), right(-1), bottom(-1) {}
    constexpr BRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
    constexpr BRect(BPoint leftTop, BPoint rightBottom)
        : left(leftTop.x), top(leftTop.y), right(rightBottom.x), bottom(rightBottom.y)
    {
    }

    void Set(float l, float t, float r, float b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }

    BPoint LeftTop() const { return BPoint(left, top); }
    BPoint RightBottom() const { return BPoint(right, bottom); }
    BPoint LeftBottom() const { return BPoint(left, bottom); }
    BPoint RightTop() const { return BPoint(right, top); }
    void SetLeftTop(BPoint p)
    {
        left = p.x;
        top = p.y;
    }
    void SetRightBottom(BPoint p)
    {
        right = p.x;
        bottom = p.y;
    }

    bool IsValid() const { return left <= right && top <= bottom; }
    float Width() const { return right - left; }
    float Height() const { return bottom - top; }
    int32 IntegerWidth() const;
    int32 IntegerHeight() const;

    // Containment and overlap count the edges as inside (inclusive convention).
    bool Contains(BPoint p) const;
    bool Contains(BRect r) const;
    bool Intersects(BRect r) const;

    BRect &InsetBy(float dx, float dy);
    BRect &InsetBy(BPoint d) { return InsetBy(d.x, d.y); }
    BRect &OffsetBy(float dx, float dy);
    BRect &OffsetBy(BPoint d) { return OffsetBy(d.x, d.y); }
    BRect &OffsetTo(float x, float y);
    BRect &OffsetTo(BPoint p) { return OffsetTo(p.x, p.y); }
    BRect InsetByCopy(float dx, float dy) const;
    BRect OffsetByCopy(float dx, float dy) const;
    BRect OffsetToCopy(float x, float y) const;

    // Intersection (invalid when the rects do not meet) and bounding union.
    BRect operator&(BRect r) const;
    BRect operator|(BRect r) const;
    bool operator==(BRect r) const;
    bool operator!=(BRect r) const { return !(*this == r); }

    void PrintToStream() const;
};
