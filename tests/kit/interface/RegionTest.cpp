// BRegion against a brute-force model: a set of pixels on a small grid.

#include <gtest/gtest.h>

#include <bitset>
#include <cmath>
#include <random>

#include "kit/interface/Region.h"

namespace {

// Random sequences of include, exclude and intersect run on a BRegion and on a bitset with one bit
// per pixel, and the two must agree after each step. Model fills bits straight from a rectangle's
// edges; the region is read back twice, pixel by pixel through Contains and rectangle by rectangle
// in CheckRects, so a fault in either view shows up against the same reference. The remaining
// tests use fixed examples for moving, copying, rounding of fractional coordinates and input that
// is empty, invalid or huge.
constexpr int kSize = 24;  // the model covers pixels -4 .. 19 on both axes
constexpr int kMin = -4;
using Pixels = std::bitset<kSize * kSize>;

// Row-major index into the bitset: (-4, -4) gives 0, (0, 0) gives 4 * 24 + 4 = 100 and (19, 19)
// gives 575, the last bit. Both coordinates must lie on the grid, since x = 20 would name the
// first pixel of the next row.
int Bit(int x, int y)
{
    return (y - kMin) * kSize + (x - kMin);
}

// All four edges are inclusive, so BRect(0, 0, 3, 1) sets 4 * 2 = 8 bits. A rectangle with left
// beyond right sets none, and parts off the grid are dropped.
Pixels Model(BRect r)
{
    Pixels p;
    for (int y = kMin; y < kMin + kSize; y++)
        for (int x = kMin; x < kMin + kSize; x++)
            if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom)
                p.set(Bit(x, y));
    return p;
}

// Depends on Contains alone, so it says nothing about the rectangle list; CheckRects covers that.
Pixels FromRegion(const BRegion &region)
{
    Pixels p;
    for (int y = kMin; y < kMin + kSize; y++)
        for (int x = kMin; x < kMin + kSize; x++)
            if (region.Contains(x, y))
                p.set(Bit(x, y));
    return p;
}

// The rectangles must be disjoint, cover exactly the region's pixels and come in band order.
void CheckRects(const BRegion &region, const Pixels &want)
{
    Pixels covered;
    BRect previous;
    for (int32 i = 0; i < region.CountRects(); i++) {
        BRect r = region.RectAt(i);
        ASSERT_TRUE(r.IsValid());
        if (i > 0) {
            bool sameBand = r.top == previous.top;
            // Rectangles with the same top form a band. Within one, the next must start strictly
            // right of the last, because right edges are inclusive.
            ASSERT_TRUE(r.top > previous.top || (sameBand && r.left > previous.right))
                << "rect " << i << " out of band order";
            if (!sameBand) {
                ASSERT_GE(r.top, previous.bottom + 1) << "bands overlap";
            }
        }
        // Tested against the earlier rectangles before it is merged; merged first, it would
        // overlap itself.
        Pixels one = Model(r);
        ASSERT_TRUE((covered & one).none()) << "rect " << i << " overlaps another";
        covered |= one;
        previous = r;
    }
    ASSERT_EQ(covered, want);
}

// A length of 0 to 9 is added to an inclusive edge, so sides are 1 to 10 pixels. Clamping at 19 (l
// = 15, length 9 gives 24, held at 19) keeps the rectangle valid and wholly on the model's grid.
BRect RandomRect(std::mt19937 &rng)
{
    std::uniform_int_distribution<int> pos(kMin, kMin + kSize - 1), len(0, 9);
    int l = pos(rng), t = pos(rng);
    return BRect(l, t, std::min(l + len(rng), kMin + kSize - 1), std::min(t + len(rng), kMin + kSize - 1));
}

TEST(Region, RandomAlgebraMatchesPixelModel)
{
    // The fixed seed lets a failure be repeated from the round and step it reports.
    std::mt19937 rng(20261222);
    for (int round = 0; round < 300; round++) {
        BRegion region, other;
        Pixels model, otherModel;
        for (int i = 0; i < 4; i++) {
            BRect r = RandomRect(rng);
            other.Include(r);
            otherModel |= Model(r);
        }
        for (int step = 0; step < 12; step++) {
            BRect r = RandomRect(rng);
            // Two of the six outcomes include a rectangle, which offsets the steps that take
            // pixels away.
            switch (rng() % 6) {
            case 0:
            case 1:
                region.Include(r);
                model |= Model(r);
                break;
            case 2:
                region.Exclude(r);
                model &= ~Model(r);
                break;
            case 3:
                region.IntersectWith(&other);
                model &= otherModel;
                break;
            case 4:
                region.Include(&other);
                model |= otherModel;
                break;
            case 5:
                region.Exclude(&other);
                model &= ~otherModel;
                break;
            }
            ASSERT_EQ(FromRegion(region), model) << "round " << round << " step " << step;
            CheckRects(region, model);
            ASSERT_EQ(region.IsEmpty(), model.none());
            if (!model.none()) {
                BRect f = region.Frame();
                Pixels outside = model & ~Model(f);
                ASSERT_TRUE(outside.none());
                // The frame is tight: each edge touches a pixel of the region.
                ASSERT_TRUE((model & Model(BRect(f.left, f.top, f.left, f.bottom))).any());
                ASSERT_TRUE((model & Model(BRect(f.right, f.top, f.right, f.bottom))).any());
                ASSERT_TRUE((model & Model(BRect(f.left, f.top, f.right, f.top))).any());
                ASSERT_TRUE((model & Model(BRect(f.left, f.bottom, f.right, f.bottom))).any());
            }
        }
    }
}

TEST(Region, OffsetMovesEveryPixel)
{
    BRegion r(BRect(0, 0, 3, 1));
    r.Include(BRect(5, 4, 6, 8));
    BRegion moved = r;
    moved.OffsetBy(-2, 3);
    // The moved pixel (x, y) comes from (x + 2, y - 3): the corner (0, 0) is now found at (-2, 3).
    for (int y = -5; y < 15; y++)
        for (int x = -5; x < 15; x++)
            ASSERT_EQ(moved.Contains(x, y), r.Contains(x + 2, y - 3)) << x << "," << y;
    moved.OffsetBy(BPoint(2, -3));
    EXPECT_EQ(moved, r);
}

TEST(Region, EdgeCases)
{
    BRegion r;
    EXPECT_TRUE(r.IsEmpty());
    EXPECT_FALSE(r.Frame().IsValid());
    EXPECT_FALSE(r.RectAt(0).IsValid());
    r.Include(BRect(4, 4, 3, 3));  // invalid: nothing
    EXPECT_EQ(r.CountRects(), 0);
    r.Include(BRect(2, 2, 2, 2));  // one pixel
    EXPECT_EQ(r.CountRects(), 1);
    EXPECT_EQ(r.RectAt(0), BRect(2, 2, 2, 2));
    EXPECT_FALSE(r.RectAt(1).IsValid());
    EXPECT_FALSE(r.RectAt(-1).IsValid());
    EXPECT_TRUE(r.Contains(BPoint(2.9f, 2.1f)));
    EXPECT_FALSE(r.Contains(BPoint(3.0f, 2.0f)));
    EXPECT_TRUE(r.Intersects(BRect(0, 0, 2, 2)));
    EXPECT_FALSE(r.Intersects(BRect(3, 0, 9, 9)));
    // A null region counts as an empty one here, so nothing is left.
    r.IntersectWith(nullptr);
    EXPECT_TRUE(r.IsEmpty());

    // Huge rectangles (the renderers use x = 40000 and more) do not overflow.
    BRegion wide(BRect(0, 0, 1e12f, 5));
    EXPECT_TRUE(wide.Contains(100000, 3));
    EXPECT_TRUE(wide.Contains(BPoint(1e6f, 3)));
    EXPECT_FALSE(wide.Contains(BPoint(1e12f, 3)));  // past the clamped edge, and no int overflow
    EXPECT_FALSE(wide.Contains(BPoint(NAN, 3)));
    EXPECT_FALSE(wide.Contains(BPoint(3, -INFINITY)));
    wide.IntersectWith(BRect(0, 0, 9, 9));
    EXPECT_EQ(wide.Frame(), BRect(0, 0, 9, 5));

    // A point lies in the pixel at its floor, also left of and above the origin.
    BRegion negative(BRect(-2, -2, -1, -1));
    // The floor of -0.5 is -1, inside the region. Truncation towards zero would give 0 and miss
    // it.
    EXPECT_TRUE(negative.Contains(BPoint(-0.5f, -1.5f)));
    EXPECT_FALSE(negative.Contains(BPoint(0.5f, -1.5f)));
    EXPECT_FALSE(negative.Contains(BPoint(-0.5f, 0.25f)));

    // A fractional rect covers the pixels whose centres it contains.
    BRegion frac(BRect(0.6f, 0.4f, 2.4f, 1.6f));
    // With inclusive edges the rect spans x 0.6 to 3.4 and y 0.4 to 2.6. The centres 1.5 and 2.5
    // give columns 1 to 2; 0.5, 1.5 and 2.5 give rows 0 to 2.
    EXPECT_EQ(frac.Frame(), BRect(1, 0, 2, 2));

    r.Set(BRect(0, 0, 9, 9));
    r.MakeEmpty();
    EXPECT_TRUE(r.IsEmpty());
}

TEST(Region, CopiesAreIndependent)
{
    BRegion a(BRect(0, 0, 4, 4));
    BRegion b = a;
    // Changes the copy only; the corner must survive in the region it was copied from.
    b.Exclude(BRect(0, 0, 0, 0));
    EXPECT_TRUE(a.Contains(0, 0));
    EXPECT_FALSE(b.Contains(0, 0));
    BRegion c(std::move(b));
    EXPECT_FALSE(c.Contains(0, 0));
    EXPECT_TRUE(c.Contains(1, 0));
    a = c;
    EXPECT_EQ(a, c);
}

}  // namespace
