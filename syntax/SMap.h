#pragma once
// SMap: the offscreen surface an editing view renders its text into before copying it to the
// screen. A bitmap in the screen's colour space with one drawing view, "TextDraw", attached; it
// remembers which area of the document it holds (document coordinates) and the document's change
// count when that area was drawn, so that the view can copy from it again while neither changed.
//
// Threads: used by its view's drawing thread, and by the window's pulse under the window's lock;
// drawing into it happens with the bitmap locked (Lock/Unlock). Owned by its editing view, which
// deletes it; the surface owns its drawing view.

#include "kit/interface/Bitmap.h"
#include "kit/interface/View.h"

class SMap : public BBitmap {
public:
    SMap(color_space space, int32 width, int32 height);
    ~SMap() override;
    SMap(const SMap &) = delete;
    SMap &operator=(const SMap &) = delete;

    // The stamp: the document's change count when the held area was drawn; -1 for nothing valid.
    int32 When() const { return stamp; }

    float right;        // width - 1, the largest x inside the bitmap
    float bottom;       // height - 1, the largest y inside the bitmap
    color_space space;  // the colour space the bitmap was made in
    BRect area;         // document area whose pixels the bitmap holds; invalid when none
    int32 age;          // pulses since the surface was last useful
    int32 stamp;        // see When()
    BView *view;        // the "TextDraw" drawing view, owned by the surface
};
