#pragma once
// BDrawingTarget: what a tree of views draws into. A BBitmap is one; a window's backing store will
// be another. The target owns a 32-bit Cairo image surface; its views draw straight into it, in
// surface pixels offset by DrawingOffset(), and tell the target which pixels changed so that a
// window can present them on Flush and Sync.
//
// Threads: a target and its views are used by one thread at a time, the one holding the target's
// lock (the bitmap's lock, or the window's).

#include "kit/interface/Rect.h"

struct _cairo_surface;
class BView;
class BWindow;

class BDrawingTarget {
public:
    virtual ~BDrawingTarget();

    // The image surface (CAIRO_FORMAT_RGB24 or ARGB32); null when the target could not be made.
    virtual _cairo_surface *DrawingSurface() = 0;
    // Raised whenever DrawingSurface() starts answering another surface, so that views drop the
    // drawing contexts they made for the old one.
    virtual uint32 SurfaceGeneration() const = 0;
    // Where target coordinate (0, 0) lies in surface pixels (a bitmap with bounds starting at
    // (10, 10) answers (-10, -10)).
    virtual BPoint DrawingOffset() const = 0;

    // Pixels in surface coordinates have changed (drawn). A window collects them for Flush.
    virtual void PixelsChanged(BRect surfaceRect) = 0;
    // A view asked for a rectangle (surface coordinates) to be redrawn through Draw. Bitmaps do not
    // redraw; a window schedules an update.
    virtual void InvalidateRect(BRect surfaceRect) = 0;
    // Hand what was drawn on; Sync also waits until it has reached its destination.
    virtual void FlushTarget() = 0;
    virtual void SyncTarget() = 0;
    // Target coordinates to screen coordinates (identity for a bitmap).
    virtual BPoint TargetToScreen(BPoint point) const = 0;
    // The window, when the target is one.
    virtual BWindow *TargetWindow() const = 0;
};
