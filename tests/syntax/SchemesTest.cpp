// Colour building and the three schemes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "syntax/Schemes.h"
#include "syntax/Tokens.h"

namespace {

// The token classes the C++ Text mode draws, each over the background.
const int kDrawn[] = {TOK_PLAIN,   TOK_STRING,     TOK_COMMENT,   TOK_KEYWORD,  TOK_OPERATOR,  TOK_INTEGER,
                      TOK_FLOAT,   TOK_PREPROC,    TOK_QUOTE_EVEN, TOK_QUOTE_ODD, TOK_TAG_OPEN, TOK_TAG_CLOSE};

// WCAG 2 relative luminance and contrast ratio, written out here independently of the scheme code.
double RelativeLuminance(rgb_color c)
{
    double v[3] = {c.red / 255.0, c.green / 255.0, c.blue / 255.0};
    // The loop rewrites v in place, so the weighted sum reads linear values. Channel 10 (10/255 =
    // 0.0392) is the last to take the division; 11 (0.0431) already takes the power curve.
    for (double &x : v)
        x = x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    // The weights add up to 1, so white comes out at 1 and black at 0.
    return 0.2126 * v[0] + 0.7152 * v[1] + 0.0722 * v[2];
}

// The larger sum is divided by the smaller, so the order of the arguments does not matter and
// equal colours give 1. Black and white give 1.05 / 0.05 = 21; the added 0.05 also keeps black
// from making the divisor zero.
double ContrastRatio(rgb_color a, rgb_color b)
{
    double x = RelativeLuminance(a) + 0.05;
    double y = RelativeLuminance(b) + 0.05;
    return x > y ? x / y : y / x;
}

std::string Show(rgb_color c)
{
    // std::to_string promotes the 8-bit channels to int, so they show as numbers and not as
    // characters.
    return "(" + std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue) + ")";
}

// Alpha takes no part, so a mismatch there does not fail the comparisons made with this.
bool SameRgb(rgb_color a, rgb_color b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

TEST(Colours, ColFromNumbersKeepsTheLowBits)
{
    // 266 is 0x10A, whose low byte is 10; -1 and 0x1FF both end in 0xFF. Out-of-range numbers wrap
    // and are not clamped: clamping would give 255, 0 and 255.
    rgb_color c = col(256 + 10, -1, 0x1FF);
    EXPECT_EQ(c.red, 10);
    EXPECT_EQ(c.green, 255);
    EXPECT_EQ(c.blue, 255);
    EXPECT_EQ(c.alpha, 255);
}

TEST(Colours, HexDigitPairs)
{
    // A character that is no hexadecimal digit counts as 0 and leaves its partner's value alone:
    // '9' with '/' is 9 * 16 + 0 = 144, 'G' with '1' is 0 * 16 + 1 = 1.
    struct Pair {
        char hi, lo;
        int32 value;
    } cases[] = {
        {'0', '0', 0}, {'F', 'f', 255}, {'a', '9', 169}, {'1', 'A', 26},
        {'G', '1', 1}, {'z', 'z', 0},   {'#', 'F', 15},  {'9', '/', 144},
    };
    for (const Pair &p : cases)
        EXPECT_EQ(vvv(p.hi, p.lo), p.value) << p.hi << p.lo;
}

TEST(Colours, ColFromText)
{
    struct Text {
        const char *text;
        uint8 r, g, b;
    } cases[] = {
        {"#0a0A0a", 10, 10, 10},
        {"#A8DFEf", 168, 223, 239},
        {"#12345", 0, 0, 0},    // too short
        {"", 0, 0, 0},
        {nullptr, 0, 0, 0},
        {"xFF0000", 255, 0, 0},  // the first character is not examined
        {"#GG0000", 0, 0, 0},    // no hexadecimal digits
        {"#00FF00junk", 0, 255, 0},
    };
    // Text that is too short must give black as a whole, not the pairs that could be read.
    // Characters after the sixth digit are ignored.
    for (const Text &t : cases) {
        rgb_color c = col(t.text);
        EXPECT_TRUE(SameRgb(c, make_color(t.r, t.g, t.b))) << (t.text ? t.text : "(null)") << " gave " << Show(c);
    }
}

TEST(Schemes, DarkAndLightHoldTheirListedColours)
{
    MakeSchemes();
    const rgb_color *dark = schemetab[SCHEME_DARK];
    const rgb_color *light = schemetab[SCHEME_LIGHT];
    // These are assertions because the loops below index through the pointers; a null has to end
    // the test here.
    ASSERT_NE(dark, nullptr);
    ASSERT_NE(light, nullptr);
    ASSERT_NE(schemetab[SCHEME_DULL], nullptr);

    const char *darkTexts[] = {"#F4E020", "#DFE4E1", "#FF3474", "#ACC3FF", "#ECAD6E", "#F4E020", "#53FBAB", "#B8DB8A",
                               "#FFFFFF", "#FF8494", "#A8DFEf", "#DCADBE", "#ACC3FF", "#ACC3FF", "#2FFF62"};
    // The expected colours go through col, so a fault in its text parsing would show up here as
    // well.
    for (int i = 0; i < 15; i++)
        EXPECT_TRUE(SameRgb(dark[i], col(darkTexts[i]))) << "Dark " << i << " is " << Show(dark[i]);
    for (int i = 15; i < 30; i++)
        EXPECT_TRUE(SameRgb(dark[i], dark[0])) << "Dark " << i;

    struct Entry {
        int index;
        uint8 r, g, b;
    } darkFixed[] = {{30, 10, 10, 10}, {31, 120, 120, 120}, {32, 150, 0, 0}, {33, 0, 120, 0}, {34, 30, 30, 120}},
      lightFixed[] = {{0, 10, 10, 10},     {1, 100, 100, 100},  {2, 140, 0, 0},       {3, 0, 30, 140},
                      {4, 0, 110, 80},     {5, 20, 140, 0},     {30, 255, 255, 255},  {31, 220, 220, 220},
                      {32, 255, 200, 200}, {33, 200, 255, 200}, {34, 200, 200, 255}};
    for (const Entry &e : darkFixed)
        EXPECT_TRUE(SameRgb(dark[e.index], make_color(e.r, e.g, e.b))) << "Dark " << e.index;
    for (const Entry &e : lightFixed)
        EXPECT_TRUE(SameRgb(light[e.index], make_color(e.r, e.g, e.b))) << "Light " << e.index;
    // Past the listed token colours, and at the classes no token has, the Light scheme repeats entry 0.
    std::vector<int> repeats = {8, 12};
    for (int i = 15; i < 30; i++)
        repeats.push_back(i);
    for (int i : repeats)
        EXPECT_TRUE(SameRgb(light[i], light[0])) << "Light " << i << " is " << Show(light[i]);
}

TEST(Schemes, MadeOnceAndShared)
{
    MakeSchemes();
    // The three pointers are written out by hand. Should SCHEME_COUNT grow, the missing ones would
    // be null and the comparison below would fail until they are added.
    rgb_color *before[SCHEME_COUNT] = {schemetab[0], schemetab[1], schemetab[2]};
    // The colours are copied by value. The saved pointers still lead to the live palette, so
    // comparing through them could not reveal that the second call had rewritten it in place.
    std::vector<rgb_color> dull(schemetab[SCHEME_DULL], schemetab[SCHEME_DULL] + PAL_COUNT);
    MakeSchemes();
    for (int i = 0; i < SCHEME_COUNT; i++)
        EXPECT_EQ(schemetab[i], before[i]);
    for (int i = 0; i < PAL_COUNT; i++)
        EXPECT_TRUE(SameRgb(schemetab[SCHEME_DULL][i], dull[i])) << i;
}

TEST(Schemes, BackgroundOptionIsClamped)
{
    // Options below 0 fall to the Dark scheme and options above 2 to the Dull one, so 5 and 7
    // answer as 2 does.
    struct Option {
        int32 option;
        int32 scheme;
    } cases[] = {{0, SCHEME_DARK}, {1, SCHEME_LIGHT}, {2, SCHEME_DULL}, {5, SCHEME_DULL},
                 {7, SCHEME_DULL}, {-1, SCHEME_DARK}, {-3, SCHEME_DARK}, {INT32_MIN, SCHEME_DARK}};
    for (const Option &o : cases)
        EXPECT_EQ(PickScheme(o.option), schemetab[o.scheme]) << o.option;
}

// The bound 4.5 is the WCAG AA minimum for normal text. Against white, a text colour may have a
// luminance of at most 1.05 / 4.5 - 0.05, about 0.183.
TEST(Schemes, LightAndDullTextIsReadable)
{
    MakeSchemes();
    for (int s : {SCHEME_LIGHT, SCHEME_DULL}) {
        const rgb_color *scheme = schemetab[s];
        for (int cls : kDrawn) {
            double ratio = ContrastRatio(scheme[cls], scheme[PAL_BACKGROUND]);
            EXPECT_GE(ratio, 4.5) << "scheme " << s << " class " << cls << ": " << Show(scheme[cls]) << " on "
                                  << Show(scheme[PAL_BACKGROUND]);
        }
    }
}

TEST(Schemes, LightTellsTheDrawnClassesApart)
{
    MakeSchemes();
    const rgb_color *light = schemetab[SCHEME_LIGHT];
    for (size_t i = 0; i < std::size(kDrawn); i++) {
        // Starting at i + 1 takes each pair once and leaves out a class against itself, whose
        // distance would be 0. Twelve classes make 66 pairs.
        for (size_t j = i + 1; j < std::size(kDrawn); j++) {
            rgb_color a = light[kDrawn[i]];
            rgb_color b = light[kDrawn[j]];
            // The channels widen to int before subtracting, so a negative difference does not
            // wrap. The result is the straight-line distance in RGB: (10,10,10) and (100,100,100)
            // lie about 156 apart.
            double d = std::hypot(a.red - b.red, a.green - b.green, a.blue - b.blue);
            EXPECT_GE(d, 40.0) << "classes " << kDrawn[i] << " and " << kDrawn[j] << ": " << Show(a) << " " << Show(b);
        }
    }
}

// A background's ratios to black and to white multiply to 21, so the better one is at least the
// square root of 21, about 4.58, and 4.5 can be reached everywhere. The greys 118 and 119 straddle
// the switch: white text gives about 4.54 on the first but 4.48 on the second, where only dark
// text will do.
TEST(Schemes, FittedTextIsReadableOnAnyBackground)
{
    // The hard cases are the backgrounds of middle luminance, where only colours near black or white reach
    // 4.5:1; then the random ones.
    std::vector<rgb_color> backgrounds = {
        make_color(0, 0, 0),       make_color(255, 255, 255), make_color(118, 118, 118), make_color(119, 119, 119),
        make_color(128, 128, 128), make_color(255, 0, 0),     make_color(0, 255, 0),     make_color(0, 0, 255),
        make_color(255, 255, 0),   make_color(0, 255, 255),   make_color(255, 0, 255),   make_color(200, 60, 60),
    };
    // The fixed seed repeats the same sequence on a given C library, so a failing background can
    // be reproduced.
    srand(7);
    for (int i = 0; i < 500; i++)
        backgrounds.push_back(col(rand(), rand(), rand()));
    for (rgb_color bg : backgrounds) {
        rgb_color scheme[PAL_COUNT] = {};
        // The background is the only input set; the text entries start as zeros and must be filled
        // by the fitting.
        scheme[PAL_BACKGROUND] = bg;
        FitTextColors(scheme);
        for (int cls : kDrawn) {
            double ratio = ContrastRatio(scheme[cls], bg);
            ASSERT_GE(ratio, 4.5) << "class " << cls << ": " << Show(scheme[cls]) << " on " << Show(bg);
        }
        // Fitting must leave the background as given, since the ratios were measured against it.
        EXPECT_TRUE(SameRgb(scheme[PAL_BACKGROUND], bg));
    }
}

TEST(Schemes, FittingKeepsTheSchemeColoursThatAreReadable)
{
    // On a light background the fitted text takes the Light scheme's colours, on a dark one the Dark
    // scheme's; a colour that already reaches 4.5:1 is kept as it is.
    MakeSchemes();
    struct Base {
        rgb_color background;
        int32 scheme;
    } cases[] = {
        {make_color(255, 255, 255), SCHEME_LIGHT},
        {make_color(240, 250, 200), SCHEME_LIGHT},
        {make_color(0, 0, 0), SCHEME_DARK},
        {make_color(10, 10, 10), SCHEME_DARK},
        {make_color(20, 0, 60), SCHEME_DARK},
    };
    for (const Base &c : cases) {
        rgb_color scheme[PAL_COUNT] = {};
        scheme[PAL_BACKGROUND] = c.background;
        FitTextColors(scheme);
        const rgb_color *base = schemetab[c.scheme];
        int32 kept = 0;
        for (int i = 0; i < 30; i++) {
            // Colours below the bound are skipped because fitting is free to change them.
            if (ContrastRatio(base[i], c.background) < 4.5)
                continue;
            kept++;
            EXPECT_TRUE(SameRgb(scheme[i], base[i]))
                << "entry " << i << " on " << Show(c.background) << ": " << Show(scheme[i]) << " for " << Show(base[i]);
        }
        // Without this floor the test would pass even if every entry had been skipped. Repeats
        // count too: in the Light scheme entry 0 and its 17 copies give 18 when readable, so at
        // least two other entries must be readable as well.
        EXPECT_GE(kept, 20) << Show(c.background);
    }
}

TEST(Schemes, DullTextIsFittedToItsBackground)
{
    MakeSchemes();
    const rgb_color *dull = schemetab[SCHEME_DULL];
    rgb_color fitted[PAL_COUNT] = {};
    // Only the background is carried over, so the match shows that the Dull text colours follow
    // from it alone. Setting one of them by hand would break this.
    fitted[PAL_BACKGROUND] = dull[PAL_BACKGROUND];
    FitTextColors(fitted);
    for (int i = 0; i < 30; i++)
        EXPECT_TRUE(SameRgb(dull[i], fitted[i])) << i << ": " << Show(dull[i]) << " for " << Show(fitted[i]);
}

// Middle backgrounds are left out, as the room near black or white is narrow there and classes may
// come close together. The check asks only that the colours differ, not for a minimum distance as
// in the Light scheme.
TEST(Schemes, FittedTextKeepsClassesApartWhereTheBackgroundAllows)
{
    // On black and on white the token colours stay distinct: keyword, comment and integer differ.
    for (rgb_color bg : {make_color(0, 0, 0), make_color(255, 255, 255), make_color(30, 40, 60)}) {
        rgb_color scheme[PAL_COUNT] = {};
        scheme[PAL_BACKGROUND] = bg;
        FitTextColors(scheme);
        EXPECT_FALSE(SameRgb(scheme[TOK_KEYWORD], scheme[TOK_COMMENT])) << Show(bg);
        EXPECT_FALSE(SameRgb(scheme[TOK_COMMENT], scheme[TOK_INTEGER])) << Show(bg);
        EXPECT_FALSE(SameRgb(scheme[TOK_INTEGER], scheme[TOK_PLAIN])) << Show(bg);
    }
}

}  // namespace
