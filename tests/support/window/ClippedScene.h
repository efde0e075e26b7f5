#pragma once
// A bitmap to draw into whose top left is not (0, 0), every byte of it different, with a child
// view moved in its parent and clipped to a region, so that offsets, the view's bounds and its
// clipping (two pieces) all decide which pixels a drawing changes. The bitmap stays locked while it lives.

#include <vector>

#include "kit/interface/Bitmap.h"
#include "kit/interface/View.h"

namespace test_window {

struct ClippedScene {
    ClippedScene(color_space space, BRect bounds, BRect childFrame, BRect clip, BRect clipToo);
    ~ClippedScene();
    ClippedScene(const ClippedScene &) = delete;
    ClippedScene &operator=(const ClippedScene &) = delete;

    // Every byte of the bitmap, alpha bytes included.
    std::vector<uint8> Bytes() const;

    BBitmap bitmap;
    BView *parent;
    BView *child;
};

}  // namespace test_window
