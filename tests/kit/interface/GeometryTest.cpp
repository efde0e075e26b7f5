// BRect with the inclusive pixel convention.

#include <gtest/gtest.h>

#include "kit/interface/Rect.h"

namespace {

TEST(Rect, SizesAreInclusive)
{
    struct Case {
        BRect r;
        float width;
        int32 integerWidth;
        bool valid;
    } cases[] = {
        {BRect(0, 0, 9, 9), 9, 9, true},
        {BRect(3, 3, 3, 3), 0, 0, true},
        {BRect(), -1, -1, false},
        {BRect(5, 0, 4, 0), -1, -1, false},
        {BRect(0, 0, 2.5f, 0), 2.5f, 3, true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.r.Width(), c.width);
        EXPECT_EQ(c.r.IntegerWidth(), c.integerWidth);
        EXPECT_EQ(c.r.IsValid(), c.valid);
    }
}

TEST(Rect, ContainsAndIntersectsCountEdges)
{
    BRect r(0, 0, 9, 9);
    EXPECT_TRUE(r.Contains(BPoint(9, 9)));
    EXPECT_TRUE(r.Contains(BPoint(0, 0)));
    EXPECT_FALSE(r.Contains(BPoint(9.5f, 0)));
    EXPECT_TRUE(r.Contains(BRect(0, 0, 9, 9)));
    EXPECT_FALSE(r.Contains(BRect(1, 1, 10, 5)));
    EXPECT_FALSE(r.Contains(BRect()));  // an invalid rect is not inside anything
    EXPECT_TRUE(r.Intersects(BRect(9, 9, 20, 20)));
    EXPECT_FALSE(r.Intersects(BRect(10, 0, 20, 9)));
    EXPECT_FALSE(r.Intersects(BRect()));
    EXPECT_FALSE(BRect().Intersects(BRect()));
}

TEST(Rect, IntersectionUnionAndMoves)
{
    BRect a(0, 0, 9, 9), b(5, 5, 14, 14);
    EXPECT_EQ(a & b, BRect(5, 5, 9, 9));
    EXPECT_FALSE((a & BRect(20, 20, 30, 30)).IsValid());
    EXPECT_EQ(a | b, BRect(0, 0, 14, 14));
    EXPECT_EQ(a | BRect(), a);  // an invalid rect adds nothing
    EXPECT_EQ(BRect() | b, b);

    BRect r(1, 2, 3, 4);
    r.InsetBy(-1, 1);
    EXPECT_EQ(r, BRect(0, 3, 4, 3));
    r.OffsetBy(10, 20);
    EXPECT_EQ(r, BRect(10, 23, 14, 23));
    r.OffsetTo(0, 0);
    EXPECT_EQ(r, BRect(0, 0, 4, 0));
    EXPECT_EQ(r.OffsetByCopy(1, 1), BRect(1, 1, 5, 1));
    EXPECT_EQ(r, BRect(0, 0, 4, 0));

    BPoint p(20, -3);
    p.ConstrainTo(BRect(0, 0, 9, 9));
    EXPECT_EQ(p, BPoint(9, 0));
}

}  // namespace
