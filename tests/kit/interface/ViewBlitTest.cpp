// Same-size copies of bitmaps are done by hand where that gives Cairo's bytes: drawing each case
// with the copy by hand and with Cairo must leave the same bytes, alpha byte included, and the
// cases that the hand path leaves to Cairo must still come out the same.

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "kit/interface/Bitmap.h"
#include "kit/interface/Region.h"
#include "kit/interface/View.h"
#include "kit/interface/ViewPixels.h"
#include "tests/support/window/ClippedScene.h"

namespace {

struct BlitCase {
    const char *name;
    drawing_mode mode;
    color_space source;  // of the bitmap copied
    BRect from;          // in the bitmap's coordinates (its bounds start at 5, 3)
    BRect to;            // in the child view's coordinates
};

void PrintTo(const BlitCase &c, std::ostream *out)
{
    *out << c.name;
}

const BlitCase kCases[] = {
    {"copy, inside", B_OP_COPY, B_RGB32, BRect(6, 4, 9, 6), BRect(1, 1, 4, 3)},
    {"over without alpha, across the clip", B_OP_OVER, B_RGB32, BRect(5, 3, 14, 9), BRect(-2, -1, 7, 5)},
    {"copy, across the view's edges", B_OP_COPY, B_RGB32, BRect(5, 3, 16, 12), BRect(-3, -3, 8, 6)},
    {"source past the bitmap's edge", B_OP_COPY, B_RGB32, BRect(12, 8, 20, 14), BRect(0, 0, 8, 6)},
    {"source wholly outside the bitmap", B_OP_COPY, B_RGB32, BRect(40, 40, 44, 44), BRect(0, 0, 4, 4)},
    {"one pixel", B_OP_OVER, B_RGB32, BRect(7, 7, 7, 7), BRect(3, 4, 3, 4)},
    {"copy with alpha", B_OP_COPY, B_RGBA32, BRect(5, 3, 12, 9), BRect(0, 0, 7, 6)},
    {"over with alpha blends", B_OP_OVER, B_RGBA32, BRect(5, 3, 12, 9), BRect(0, 0, 7, 6)},
    {"alpha mode", B_OP_ALPHA, B_RGB32, BRect(5, 3, 12, 9), BRect(0, 0, 7, 6)},
    {"scaled", B_OP_COPY, B_RGB32, BRect(5, 3, 8, 6), BRect(0, 0, 7, 6)},
    {"fractional", B_OP_COPY, B_RGB32, BRect(5.5f, 3, 9.5f, 6), BRect(0.5f, 0, 4.5f, 3)},
};

// The shared scene (the fill tests' size), and a source bitmap of other bytes.
struct Scene : test_window::ClippedScene {
    Scene(color_space space, color_space sourceSpace)
        : ClippedScene(space, BRect(10, 20, 21, 28), BRect(2, 1, 9, 7), BRect(0, 0, 4, 2),
                       BRect(1, 3, 6, 5)),
          source(BRect(5, 3, 17, 12), 0, sourceSpace)
    {
        // Premultiplied source pixels: no colour byte above its alpha byte.
        auto *from = static_cast<uint8 *>(source.Bits());
        for (int32 i = 0; i < source.BitsLength(); i += 4) {
            const uint8 a = sourceSpace == B_RGBA32 ? (uint8)(i * 7 + 90) : 255;
            for (int32 k = 0; k < 3; k++)
                from[i + k] = (uint8)((i * 53 + k * 101 + 5) % (a + 1));
            from[i + 3] = sourceSpace == B_RGBA32 ? a : (uint8)(i * 29 + 3);
        }
    }

    BBitmap source;
};

class Blit : public testing::TestWithParam<std::tuple<BlitCase, color_space>> {
protected:
    void TearDown() override { view_pixels::SetBlitsByHand(true); }
};

TEST_P(Blit, ByHandMatchesCairo)
{
    const auto &[c, space] = GetParam();
    std::vector<uint8> bytes[2];
    for (int byHand = 0; byHand < 2; byHand++) {
        view_pixels::SetBlitsByHand(byHand == 1);
        Scene s(space, c.source);
        s.child->SetDrawingMode(c.mode);
        s.child->DrawBitmap(&s.source, c.from, c.to);
        bytes[byHand] = s.Bytes();
    }
    EXPECT_EQ(bytes[1], bytes[0]);
}

INSTANTIATE_TEST_SUITE_P(Cases, Blit,
                         testing::Combine(testing::ValuesIn(kCases), testing::Values(B_RGB32, B_RGBA32)));

// The copy changes the pixels it should: a case that the hand path takes, checked against the
// source itself, so that both ways cannot be wrong alike.
TEST(BlitByHand, CopiesTheSourceInsideTheClipOnly)
{
    Scene s(B_RGB32, B_RGB32);
    const std::vector<uint8> before = s.Bytes();
    s.child->SetDrawingMode(B_OP_COPY);
    s.child->DrawBitmap(&s.source, BRect(5, 3, 10, 5), BRect(0, 0, 5, 2));
    const std::vector<uint8> after = s.Bytes();
    const int32 row = s.bitmap.BytesPerRow(), sourceRow = s.source.BytesPerRow();
    const auto *src = static_cast<const uint8 *>(s.source.Bits());
    auto word = [](const uint8 *p) { return (uint32)p[0] | p[1] << 8 | p[2] << 16 | (uint32)p[3] << 24; };
    // Child (x, y) is target pixel (x + 2, y + 1); the clip lets x 0..4 through on rows 0..2.
    for (int32 y = 0; y < 9; y++) {
        for (int32 x = 0; x < 12; x++) {
            const int32 cx = x - 2, cy = y - 1;
            const bool copied = cy >= 0 && cy <= 2 && cx >= 0 && cx <= 4;
            const uint32 expected = copied ? word(src + cy * sourceRow + cx * 4)
                                           : word(&before[(size_t)(y * row + x * 4)]);
            EXPECT_EQ(word(&after[(size_t)(y * row + x * 4)]), expected) << x << ", " << y;
        }
    }
}

}  // namespace
