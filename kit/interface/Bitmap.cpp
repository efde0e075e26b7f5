// BBitmap on a Cairo image surface.

#include "kit/interface/Bitmap.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kit/interface/View.h"

namespace {

// Keeps a bitmap's pixels in one Cairo image surface and lets attached views draw into it. Both
// constructors go through Init, which either sets the surface or leaves it null with an error
// code, so the pixel accessors test for null first. Alpha spaces get an ARGB32 surface, the others
// RGB24. Each path that reads pixels flushes the surface first, so that finished drawing is in
// memory.
bool HasAlpha(color_space space)
{
    return space == B_RGBA32 || space == B_RGBA15 || space == B_RGBA32_BIG;
}

}  // namespace

BBitmap::BBitmap(BRect bounds, uint32 flags, color_space space, int32)
{
    Init(bounds, flags, space);
}

BBitmap::BBitmap(BRect bounds, color_space space, bool acceptsViews, bool needsContiguous)
{
    Init(bounds,
         (acceptsViews ? (uint32)B_BITMAP_ACCEPTS_VIEWS : 0u) | (needsContiguous ? (uint32)B_BITMAP_IS_CONTIGUOUS : 0u),
         space);
}

void BBitmap::Init(BRect bounds, uint32 flags, color_space space)
{
    // Bounds are whole pixels: a bitmap from 0 to 9 is ten pixels wide.
    fBounds = BRect(std::floor(bounds.left), std::floor(bounds.top), std::floor(bounds.right),
                    std::floor(bounds.bottom));
    fSpace = space;
    fFlags = flags;
    // The incoming bounds are tested for validity, the floored ones for size. Bounds from 0 to
    // 32766 give 32767 pixels and pass; one more is refused, as Cairo image surfaces go no
    // further.
    if (!bounds.IsValid() || space == B_NO_COLOR_SPACE || fBounds.Width() + 1 > 32767 ||
        fBounds.Height() + 1 > 32767) {
        fInitError = B_BAD_VALUE;
        return;
    }
    int w = (int)fBounds.Width() + 1, h = (int)fBounds.Height() + 1;
    cairo_surface_t *s =
        cairo_image_surface_create(HasAlpha(space) ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, w, h);
    // Cairo reports failure through an error surface, never through null, so the status must be
    // asked and the surface dropped here to keep fSurface null.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        fInitError = B_NO_MEMORY;
        return;
    }
    // Cairo starts the surface zeroed, so without this flag the picture begins black, or fully
    // transparent with alpha.
    if (flags & B_BITMAP_CLEAR_TO_WHITE) {
        cairo_t *cr = cairo_create(s);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    fSurface = s;
    fInitError = B_OK;
}

BBitmap::~BBitmap()
{
    // Views still attached are deleted with the bitmap (after detaching, so that none draws into
    // a surface that is going).
    while (!fChildren.empty()) {
        // Taking the last child keeps the erase in RemoveChild cheap, and the loop ends because
        // each pass shortens the list.
        BView *view = fChildren.back();
        RemoveChild(view);
        delete view;
    }
    if (fSurface)
        cairo_surface_destroy(fSurface);
}

void *BBitmap::Bits() const
{
    if (!fSurface)
        return nullptr;
    cairo_surface_flush(fSurface);
    // Whoever has the bits may change them: cairo must not trust what it cached.
    cairo_surface_mark_dirty(fSurface);
    return cairo_image_surface_get_data(fSurface);
}

int32 BBitmap::BytesPerRow() const
{
    return fSurface ? cairo_image_surface_get_stride(fSurface) : 0;
}

int32 BBitmap::BitsLength() const
{
    return fSurface ? BytesPerRow() * cairo_image_surface_get_height(fSurface) : 0;
}

void BBitmap::AddChild(BView *view)
{
    // A view that already has a parent or a target is refused, so that no view is attached, or
    // later deleted, twice.
    if (!view || !(fFlags & B_BITMAP_ACCEPTS_VIEWS) || view->Parent() || view->Target())
        return;
    fChildren.push_back(view);
    view->AttachToTarget(this);
}

bool BBitmap::RemoveChild(BView *view)
{
    auto it = std::find(fChildren.begin(), fChildren.end(), view);
    if (!view || it == fChildren.end())
        return false;
    fChildren.erase(it);
    view->DetachFromTarget();
    return true;
}

BView *BBitmap::ChildAt(int32 index) const
{
    if (index < 0 || index >= (int32)fChildren.size())
        return nullptr;
    return fChildren[index];
}

BView *BBitmap::FindView(const char *name) const
{
    if (!name)
        return nullptr;
    // Searches depth first: a child's whole subtree is looked through before its next sibling, and
    // the first match wins.
    for (BView *v : fChildren) {
        if (strcmp(v->Name(), name) == 0)
            return v;
        if (BView *found = v->FindView(name))
            return found;
    }
    return nullptr;
}

rgb_color BBitmap::PixelAt(int32 x, int32 y) const
{
    rgb_color c = {0, 0, 0, 255};
    if (!fSurface)
        return c;
    // In 64 bits, so that a point far outside cannot overflow on its way to being refused.
    int64 px = (int64)x - (int64)fBounds.left, py = (int64)y - (int64)fBounds.top;
    // Both ends are inclusive: with bounds 10 to 19, x = 19 gives px = 9, equal to Width(), and is
    // the last column.
    if (px < 0 || py < 0 || px > (int64)fBounds.Width() || py > (int64)fBounds.Height())
        return c;
    cairo_surface_flush(fSurface);
    const unsigned char *data = cairo_image_surface_get_data(fSurface);
    // Rows are a stride apart, which may exceed four bytes times the width. The pixel is read as
    // one native word with alpha in the top byte, then red, green and blue.
    uint32 v = *(const uint32 *)(data + py * BytesPerRow() + px * 4);
    c.red = (v >> 16) & 0xFF;
    c.green = (v >> 8) & 0xFF;
    c.blue = v & 0xFF;
    if (cairo_image_surface_get_format(fSurface) == CAIRO_FORMAT_ARGB32) {
        c.alpha = v >> 24;
        // ARGB32 stores colours multiplied by alpha, so they are divided back: stored red 64 with
        // alpha 128 gives 64 * 255 / 128 = 127. Alpha 0 is skipped to avoid dividing by zero, and
        // 255 needs no change.
        if (c.alpha && c.alpha != 255) {
            c.red = (uint8)std::min(255, c.red * 255 / c.alpha);
            c.green = (uint8)std::min(255, c.green * 255 / c.alpha);
            c.blue = (uint8)std::min(255, c.blue * 255 / c.alpha);
        }
    }
    return c;
}

void BBitmap::FlushTarget()
{
    if (fSurface)
        cairo_surface_flush(fSurface);
}

void BBitmap::SyncTarget()
{
    FlushTarget();
}
