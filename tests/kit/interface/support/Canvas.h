#pragma once
// A small bitmap with one full-size view, and a way to read it back as rows of characters:
// '.' for the background colour, '#' for the pen colour, '+' for anything else.

#include <string>
#include <vector>

#include "kit/interface/Bitmap.h"
#include "kit/interface/View.h"

struct Canvas {
    static constexpr rgb_color kBack = {0, 0, 0, 255};
    static constexpr rgb_color kPen = {255, 255, 255, 255};

    Canvas(int32 width, int32 height);
    ~Canvas();

    // Rows of the bitmap, top to bottom.
    std::vector<std::string> Rows() const;
    // The same, joined with newlines, for readable test failure output.
    std::string Picture() const;
    // Fills the whole bitmap with colour c, bypassing the view's drawing state.
    void Clear(rgb_color c = kBack);

    BBitmap bitmap;
    BView *view;
};

// Joins rows given one per argument into the Picture() form.
std::string Pic(std::initializer_list<const char *> rows);
