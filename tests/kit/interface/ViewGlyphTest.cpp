// Text in one colour over the pixels is composited by hand from glyph masks; everything else goes
// to Cairo. Drawing each case both ways (hand drawing switched off for the second) must leave the
// same bytes, alpha byte included, and the hand path must have been taken exactly where it can
// give Cairo's bytes.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "kit/interface/Bitmap.h"
#include "kit/interface/Font.h"
#include "kit/interface/Region.h"
#include "kit/interface/View.h"
#include "tests/support/window/ClippedScene.h"
#include "kit/interface/ViewGlyphs.h"
#include "tests/support/FontInstalled.h"

namespace {

struct FontChoice {
    const char *family;
    const char *style;
    float size;
    bool aliased;  // anti-aliasing off
};

const FontChoice kFonts[] = {
    {"DejaVu Sans Mono", "Book", 12, false}, {"DejaVu Sans Mono", "Book", 10, false},
    {"DejaVu Sans Mono", "Book", 15, false}, {"DejaVu Sans Mono", "Bold", 12, false},
    {"DejaVu Sans", "Book", 13, false},      {"DejaVu Sans", "Oblique", 14, false},
    {"DejaVu Sans Mono", "Book", 12, true},
};

void PrintTo(const FontChoice &f, std::ostream *out)
{
    *out << f.family << " " << f.style << " " << f.size << (f.aliased ? " aliased" : "");
}

struct TextCase {
    const char *name;
    std::string text;
    float x, y;  // start of the baseline, view coordinates
    drawing_mode mode;
    rgb_color high;
    bool byHand;  // whether the hand path can draw it
};

void PrintTo(const TextCase &c, std::ostream *out)
{
    *out << c.name;
}

const rgb_color kInk = {20, 30, 200, 255};
const rgb_color kPale = {230, 230, 226, 255};

const TextCase kCases[] = {
    {"code line, copy", "for (int32 i = 0; i < n; i++) x[i] = '_';", 1, 12, B_OP_COPY, kInk, true},
    {"near-white, over", "if (a != b) return -1;", 2, 13, B_OP_OVER, kPale, true},
    {"fractional x and y", "Quick fox {}", 1.25f, 12.625f, B_OP_COPY, kInk, true},
    {"half pixels round up", "Mwg|", 0.5f, 11.5f, B_OP_COPY, kInk, true},
    {"negative halves round up", "Mwg|", -5.5f, 10.5f, B_OP_OVER, kPale, true},
    {"across the left, top and right edges", "Wide text that runs off both sides", -7.75f, 4.25f,
     B_OP_COPY, kInk, true},
    {"across the bottom edge", "jgpqy_", 3, 22.375f, B_OP_COPY, kInk, true},
    {"translucent colour blends", "Blend me", 2.5f, 12, B_OP_ALPHA, {200, 40, 90, 110}, true},
    {"overlapping: combining accent", "e\xCC\x81 a\xCC\x88o\xCC\x83", 2, 13, B_OP_COPY, kInk, true},
    {"overlapping: underscores and slashes", "__//\\\\__", 1.5f, 12, B_OP_OVER, kPale, true},
    {"overlapping runs apart, plain glyphs between", "__ ab __ cd //", 1.5f, 12, B_OP_COPY, kInk, true},
    {"controls and bad UTF-8 are skipped", "a\tb\x01\xFF\xC3(c", 2, 12, B_OP_COPY, kInk, true},
    {"inverting text goes to Cairo", "Inverted", 2, 12, B_OP_INVERT, kInk, false},
    {"clear colour paints nothing", "Gone", 2, 12, B_OP_ALPHA, {10, 10, 10, 0}, false},
};

class Glyphs : public testing::TestWithParam<std::tuple<FontChoice, TextCase, color_space>> {};

// The shared scene, large enough for a few words, with the case's font in the child.
struct Scene : test_window::ClippedScene {
    Scene(color_space space, const FontChoice &face)
        : ClippedScene(space, BRect(10, 20, 69, 47), BRect(3, 2, 54, 25), BRect(-4, 0, 30, 9),
                       BRect(6, 12, 60, 22))
    {
        BFont font;
        font.SetFamilyAndStyle(face.family, face.style);
        font.SetSize(face.size);
        font.SetFlags(face.aliased ? B_DISABLE_ANTIALIASING : 0);
        child->SetFont(&font);
    }
};

// Draws the case with hand drawing on or off; answers whether the hand path drew anything.
bool Draw(Scene &s, const TextCase &c, bool byHand)
{
    glyph_detail::SetByHand(byHand);
    const uint64 before = glyph_detail::DrawnByHandOnThisThread();
    s.child->SetDrawingMode(c.mode);
    s.child->SetHighColor(c.high);
    s.child->DrawString(c.text.data(), (int32)c.text.size(), BPoint(c.x, c.y));
    glyph_detail::SetByHand(true);
    return glyph_detail::DrawnByHandOnThisThread() != before;
}

TEST_P(Glyphs, ByHandMatchesCairo)
{
    const auto &[font, c, space] = GetParam();
    Scene byHand(space, font), byCairo(space, font);
    const std::vector<uint8> before = byHand.Bytes();
    EXPECT_EQ(Draw(byHand, c, true), c.byHand);
    EXPECT_FALSE(Draw(byCairo, c, false));
    EXPECT_EQ(byHand.Bytes(), byCairo.Bytes());
    // Drawing again from masks already in the cache gives the same bytes.
    Scene again(space, font);
    Draw(again, c, true);
    EXPECT_EQ(again.Bytes(), byCairo.Bytes());
    if (c.high.alpha != 0) {
        EXPECT_NE(byCairo.Bytes(), before) << "the case draws nothing at all";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Glyphs,
                         testing::Combine(testing::ValuesIn(kFonts), testing::ValuesIn(kCases),
                                          testing::Values(B_RGB32, B_RGBA32)));

// Characters the font lacks come from other fonts: a plain one is drawn by hand like the font's
// own glyphs, a colour one (emoji) by Cairo; the bytes are Cairo's either way.
TEST(GlyphsFromOtherFonts, MatchCairo)
{
    struct Case {
        const char *charset;  // what a font must have for the case to mean anything
        std::string text;
        bool byHand;
    } cases[] = {
        {"4e2d", "a\xE4\xB8\xAD" "b", true},                 // U+4E2D from a CJK font
        {"1f600", "\xF0\x9F\x98\x80", false},                // U+1F600, a colour emoji only
        {"1f600", "ok \xF0\x9F\x98\x80 ok", true},           // the plain glyphs still by hand
    };
    const FontChoice mono = {"DejaVu Sans Mono", "Book", 12, false};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        if (!FontInstalled(c.charset)) {
            ADD_FAILURE() << "no installed font has U+" << c.charset;
            continue;
        }
        for (color_space space : {B_RGB32, B_RGBA32}) {
            const TextCase t = {"", c.text, 1.5f, 13, B_OP_COPY, kInk, c.byHand};
            Scene byHand(space, mono), byCairo(space, mono);
            EXPECT_EQ(Draw(byHand, t, true), c.byHand);
            Draw(byCairo, t, false);
            EXPECT_EQ(byHand.Bytes(), byCairo.Bytes());
        }
    }
}

// The cache stays within its budget however many different glyphs are drawn, and what it drops
// is rendered again when needed, for the same bytes.
TEST(GlyphMaskCache, StaysWithinItsBudget)
{
    const size_t budget = glyph_detail::MaskBudget();
    glyph_detail::SetMaskBudget(24 * 1024);
    EXPECT_LE(glyph_detail::MaskBytes(), 24u * 1024);
    const FontChoice font = {"DejaVu Sans", "Book", 16, false};
    // Latin, Greek, Cyrillic and box drawing: several hundred glyphs, several times the budget.
    std::vector<std::string> lines;
    for (uint32 first : {0x100u, 0x180u, 0x391u, 0x410u, 0x450u, 0x2500u}) {
        std::string line;
        for (uint32 cp = first; cp < first + 48; cp++) {
            if (cp < 0x800) {
                line += (char)(0xC0 | (cp >> 6));
                line += (char)(0x80 | (cp & 0x3F));
            } else {
                line += (char)(0xE0 | (cp >> 12));
                line += (char)(0x80 | ((cp >> 6) & 0x3F));
                line += (char)(0x80 | (cp & 0x3F));
            }
        }
        lines.push_back(line);
    }
    for (int pass = 0; pass < 2; pass++) {
        for (const std::string &line : lines) {
            SCOPED_TRACE(line);
            const TextCase t = {"", line, -20.0f * pass, 14, B_OP_COPY, kInk, true};
            Scene byHand(B_RGB32, font), byCairo(B_RGB32, font);
            EXPECT_TRUE(Draw(byHand, t, true));
            Draw(byCairo, t, false);
            EXPECT_EQ(byHand.Bytes(), byCairo.Bytes());
            EXPECT_LE(glyph_detail::MaskBytes(), 24u * 1024);
        }
    }
    glyph_detail::SetMaskBudget(budget);
}

// Glyphs too large to keep go to Cairo.
TEST(GlyphMaskCache, LargeTextGoesToCairo)
{
    const FontChoice huge = {"DejaVu Sans", "Book", 400, false};
    Scene byHand(B_RGB32, huge), byCairo(B_RGB32, huge);
    const TextCase t = {"", "W", -100, 300, B_OP_COPY, kInk, false};
    EXPECT_FALSE(Draw(byHand, t, true));
    Draw(byCairo, t, false);
    EXPECT_EQ(byHand.Bytes(), byCairo.Bytes());
}

}  // namespace
