#include "syntax/Schemes.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

rgb_color *schemetab[SCHEME_COUNT] = {nullptr, nullptr, nullptr};

namespace {

// The Dark scheme's entries 0 to 29: the texts in order up to the end mark "-1"; the entries past the
// list repeat entry 0.
const char *const kDarkTexts[] = {
    "#F4E020", "#DFE4E1", "#FF3474", "#ACC3FF", "#ECAD6E", "#F4E020", "#53FBAB", "#B8DB8A",
    "#FFFFFF", "#FF8494", "#A8DFEf", "#DCADBE", "#ACC3FF", "#ACC3FF", "#2FFF62", "-1",
};

// Token colours of the Light scheme on white. Entries 0 to 5 are the classic ones; 6 to 14 are chosen so
// that every class the C++ Text mode draws has its own hue and a contrast of at least 4.5:1 on white.
// Entries that no class uses repeat entry 0.
struct Rgb {
    uint8 r, g, b;
};
const Rgb kLightTokens[] = {
    {10, 10, 10},     // 0 plain
    {100, 100, 100},  // 1 string
    {140, 0, 0},      // 2 comment
    {0, 30, 140},     // 3 keyword
    {0, 110, 80},     // 4 operator
    {20, 140, 0},     // 5 (no class)
    {160, 70, 0},     // 6 integer: orange brown
    {100, 100, 0},    // 7 float: olive
    {10, 10, 10},     // 8 (no class)
    {120, 30, 150},   // 9 preprocessor line: purple
    {20, 90, 190},    // 10 quoted line, even depth: blue
    {180, 0, 100},    // 11 quoted line, odd depth: magenta
    {10, 10, 10},     // 12 (no class)
    {20, 110, 0},     // 13 HTML opening tag: green
    {130, 50, 70},    // 14 HTML closing tag: wine
};
constexpr int32 kTextEntries = 30;
constexpr int32 kLightListed = sizeof(kLightTokens) / sizeof(kLightTokens[0]);

int32 DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

// WCAG relative luminance of an sRGB colour, 0 (black) to 1 (white).
double Luminance(rgb_color c)
{
    auto channel = [](uint8 v) {
        double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red) + 0.7152 * channel(c.green) + 0.0722 * channel(c.blue);
}

double Contrast(rgb_color a, rgb_color b)
{
    double la = Luminance(a);
    double lb = Luminance(b);
    if (la < lb)
        std::swap(la, lb);
    return (la + 0.05) / (lb + 0.05);
}

rgb_color Mix(rgb_color from, rgb_color to, int32 step, int32 steps)
{
    auto channel = [&](uint8 a, uint8 b) {
        return static_cast<uint8>(a + ((b - a) * step + (b > a ? steps / 2 : -steps / 2)) / steps);
    };
    return col(channel(from.red, to.red), channel(from.green, to.green), channel(from.blue, to.blue));
}

void FillDark(rgb_color *s)
{
    s[PAL_BACKGROUND] = col("#0A0A0A");
    s[PAL_SELECTION] = col(120, 120, 120);
    s[32] = col(150, 0, 0);
    s[33] = col(0, 120, 0);
    s[34] = col(30, 30, 120);
    int32 cursor = 0;
    for (int32 i = 0; i < kTextEntries; i++) {
        if (kDarkTexts[cursor][0] == '#')
            s[i] = col(kDarkTexts[cursor++]);
        else
            s[i] = s[0];
    }
}

void FillLight(rgb_color *s)
{
    s[PAL_BACKGROUND] = col(255, 255, 255);
    s[PAL_SELECTION] = col(220, 220, 220);
    s[32] = col(255, 200, 200);
    s[33] = col(200, 255, 200);
    s[34] = col(200, 200, 255);
    for (int32 i = 0; i < kTextEntries; i++) {
        const Rgb &c = kLightTokens[i < kLightListed ? i : 0];
        s[i] = col(c.r, c.g, c.b);
    }
}

void BuildSchemes()
{
    rgb_color *dark = new rgb_color[PAL_COUNT]();
    rgb_color *light = new rgb_color[PAL_COUNT]();
    rgb_color *dull = new rgb_color[PAL_COUNT]();
    FillDark(dark);
    FillLight(light);
    for (int32 i = 30; i < PAL_COUNT; i++)
        dull[i] = rcol();
    FitTextColors(dull);
    schemetab[SCHEME_DARK] = dark;
    schemetab[SCHEME_LIGHT] = light;
    schemetab[SCHEME_DULL] = dull;
}

}  // namespace

rgb_color col(int32 r, int32 g, int32 b)
{
    return make_color(static_cast<uint8>(r & 0xFF), static_cast<uint8>(g & 0xFF), static_cast<uint8>(b & 0xFF), 255);
}

int32 vvv(char hi, char lo)
{
    return DigitValue(hi) * 16 + DigitValue(lo);
}

rgb_color col(const char *text)
{
    if (text == nullptr || strnlen(text, 7) < 7)
        return col(0, 0, 0);
    return col(vvv(text[1], text[2]), vvv(text[3], text[4]), vvv(text[5], text[6]));
}

rgb_color rcol()
{
    int32 r = rand();
    int32 g = rand();
    int32 b = rand();
    return col(r, g, b);
}

void MakeSchemes()
{
    // Initialised exactly once; concurrent first callers wait until the schemes are built.
    static const bool built = (BuildSchemes(), true);
    (void)built;
}

rgb_color *PickScheme(int32 option)
{
    MakeSchemes();
    if (option < SCHEME_DARK)
        option = SCHEME_DARK;
    if (option > SCHEME_DULL)
        option = SCHEME_DULL;
    return schemetab[option];
}

void FitTextColors(rgb_color *scheme)
{
    const rgb_color background = scheme[PAL_BACKGROUND];
    const rgb_color black = col(0, 0, 0);
    const rgb_color white = col(255, 255, 255);
    // Dark text where black contrasts more than white; either extreme reaches at least 4.58:1 (the square
    // root of 21) on any background, so the mixing below always ends readable.
    const bool darkText = Contrast(black, background) >= Contrast(white, background);
    const rgb_color extreme = darkText ? black : white;

    rgb_color base[PAL_COUNT];
    if (darkText)
        FillLight(base);
    else
        FillDark(base);
    constexpr int32 kSteps = 32;
    constexpr double kMinContrast = 4.5;
    for (int32 i = 0; i < kTextEntries; i++) {
        rgb_color c = base[i];
        for (int32 step = 1; step <= kSteps && Contrast(c, background) < kMinContrast; step++)
            c = Mix(base[i], extreme, step, kSteps);
        scheme[i] = c;
    }
}
