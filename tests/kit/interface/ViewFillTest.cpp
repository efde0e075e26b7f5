// Solid fills of whole pixels are stored by hand; every other fill goes through Cairo. A rect with
// fractional edges covers the same pixels (those whose centres it contains) and is always left to
// Cairo, so drawing each case both ways must leave the same bytes, alpha byte included.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <vector>

#include "kit/interface/Bitmap.h"
#include "kit/interface/Region.h"
#include "kit/interface/View.h"
#include "tests/support/window/ClippedScene.h"

namespace {

struct FillCase {
    const char *name;
    drawing_mode mode;
    uint8 alpha;  // of the high and low colours
    bool low;     // B_SOLID_LOW instead of B_SOLID_HIGH
    BRect rect;   // in the child view's coordinates, whole pixels
};

void PrintTo(const FillCase &c, std::ostream *out)
{
    *out << c.name;
}

const FillCase kCases[] = {
    {"copy, high colour, inside", B_OP_COPY, 255, false, BRect(1, 1, 3, 2)},
    {"copy, low colour, across the clip", B_OP_COPY, 255, true, BRect(-2, 0, 9, 6)},
    {"over, high colour, across the view's edges", B_OP_OVER, 255, false, BRect(-3, -3, 20, 20)},
    {"over, low colour paints nothing", B_OP_OVER, 255, true, BRect(0, 0, 5, 5)},
    {"erase paints the low colour", B_OP_ERASE, 255, false, BRect(2, 0, 4, 3)},
    {"select, one pixel", B_OP_SELECT, 255, false, BRect(1, 3, 1, 3)},
    {"alpha with an opaque colour", B_OP_ALPHA, 255, false, BRect(0, 1, 6, 4)},
    {"alpha with a translucent colour blends", B_OP_ALPHA, 100, false, BRect(0, 1, 6, 4)},
    {"copy ignores the colour's alpha", B_OP_COPY, 40, false, BRect(0, 0, 3, 3)},
    {"blend", B_OP_BLEND, 255, false, BRect(0, 0, 6, 5)},
    {"invert", B_OP_INVERT, 255, false, BRect(1, 0, 4, 4)},
    {"add", B_OP_ADD, 255, false, BRect(0, 2, 5, 3)},
    {"a million pixels out on every side", B_OP_COPY, 255, false, BRect(-1e6f, -1e6f, 1e6f, 1e6f)},
    {"wholly outside the view", B_OP_COPY, 255, false, BRect(30, 1, 40, 3)},
};

class SolidFill : public testing::TestWithParam<std::tuple<FillCase, color_space>> {};

// The shared scene, small, with colours whose alpha each case sets.
struct Scene : test_window::ClippedScene {
    explicit Scene(color_space space)
        : ClippedScene(space, BRect(10, 20, 21, 28), BRect(2, 1, 9, 7), BRect(0, 0, 4, 2),
                       BRect(1, 3, 6, 5))
    {
        child->SetHighColor(240, 3, 130, 0);
        child->SetLowColor(7, 199, 64, 0);
    }
};

void Prepare(Scene &s, const FillCase &c)
{
    rgb_color high = s.child->HighColor(), low = s.child->LowColor();
    high.alpha = low.alpha = c.alpha;
    s.child->SetHighColor(high);
    s.child->SetLowColor(low);
    s.child->SetDrawingMode(c.mode);
}

// The same pixels with edges that are not whole: Cairo's rect.
BRect Fractional(BRect r)
{
    return BRect(r.left + 0.25f, r.top + 0.125f, r.right + 0.375f, r.bottom + 0.25f);
}

TEST_P(SolidFill, RectByHandMatchesCairo)
{
    const auto &[c, space] = GetParam();
    Scene byHand(space), byCairo(space);
    Prepare(byHand, c);
    Prepare(byCairo, c);
    const pattern p = c.low ? B_SOLID_LOW : B_SOLID_HIGH;
    byHand.child->FillRect(c.rect, p);
    byCairo.child->FillRect(Fractional(c.rect), p);
    EXPECT_EQ(byHand.Bytes(), byCairo.Bytes());
}

TEST_P(SolidFill, RegionByHandMatchesCairo)
{
    const auto &[c, space] = GetParam();
    Scene byHand(space), byCairo(space);
    Prepare(byHand, c);
    Prepare(byCairo, c);
    const pattern p = c.low ? B_SOLID_LOW : B_SOLID_HIGH;
    // The rect with a hole and a separate piece: several rects in several bands.
    BRegion region(c.rect);
    region.Exclude(BRect(2, 2, 3, 2));
    region.Include(BRect(5, 4, 7, 4));
    byHand.child->FillRegion(&region, p);
    // Opaque or not, the pieces of a region do not overlap, so filling them one by one is the
    // region's fill.
    for (int32 i = 0; i < region.CountRects(); i++)
        byCairo.child->FillRect(Fractional(region.RectAt(i)), p);
    EXPECT_EQ(byHand.Bytes(), byCairo.Bytes());
}

INSTANTIATE_TEST_SUITE_P(Cases, SolidFill,
                         testing::Combine(testing::ValuesIn(kCases), testing::Values(B_RGB32, B_RGBA32)));

// What the stored pixels are: the colour with an opaque alpha byte, only inside the child's
// clipping, every other byte as it was.
TEST(SolidFillByHand, StoresTheOpaquePixelInsideTheClipOnly)
{
    Scene s(B_RGB32);
    const std::vector<uint8> before = s.Bytes();
    s.child->SetDrawingMode(B_OP_COPY);
    s.child->FillRect(BRect(0, 0, 5, 1));
    const std::vector<uint8> after = s.Bytes();
    const int32 row = s.bitmap.BytesPerRow();
    auto pixel = [&](const std::vector<uint8> &b, int32 x, int32 y) {
        uint32 v;
        std::memcpy(&v, &b[(size_t)(y * row + x * 4)], 4);
        return v;
    };
    // Child (x, y) is bitmap pixel (x + 2, y + 1); the clip lets x 0..4 through on these rows.
    for (int32 y = 0; y < 9; y++) {
        for (int32 x = 0; x < 12; x++) {
            const bool filled = y >= 1 && y <= 2 && x >= 2 && x <= 6;
            EXPECT_EQ(pixel(after, x, y), filled ? 0xFFF00382u : pixel(before, x, y)) << x << ", " << y;
        }
    }
}

}  // namespace
