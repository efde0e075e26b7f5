// BRect with the inclusive pixel convention.

#include <gtest/gtest.h>

#include "kit/interface/Rect.h"

namespace {

// Checks rectangles whose right and bottom edges belong to them. A side is measured as right minus
// left, so a one-pixel rectangle measures 0 and still counts as valid, while a side of -1 makes it
// invalid. The same edges decide whether points and rectangles are inside or meet, and validity
// carries through: an invalid rectangle contains nothing, and a union ignores it. The last test
// edits one rectangle in place, so each expected value there builds on the step before it.
TEST(Rect, SizesAreInclusive)
{
    struct Case {
        BRect r;
        float width, height;
        int32 integerWidth, integerHeight;
        bool valid;
    } cases[] = {
        {BRect(0, 0, 9, 4), 9, 4, 9, 4, true},
        {BRect(3, 3, 3, 3), 0, 0, 0, 0, true},
        {BRect(), -1, -1, -1, -1, false},
        {BRect(5, 0, 4, 0), -1, 0, -1, 0, false},
        {BRect(0, 5, 0, 4), 0, -1, 0, -1, false},
        {BRect(0, 1, 2.5f, 2.25f), 2.5f, 1.25f, 3, 2, true},
    };
    for (const Case &c : cases) {
        // Names the row in a failure message, since the rows share these expectations.
        SCOPED_TRACE(testing::Message() << c.r.left << "," << c.r.top << "," << c.r.right << ","
                                        << c.r.bottom);
        EXPECT_EQ(c.r.Width(), c.width);
        EXPECT_EQ(c.r.Height(), c.height);
        // A fractional size rounds up: 2.5 becomes 3 and 1.25 becomes 2, where rounding to the
        // nearest would give 1.
        EXPECT_EQ(c.r.IntegerWidth(), c.integerWidth);
        EXPECT_EQ(c.r.IntegerHeight(), c.integerHeight);
        EXPECT_EQ(c.r.IsValid(), c.valid);
    }
}

TEST(Rect, ContainsAndIntersectsCountEdges)
{
    // Edges are compared as coordinates, not as pixel areas: x = 9 is inside and 9.5 is already
    // outside.
    BRect r(0, 0, 9, 4);
    struct PointCase {
        BPoint p;
        bool inside;
    } points[] = {
        {BPoint(0, 0), true},     {BPoint(9, 4), true},      {BPoint(9.5f, 0), false},
        {BPoint(-0.5f, 0), false}, {BPoint(0, 4.5f), false}, {BPoint(0, -0.5f), false},
    };
    for (const PointCase &c : points)
        EXPECT_EQ(r.Contains(c.p), c.inside) << c.p.x << "," << c.p.y;

    struct RectCase {
        BRect other;
        bool contains, intersects;
    } rects[] = {
        {BRect(0, 0, 9, 4), true, true},
        {BRect(1, 1, 8, 3), true, true},
        {BRect(1, 1, 10, 3), false, true},   // past the right edge
        {BRect(-1, 1, 8, 3), false, true},   // past the left edge
        {BRect(1, 1, 8, 5), false, true},    // past the bottom
        {BRect(1, -1, 8, 3), false, true},   // past the top
        {BRect(9, 4, 20, 20), false, true},  // sharing only the corner pixel
        {BRect(10, 0, 20, 4), false, false}, // beside, on the right
        {BRect(-5, 0, -1, 4), false, false}, // beside, on the left
        {BRect(0, 5, 9, 8), false, false},   // below
        {BRect(0, -4, 9, -1), false, false}, // above
        {BRect(), false, false},             // an invalid rect is in nothing and meets nothing
    };
    for (const RectCase &c : rects) {
        SCOPED_TRACE(testing::Message() << c.other.left << "," << c.other.top << ","
                                        << c.other.right << "," << c.other.bottom);
        EXPECT_EQ(r.Contains(c.other), c.contains);
        EXPECT_EQ(r.Intersects(c.other), c.intersects);
        EXPECT_EQ(c.other.Intersects(r), c.intersects) << "both ways";
    }
    // Comparing the coordinates alone would call two equal rectangles nested, so validity has to
    // be tested as well.
    EXPECT_FALSE(BRect().Contains(BRect()));
    EXPECT_FALSE(BRect().Intersects(BRect()));
}

TEST(Rect, IntersectionUnionAndMoves)
{
    BRect a(0, 0, 9, 9), b(5, 5, 14, 14);
    EXPECT_EQ(a & b, BRect(5, 5, 9, 9));
    // Without an overlap just the invalidity is promised; the coordinates of the result are left
    // open.
    EXPECT_FALSE((a & BRect(20, 20, 30, 30)).IsValid());
    EXPECT_EQ(a | b, BRect(0, 0, 14, 14));
    EXPECT_EQ(a | BRect(), a);  // an invalid rect adds nothing
    EXPECT_EQ(BRect() | b, b);

    BRect r(1, 2, 3, 4);
    // A negative inset grows that axis: x goes from 1..3 to 0..4, while y shrinks from 2..4 to
    // 3..3, a height of 0.
    r.InsetBy(-1, 1);
    EXPECT_EQ(r, BRect(0, 3, 4, 3));
    r.OffsetBy(10, 20);
    EXPECT_EQ(r, BRect(10, 23, 14, 23));
    r.OffsetTo(0, 0);
    EXPECT_EQ(r, BRect(0, 0, 4, 0));
    EXPECT_EQ(r.OffsetByCopy(1, 1), BRect(1, 1, 5, 1));
    EXPECT_EQ(r, BRect(0, 0, 4, 0));

    BPoint p(20, -3);
    // Each coordinate is clamped by itself: 20 comes down to 9 and -3 comes up to 0.
    p.ConstrainTo(BRect(0, 0, 9, 9));
    EXPECT_EQ(p, BPoint(9, 0));
}

}  // namespace
