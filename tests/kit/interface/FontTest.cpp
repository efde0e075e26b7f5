// Fonts: the installed list, the system fonts, measurement and how text lands on pixels.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "kit/interface/Font.h"
#include "support/Canvas.h"

namespace {

// The box of pixels that differ from the background (invalid when none do).
BRect Ink(const Canvas &c)
{
    BRect box;
    std::vector<std::string> rows = c.Rows();
    for (int y = 0; y < (int)rows.size(); y++)
        for (int x = 0; x < (int)rows[y].size(); x++)
            if (rows[y][x] != '.')
                box = box | BRect(x, y, x, y);
    return box;
}

TEST(FontList, FamiliesAndStylesAreListed)
{
    int32 families = count_font_families();
    ASSERT_GT(families, 0);
    font_family previous = "";
    bool dejaVu = false;
    for (int32 i = 0; i < families; i++) {
        font_family name;
        uint32 flags = 0;
        ASSERT_EQ(get_font_family(i, &name, &flags), B_OK);
        // Strictly less also rules out two names that differ only in case. The empty string to
        // start with sorts before the first family.
        EXPECT_LT(strcasecmp(previous, name), 0) << "families sorted and unique";
        strcpy(previous, name);
        int32 styles = count_font_styles(name);
        EXPECT_GT(styles, 0) << name;
        for (int32 j = 0; j < styles; j++) {
            font_style style;
            ASSERT_EQ(get_font_style(name, j, &style), B_OK);
            EXPECT_GT(strlen(style), 0u);
        }
        if (strcmp(name, "DejaVu Sans") == 0)
            dejaVu = true;
    }
    ASSERT_TRUE(dejaVu) << "fonts-dejavu-core is needed by these tests";
    // The regular style is listed first; the usual four are there.
    font_style first;
    ASSERT_EQ(get_font_style("DejaVu Sans", 0, &first), B_OK);
    EXPECT_STREQ(first, "Book");
    for (const char *want : {"Bold", "Oblique", "Bold Oblique"}) {
        bool found = false;
        for (int32 j = 0; j < count_font_styles("DejaVu Sans"); j++) {
            font_style s;
            get_font_style("DejaVu Sans", j, &s);
            found |= strcmp(s, want) == 0;
        }
        EXPECT_TRUE(found) << want;
    }
    uint32 monoFlags = 0;
    for (int32 i = 0; i < families; i++) {
        font_family name;
        // The break below leaves monoFlags holding the flags of the monospaced family.
        get_font_family(i, &name, &monoFlags);
        if (strcmp(name, "DejaVu Sans Mono") == 0)
            break;
    }
    EXPECT_TRUE(monoFlags & B_IS_FIXED);
}

TEST(FontList, BadArguments)
{
    font_family f;
    font_style s;
    EXPECT_EQ(get_font_family(-1, &f), B_BAD_VALUE);
    // Valid indexes end at the count minus one, so the count itself is the first bad one.
    EXPECT_EQ(get_font_family(count_font_families(), &f), B_BAD_VALUE);
    EXPECT_EQ(get_font_family(0, nullptr), B_BAD_VALUE);
    EXPECT_EQ(count_font_styles("No Such Family"), 0);
    // An unknown family and a bad style index in a known family give different errors.
    EXPECT_EQ(get_font_style("No Such Family", 0, &s), B_NAME_NOT_FOUND);
    EXPECT_EQ(get_font_style("DejaVu Sans", 999, &s), B_BAD_VALUE);
    EXPECT_EQ(count_font_styles(nullptr), 0);
}

TEST(SystemFonts, ResolveToInstalledFonts)
{
    struct Case {
        const BFont *font;
        bool bold;
        bool fixed;
    } cases[] = {{be_plain_font, false, false}, {be_bold_font, true, false}, {be_fixed_font, false, true}};
    for (const Case &c : cases) {
        ASSERT_NE(c.font, nullptr);
        font_family family;
        font_style style;
        c.font->GetFamilyAndStyle(&family, &style);
        EXPECT_GT(count_font_styles(family), 0) << family;
        EXPECT_EQ(c.font->Size(), 12);
        EXPECT_EQ(c.font->Shear(), 90);
        EXPECT_EQ(c.font->Rotation(), 0);
        // The mask result is turned into a bool first, since the raw flag value need not equal
        // true.
        EXPECT_EQ((c.font->Face() & B_BOLD_FACE) != 0, c.bold) << family << " " << style;
        EXPECT_EQ(c.font->IsFixed(), c.fixed) << family;
        EXPECT_GT(c.font->StringWidth("x"), 0);
    }
    // The default font is the plain system font.
    EXPECT_EQ(BFont(), *be_plain_font);
    // The cast selects the constructor that takes a pointer; a null one gives the default font.
    EXPECT_EQ(BFont((const BFont *)nullptr), *be_plain_font);
}

TEST(FontFamilyAndStyle, ResolvesStylesAndFallsBack)
{
    BFont font;
    EXPECT_EQ(font.SetFamilyAndStyle("DejaVu Sans", "Bold"), B_OK);
    EXPECT_STREQ(font.StyleName(), "Bold");
    EXPECT_TRUE(font.Face() & B_BOLD_FACE);

    // A style the family does not have takes the closest one by its words.
    EXPECT_EQ(font.SetFamilyAndStyle("dejavu sans", "Italic"), B_OK);
    EXPECT_STREQ(font.FamilyName(), "DejaVu Sans");
    EXPECT_STREQ(font.StyleName(), "Oblique");
    EXPECT_TRUE(font.Face() & B_ITALIC_FACE);

    // A null family keeps the family; a null style keeps the style when the family has it.
    EXPECT_EQ(font.SetFamilyAndStyle(nullptr, "Bold Oblique"), B_OK);
    EXPECT_STREQ(font.FamilyName(), "DejaVu Sans");
    // This relies on the call before it, which left the style at "Bold Oblique"; the monospaced
    // family has that style too, so it stays.
    EXPECT_EQ(font.SetFamilyAndStyle("DejaVu Sans Mono", nullptr), B_OK);
    EXPECT_STREQ(font.StyleName(), "Bold Oblique");
    // None of the words match a style, so the result is the regular one and not the "Bold Oblique"
    // set before.
    EXPECT_EQ(font.SetFamilyAndStyle("DejaVu Sans", "No Such Style"), B_OK);
    EXPECT_STREQ(font.StyleName(), "Book");

    // A missing family: reported, and the font is the plain family, still real.
    EXPECT_EQ(font.SetFamilyAndStyle("Baskerville No Such", "Bold"), B_NAME_NOT_FOUND);
    EXPECT_STREQ(font.FamilyName(), be_plain_font->FamilyName());
    // Only the family is replaced; the bold that was asked for survives the fallback.
    EXPECT_TRUE(font.Face() & B_BOLD_FACE);
    EXPECT_GT(font.StringWidth("ONDLE"), 10);
    Canvas c(60, 20);
    c.view->SetFont(&font);
    c.view->DrawString("ONDLE", BPoint(2, 15));
    EXPECT_TRUE(Ink(c).IsValid());

    // SetFace picks the family's style with that face.
    font.SetFamilyAndStyle("DejaVu Sans", "Book");
    font.SetFace(B_BOLD_FACE | B_ITALIC_FACE);
    EXPECT_STREQ(font.StyleName(), "Bold Oblique");
}

TEST(FontAttributes, ClampAndCompare)
{
    BFont a, b;
    a.SetSize(0);
    // Sizes are held between 1 and 10000, so both zero and a negative size become 1.
    EXPECT_EQ(a.Size(), 1);
    a.SetSize(-5);
    EXPECT_EQ(a.Size(), 1);
    a.SetSize(1e6f);
    EXPECT_EQ(a.Size(), 10000);
    a.SetSize(20);
    a.SetSize(NAN);
    EXPECT_EQ(a.Size(), 20) << "a size that is not a number leaves the size alone";
    a.SetShear(10);
    // Shear is held between 45 and 135 degrees, with 90 upright.
    EXPECT_EQ(a.Shear(), 45);
    a.SetShear(200);
    EXPECT_EQ(a.Shear(), 135);
    a.SetRotation(-90);
    // Rotation wraps round instead of being clamped: -90 + 360 = 270.
    EXPECT_EQ(a.Rotation(), 270);
    a = b;
    EXPECT_EQ(a, b);
    struct Change {
        const char *name;
        void (*apply)(BFont &);
    } changes[] = {
        {"size", [](BFont &f) { f.SetSize(13); }},
        {"shear", [](BFont &f) { f.SetShear(100); }},
        {"rotation", [](BFont &f) { f.SetRotation(5); }},
        {"spacing", [](BFont &f) { f.SetSpacing(B_FIXED_SPACING); }},
        {"encoding", [](BFont &f) { f.SetEncoding(B_ISO_8859_1); }},
        {"flags", [](BFont &f) { f.SetFlags(B_DISABLE_ANTIALIASING); }},
        {"face", [](BFont &f) { f.SetFace(B_UNDERSCORE_FACE); }},
        {"style", [](BFont &f) { f.SetFamilyAndStyle(nullptr, "Bold"); }},
    };
    for (const Change &ch : changes) {
        // Each change starts from a fresh copy, so a single call alone must make the fonts
        // unequal. An attribute left out of the comparison would fail here under its name.
        BFont c = b;
        ch.apply(c);
        EXPECT_NE(c, b) << ch.name;
        EXPECT_TRUE(c != b) << ch.name;
    }
}

TEST(FontMeasure, MonospacedWidthsAreWholeAndAdditive)
{
    BFont mono(be_fixed_font);
    for (float size : {9.0f, 12.0f, 13.5f, 20.0f}) {
        mono.SetSize(size);
        float one = mono.StringWidth("m");
        EXPECT_GT(one, 0);
        // Whole advances let a column's position be found by multiplication, without rounding
        // drift along a line.
        EXPECT_EQ(one, std::floor(one)) << "hinted advance at size " << size;
        std::string line(80, 'x');
        for (int i = 0; i < 80; i += 7)
            line[i] = "{iW;.| "[i % 7];
        EXPECT_EQ(mono.StringWidth(line.c_str()), 80 * one) << size;
        // The length cuts the text: ten bytes of ASCII are ten cells.
        EXPECT_EQ(mono.StringWidth(line.c_str(), 10), 10 * one);
    }
}

TEST(FontMeasure, LengthsNullsAndUtf8)
{
    const BFont &f = *be_plain_font;
    EXPECT_EQ(f.StringWidth(nullptr), 0);
    EXPECT_EQ(f.StringWidth("abc", 0), 0);
    EXPECT_EQ(f.StringWidth("abc", -3), 0);
    // The length of 5 reaches past the embedded NUL, yet only "ab" is measured.
    EXPECT_EQ(f.StringWidth("ab\0cd", 5), f.StringWidth("ab"));  // stops at a NUL
    float ab = f.StringWidth("ab");
    // Widths simply add up, with no kerning between the pair.
    EXPECT_EQ(ab, f.StringWidth("a") + f.StringWidth("b"));
    EXPECT_EQ(f.StringWidth("abcdef", 2), ab);

    // Multi-byte characters count once; invalid bytes count one replacement character each.
    EXPECT_GT(f.StringWidth("\xC3\xA9"), 0);
    // Two copies are exactly twice as wide as one, so each two-byte sequence counts as one
    // character.
    EXPECT_EQ(f.StringWidth("\xC3\xA9"), f.StringWidth("\xC3\xA9\xC3\xA9") / 2);
    float replacement = f.StringWidth("\xEF\xBF\xBD");
    EXPECT_EQ(f.StringWidth("\xFF"), replacement);
    EXPECT_EQ(f.StringWidth("\xC3"), replacement);             // cut off
    // Each byte of the incomplete sequence is replaced separately, hence two replacement widths
    // and not one.
    EXPECT_EQ(f.StringWidth("\xE2\x82"), 2 * replacement);     // cut off after two bytes
    // These bytes would encode U+D800, which UTF-8 does not allow, so all three count as invalid.
    EXPECT_EQ(f.StringWidth("\xED\xA0\x80"), 3 * replacement); // a surrogate is invalid
    // Line breaks and other control characters take no room.
    EXPECT_EQ(f.StringWidth("\n"), 0);
    EXPECT_EQ(f.StringWidth("a\r\nb"), ab);

    float esc[3];
    // The count is in characters: the string has three bytes but two characters, so two entries
    // are filled.
    f.GetEscapements("a\xC3\xA9", 2, esc);
    // Escapements are fractions of the font size; multiplying by the size gives the width back.
    EXPECT_FLOAT_EQ(esc[0] * f.Size(), f.StringWidth("a"));
    EXPECT_FLOAT_EQ(esc[1] * f.Size(), f.StringWidth("\xC3\xA9"));
}

TEST(FontMeasure, HeightIsStableAndHinted)
{
    BFont f(be_plain_font);
    font_height h1, h2;
    f.GetHeight(&h1);
    BFont copy = f;
    copy.GetHeight(&h2);
    EXPECT_EQ(h1.ascent, h2.ascent);
    EXPECT_EQ(h1.descent, h2.descent);
    EXPECT_EQ(h1.leading, h2.leading);
    // Whole ascent and descent keep baselines and line tops on pixel rows.
    EXPECT_EQ(h1.ascent, std::floor(h1.ascent));
    EXPECT_EQ(h1.descent, std::floor(h1.descent));
    EXPECT_GE(h1.leading, 0);
    BFont dv;
    dv.SetFamilyAndStyle("DejaVu Sans", "Book");
    dv.SetSize(12);
    dv.GetHeight(&h1);
    // At size 12 the whole-pixel metrics of this face are 12 above the baseline and 3 below.
    EXPECT_EQ(h1.ascent, 12);
    EXPECT_EQ(h1.descent, 3);
    dv.SetSize(24);
    dv.GetHeight(&h2);
    EXPECT_GT(h2.ascent, h1.ascent);
    // Rotation and shear do not change the metrics.
    dv.SetRotation(45);
    dv.SetShear(120);
    dv.GetHeight(&h1);
    // h1 was read again after the rotation and shear, at the same size 24 as h2.
    EXPECT_EQ(h1.ascent, h2.ascent);
}

TEST(TextDrawing, ExtentMatchesStringWidthAndPenAdvances)
{
    Canvas c(120, 30);
    BFont mono(be_fixed_font);
    mono.SetSize(16);
    c.view->SetFont(&mono);
    const char *text = "MMMMMM";
    float w = c.view->StringWidth(text);
    c.view->DrawString(text, BPoint(10, 20));
    BRect ink = Ink(c);
    ASSERT_TRUE(ink.IsValid());
    // One pixel of slack left of the pen allows for a soft glyph edge.
    EXPECT_GE(ink.left, 9);
    EXPECT_LE(ink.right, 10 + w);
    // The ink must also fill most of the measured width, or a glyph drawn far too small would pass
    // the limits above.
    EXPECT_GT(ink.Width(), w * 0.8f);
    font_height h;
    mono.GetHeight(&h);
    // The point given is on the baseline and y grows downward, so descent is added and ascent
    // subtracted.
    EXPECT_LE(ink.bottom, 20 + h.descent);
    EXPECT_GE(ink.top, 20 - h.ascent - 1);
    EXPECT_EQ(c.view->PenLocation(), BPoint(10 + w, 20));

    // At the pen, the text continues where the previous one ended.
    c.view->MovePenTo(5, 5);
    // With a length of 1 only the "a" is drawn, and the pen moves by its width alone.
    c.view->DrawString("ab", 1);
    EXPECT_EQ(c.view->PenLocation(), BPoint(5 + mono.StringWidth("a"), 5));
    c.view->DrawChar('x');
    // The pen has now passed both characters, so its distance from the start is the width of "ax".
    EXPECT_EQ(c.view->PenLocation(), BPoint(5 + mono.StringWidth("ax"), 5));
}

TEST(TextDrawing, PaintsOnlyGlyphsInTheHighColour)
{
    for (drawing_mode mode : {B_OP_COPY, B_OP_OVER}) {
        Canvas c(60, 30);
        // A red background keeps the three colours apart: green is the pen, and blue could only
        // come from the low colour.
        c.Clear(make_color(200, 0, 0));
        BFont big(be_plain_font);
        big.SetSize(24);
        c.view->SetFont(&big);
        c.view->SetDrawingMode(mode);
        const rgb_color green = make_color(0, 220, 0);
        c.view->SetHighColor(green);
        c.view->SetLowColor(0, 0, 255);
        // Upright strokes of this size cover whole pixels, which then carry the pure high colour;
        // the space between them would show a painted background.
        c.view->DrawString("l l", BPoint(5, 24));
        int full = 0, background = 0, other = 0;
        for (int y = 0; y < 30; y++)
            for (int x = 0; x < 60; x++) {
                rgb_color p = c.bitmap.PixelAt(x, y);
                if (p == green)
                    full++;
                else if (p == make_color(200, 0, 0))
                    background++;
                else
                    other++;
                EXPECT_EQ(p.blue, 0) << "the low colour is never painted";
            }
        EXPECT_GT(full, 10) << "stems are solid high colour";
        // More than 900 of the 1800 pixels must still be red, so no box was filled behind the
        // text.
        EXPECT_GT(background, 60 * 30 / 2) << "the background stays";
        EXPECT_GT(other, 0) << "edges are anti-aliased";
    }
}

TEST(TextDrawing, DisablingAntialiasingLeavesOnlyTwoColours)
{
    Canvas c(60, 30);
    BFont f(be_plain_font);
    f.SetSize(20);
    f.SetFlags(B_DISABLE_ANTIALIASING);
    c.view->SetFont(&f);
    c.view->DrawString("Sw@", BPoint(3, 22));
    std::string pic = c.Picture();
    // The picture marks blended pixels with "+" and solid ones with "#", so without anti-aliasing
    // only the latter may appear.
    EXPECT_EQ(pic.find('+'), std::string::npos) << pic;
    EXPECT_NE(pic.find('#'), std::string::npos);
}

TEST(TextDrawing, RotatedTextLandsInTheRotatedBox)
{
    Canvas c(80, 120);
    BFont f(be_plain_font);
    f.SetSize(20);
    f.SetRotation(90);
    c.view->SetFont(&f);
    const char *text = "WWWW";
    float w = f.StringWidth(text);
    font_height h;
    f.GetHeight(&h);
    c.view->DrawString(text, BPoint(40, 110));
    BRect ink = Ink(c);
    ASSERT_TRUE(ink.IsValid());
    // Text runs upward from the point; the glyphs' tops face left.
    EXPECT_GE(ink.left, 40 - h.ascent - 1);
    EXPECT_LE(ink.right, 40 + h.descent + 1);
    EXPECT_GE(ink.top, 110 - w - 1);
    EXPECT_LE(ink.bottom, 111);
    EXPECT_GT(ink.Height(), w * 0.8f);
    // Unrotated text would be about w wide; here the width is limited by the font's height.
    EXPECT_LT(ink.Width(), h.ascent + 2);
    BPoint pen = c.view->PenLocation();
    // The advance now goes up the y axis, so x stays put; the tolerance absorbs rounding in the
    // rotation.
    EXPECT_NEAR(pen.x, 40, 0.01);
    EXPECT_NEAR(pen.y, 110 - w, 0.01);
}

TEST(TextDrawing, ShearLeansTheGlyphs)
{
    // An upright "l" has its stem in the same columns at the top and the bottom; sheared to
    // 135 degrees the top moves right by about the glyph's height.
    auto stemColumns = [](float shear, int *top, int *bottom) {
        Canvas c(60, 50);
        BFont f(be_plain_font);
        f.SetSize(40);
        f.SetShear(shear);
        c.view->SetFont(&f);
        c.view->DrawString("l", BPoint(10, 40));
        std::vector<std::string> rows = c.Rows();
        BRect ink = Ink(c);
        // The first inked column of a row. The rows sampled lie one in from the top and bottom of
        // the ink, away from the faintest edge pixels.
        auto firstInk = [&](int y) { return (int)rows[y].find_first_not_of('.'); };
        *top = firstInk((int)ink.top + 1);
        *bottom = firstInk((int)ink.bottom - 1);
    };
    int top, bottom;
    stemColumns(90, &top, &bottom);
    EXPECT_NEAR(top, bottom, 1);
    stemColumns(135, &top, &bottom);
    // At 135 degrees the lean is 45 degrees, so the shift is about the stem's height; 15 pixels is
    // a loose lower limit for a size 40 letter.
    EXPECT_GT(top - bottom, 15);
}

TEST(TextDrawing, ControlCharactersDrawNothing)
{
    Canvas c(40, 20);
    c.view->DrawString("\n\r\x01", BPoint(5, 15));
    EXPECT_FALSE(Ink(c).IsValid());
    c.view->DrawString("", BPoint(7, 8));
    // Even an empty string moves the pen to the point given.
    EXPECT_EQ(c.view->PenLocation(), BPoint(7, 8));
}

TEST(ViewFont, SetFontCopiesOnlyTheMaskedAttributes)
{
    Canvas c(10, 10);
    BFont start;
    start.SetFamilyAndStyle("DejaVu Sans", "Book");
    c.view->SetFont(&start);
    BFont other;
    other.SetFamilyAndStyle("DejaVu Serif", "Bold");
    other.SetSize(30);
    other.SetShear(110);
    // Only the size is named in the mask, so family and shear must stay as they were in start.
    c.view->SetFont(&other, B_FONT_SIZE);
    BFont got;
    c.view->GetFont(&got);
    EXPECT_EQ(got.Size(), 30);
    EXPECT_STREQ(got.FamilyName(), "DejaVu Sans");
    EXPECT_EQ(got.Shear(), 90);
    // The second mask brings in the rest, without a size this time.
    c.view->SetFont(&other, B_FONT_FAMILY_AND_STYLE | B_FONT_SHEAR);
    c.view->GetFont(&got);
    EXPECT_STREQ(got.FamilyName(), "DejaVu Serif");
    EXPECT_STREQ(got.StyleName(), "Bold");
    EXPECT_EQ(got.Shear(), 110);
    // Without a mask the view takes the whole font, which undoes both partial changes.
    c.view->SetFont(&start);
    c.view->GetFont(&got);
    EXPECT_EQ(got, start);
    EXPECT_EQ(c.view->StringWidth("abc"), start.StringWidth("abc"));
}

}  // namespace
