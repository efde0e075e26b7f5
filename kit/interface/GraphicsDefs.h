#pragma once
// Colours, patterns, drawing modes and colour spaces shared by everything that draws.

#include "kit/support/SupportDefs.h"

// A colour with 8 bits per channel. alpha 255 is opaque; the kit's 32-bit surfaces store no alpha,
// so drawing ignores it except in B_OP_ALPHA.
struct rgb_color {
    uint8 red;
    uint8 green;
    uint8 blue;
    uint8 alpha;

    rgb_color &set_to(uint8 r, uint8 g, uint8 b, uint8 a = 255)
    {
        red = r;
        green = g;
        blue = b;
        alpha = a;
        return *this;
    }
    bool operator==(const rgb_color &o) const
    {
        return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
    }
    bool operator!=(const rgb_color &o) const { return !(*this == o); }
};

inline rgb_color make_color(uint8 r, uint8 g, uint8 b, uint8 a = 255)
{
    return rgb_color{r, g, b, a};
}

// An 8×8 one-bit pattern: a set bit draws in the high colour, a clear bit in the low colour.
struct pattern {
    uint8 data[8];
    bool operator==(const pattern &o) const
    {
        for (int i = 0; i < 8; i++)
            if (data[i] != o.data[i])
                return false;
        return true;
    }
    bool operator!=(const pattern &o) const { return !(*this == o); }
};

inline constexpr pattern B_SOLID_HIGH = {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}};
inline constexpr pattern B_SOLID_LOW = {{0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr pattern B_MIXED_COLORS = {{0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55}};

// How the source colour combines with the pixels already there.
//   B_OP_COPY    the source replaces the destination (text: only the glyph shapes are painted)
//   B_OP_OVER    like copy, but the low-colour parts of a pattern are left alone
//   B_OP_ERASE   paints the low colour where the pattern is high
//   B_OP_INVERT  inverts the destination (twice restores it exactly)
//   B_OP_ADD, B_OP_SUBTRACT, B_OP_MIN, B_OP_MAX  per channel arithmetic
//   B_OP_ALPHA   blends by the source colour's alpha
enum drawing_mode {
    B_OP_COPY,
    B_OP_OVER,
    B_OP_ERASE,
    B_OP_INVERT,
    B_OP_ADD,
    B_OP_SUBTRACT,
    B_OP_BLEND,
    B_OP_MIN,
    B_OP_MAX,
    B_OP_SELECT,
    B_OP_ALPHA
};

// Pixel layouts a bitmap can be asked for. The kit stores every bitmap in 32 bits per pixel
// (B_RGB32 layout, or B_RGBA32 for spaces with alpha) and reports the space that was asked.
enum color_space {
    B_NO_COLOR_SPACE = 0x0000,
    B_RGB32 = 0x0008,
    B_RGBA32 = 0x2008,
    B_RGB24 = 0x0003,
    B_RGB16 = 0x0005,
    B_RGB15 = 0x0010,
    B_RGBA15 = 0x2010,
    B_CMAP8 = 0x0004,
    B_GRAY8 = 0x0002,
    B_GRAY1 = 0x0001,
    B_RGB32_BIG = 0x1008,
    B_RGBA32_BIG = 0x3008,
};

// Colours used throughout; handy in tests and defaults.
inline constexpr rgb_color B_COLOR_BLACK = {0, 0, 0, 255};
inline constexpr rgb_color B_COLOR_WHITE = {255, 255, 255, 255};
inline constexpr rgb_color B_TRANSPARENT_COLOR = {0x77, 0x74, 0x77, 0x00};
