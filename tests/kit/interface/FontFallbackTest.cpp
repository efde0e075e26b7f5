// Characters the chosen font lacks come from a font that has them: they are measured and drawn,
// and in a monospaced font they take whole cells (two for a wide character), so the columns of
// what follows stay aligned and carets and clicks, which measure with the same widths, land on
// their edges.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "kit/interface/Font.h"
#include "tests/support/FontInstalled.h"
#include "support/Canvas.h"

namespace {

// The columns that hold ink, first and last; -1 when none do.
std::pair<int, int> InkColumns(const Canvas &c)
{
    int first = -1, last = -1;
    std::vector<std::string> rows = c.Rows();
    for (const std::string &row : rows)
        for (int x = 0; x < (int)row.size(); x++)
            if (row[x] != '.') {
                first = first < 0 || x < first ? x : first;
                last = x > last ? x : last;
            }
    return {first, last};
}

const char kHan[] = "\xE4\xB8\xAD";  // U+4E2D, a wide character

TEST(FontFallback, MonospacedCellsStayWholeAndTheCharacterIsDrawn)
{
    if (!FontInstalled("4e2d"))
        GTEST_SKIP() << "no installed font has U+4E2D";
    BFont mono;
    ASSERT_EQ(mono.SetFamilyAndStyle("DejaVu Sans Mono", nullptr), B_OK);
    mono.SetSize(12);
    const float cell = mono.StringWidth("a");
    ASSERT_GT(cell, 0);
    struct Case {
        std::string text;
        float cells;
    } cases[] = {
        {kHan, 2},
        {std::string("a") + kHan + "b", 4},
        {std::string(kHan) + kHan, 4},
        // A character the font has keeps its own width.
        {"\xC3\xA9", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(mono.StringWidth(c.text.c_str()), c.cells * cell);
    }

    // Drawn, and within its two cells: the 'b' after it starts on its own column.
    Canvas canvas(64, 24);
    canvas.view->SetFont(&mono);
    canvas.view->DrawString(kHan, BPoint(8, 18));
    auto [first, last] = InkColumns(canvas);
    ASSERT_GE(first, 0) << "nothing was drawn\n" << canvas.Picture();
    EXPECT_GE(first, 8);
    EXPECT_LE(last, 8 + 2 * cell + 1) << canvas.Picture();
    EXPECT_GT(last - first, cell) << "drawn narrower than a wide character\n" << canvas.Picture();
    EXPECT_EQ(canvas.view->PenLocation().x, 8 + 2 * cell);
}

TEST(FontFallback, ProportionalFontsTakeTheStandInsOwnWidth)
{
    if (!FontInstalled("4e2d"))
        GTEST_SKIP() << "no installed font has U+4E2D";
    BFont plain;
    ASSERT_EQ(plain.SetFamilyAndStyle("DejaVu Sans", nullptr), B_OK);
    plain.SetSize(20);
    const float han = plain.StringWidth(kHan);
    // About one em for a Han character, never the width of a missing-glyph box of another size.
    EXPECT_GT(han, 14);
    EXPECT_LT(han, 26);
    EXPECT_EQ(plain.StringWidth((std::string("x") + kHan).c_str()), plain.StringWidth("x") + han);
    Canvas canvas(64, 32);
    canvas.view->SetFont(&plain);
    canvas.view->DrawString(kHan, BPoint(4, 24));
    EXPECT_GE(InkColumns(canvas).first, 0) << "nothing was drawn";
}

}  // namespace

namespace {

const char kSmile[] = "\xF0\x9F\x98\x80";  // U+1F600, a colour emoji

// Pixels of the canvas in columns [left, right) that are not the background, and those among
// them that have a colour of their own (not a grey of the pen's anti-aliasing).
struct Ink {
    int any = 0;
    int coloured = 0;
    int first = -1, last = -1;  // columns
};

Ink InkIn(const Canvas &c, int left, int right)
{
    Ink ink;
    const int height = c.bitmap.Bounds().IntegerHeight() + 1;
    const int width = c.bitmap.Bounds().IntegerWidth() + 1;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            rgb_color p = c.bitmap.PixelAt(x, y);
            if (p.red == Canvas::kBack.red && p.green == Canvas::kBack.green && p.blue == Canvas::kBack.blue)
                continue;
            if (x < left || x >= right) {
                ink.first = ink.first < 0 || x < ink.first ? x : ink.first;
                ink.last = x > ink.last ? x : ink.last;
                continue;
            }
            ink.any++;
            ink.first = ink.first < 0 || x < ink.first ? x : ink.first;
            ink.last = x > ink.last ? x : ink.last;
            const int spread = std::max({p.red, p.green, p.blue}) - std::min({p.red, p.green, p.blue});
            if (spread > 40)
                ink.coloured++;
        }
    return ink;
}

// Emoji and Han characters beside ASCII in the monospaced face the editing view uses, and in
// the proportional one of the status bar and the menus: each is drawn (the emoji in colour),
// inside the cells its width gives it, and the widths that carets and clicks are measured with
// put each character's edges where the next one starts.
TEST(FontFallback, EmojiAndHanAreDrawnInsideTheirCells)
{
    if (!FontInstalled("1f600"))
        GTEST_SKIP() << "no installed font has U+1F600 (fonts-noto-color-emoji is not installed)";
    if (!FontInstalled("4e2d"))
        GTEST_SKIP() << "no installed font has U+4E2D (fonts-droid-fallback is not installed)";
    struct Case {
        const char *family;
        float size;
        const char *text;
        bool colour;
    } cases[] = {
        {"DejaVu Sans Mono", 12, kSmile, true},
        {"DejaVu Sans Mono", 20, kSmile, true},
        {"DejaVu Sans Mono", 12, kHan, false},
        {"DejaVu Sans", 12, kSmile, true},
        {"DejaVu Sans", 12, kHan, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.family) + " " + std::to_string((int)c.size) + " " + c.text);
        BFont font;
        ASSERT_EQ(font.SetFamilyAndStyle(c.family, nullptr), B_OK);
        font.SetSize(c.size);
        const float cell = font.StringWidth("a");
        const float wide = font.StringWidth(c.text);
        const bool fixed = std::string(c.family).find("Mono") != std::string::npos;
        if (fixed) {
            EXPECT_EQ(wide, 2 * cell) << "a wide character takes two cells";
        } else {
            EXPECT_GT(wide, 0.8f * c.size);
            EXPECT_LT(wide, 1.5f * c.size);
        }
        // Edges: "a" + the character + "b" puts b right after the character's cells.
        const std::string line = std::string("a") + c.text + "b";
        EXPECT_EQ(font.StringWidth(line.c_str()), cell + wide + font.StringWidth("b"));

        const int x = 6;
        Canvas canvas(96, (int)(2.5f * c.size));
        canvas.view->SetFont(&font);
        canvas.view->DrawString(c.text, BPoint(x, std::ceil(1.6f * c.size)));
        Ink ink = InkIn(canvas, x, x + (int)wide);
        EXPECT_EQ(canvas.view->PenLocation().x, x + wide);
        ASSERT_GT(ink.any, (int)(c.size * c.size / 8)) << "too little drawn\n" << canvas.Picture();
        EXPECT_GE(ink.first, x) << canvas.Picture();
        EXPECT_LT(ink.last, x + (int)wide) << "drawn past its cells\n" << canvas.Picture();
        if (c.colour)
            EXPECT_GT(ink.coloured, ink.any / 4) << "the emoji is not in colour";
        else
            EXPECT_EQ(ink.coloured, 0) << "a Han character is drawn in the pen's colour";
    }
}

}  // namespace
