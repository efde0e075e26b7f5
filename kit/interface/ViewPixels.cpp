// BView: the drawing operations done by hand on the target's pixels.
//
// On a plain image surface some operations are simple enough to do directly, for exactly the bytes
// Cairo would leave, without the cost of a path, a clip and a composite: inverting whole pixels on
// a surface without alpha, and filling whole pixels with one opaque colour. Each answers false for
// anything else, and the caller leaves it to Cairo.

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "kit/interface/DrawingTarget.h"
#include "kit/interface/ViewPixels.h"
#include "kit/interface/View.h"

namespace {

// The writable pixels of an image surface in 32-bit formats, flushed for writing; null otherwise.
struct Pixels {
    unsigned char *data = nullptr;
    long stride = 0, width = 0, height = 0;

    uint32 *Row(long y) const { return (uint32 *)(data + y * stride); }
};

Pixels Open(cairo_surface_t *surface, bool alphaToo)
{
    Pixels px;
    if (surface == nullptr || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return px;
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if (format != CAIRO_FORMAT_RGB24 && !(alphaToo && format == CAIRO_FORMAT_ARGB32))
        return px;
    cairo_surface_flush(surface);
    px.data = cairo_image_surface_get_data(surface);
    px.stride = cairo_image_surface_get_stride(surface);
    px.width = cairo_image_surface_get_width(surface);
    px.height = cairo_image_surface_get_height(surface);
    return px;
}

std::atomic<bool> gBlitsByHand{true};

// A coordinate on a pixel's edge, near enough to convert to whole numbers.
bool whole(float v)
{
    return v == std::floor(v) && std::fabs(v) <= (1 << 30);
}

void MarkDirty(cairo_surface_t *surface, const BRegion &changed)
{
    BRect f = changed.Frame();
    cairo_surface_mark_dirty_rectangle(surface, (int)f.left, (int)f.top, (int)f.Width() + 1,
                                       (int)f.Height() + 1);
}

}  // namespace

void view_pixels::SetBlitsByHand(bool on)
{
    gBlitsByHand = on;
}

void BView::ClipToDrawable(BRegion *target, long width, long height) const
{
    target->IntersectWith(BRect(0, 0, width - 1, height - 1));
    if (target->IsEmpty())
        return;
    // The pixels the context's clip lets through: the view's visible part.
    BRegion visible = VisibleInTarget();
    visible.OffsetBy(fTarget->DrawingOffset());
    target->IntersectWith(&visible);
}

bool BView::InvertPixels(BRect rect)
{
    // A caret or a selection edge is a few whole pixels: inverting them by hand is what Cairo's
    // difference with white does on a surface without alpha (each colour byte becomes its
    // complement, the unused byte 0), without the cost of a fill.
    if (!whole(rect.left) || !whole(rect.top) || !whole(rect.right) || !whole(rect.bottom))
        return false;
    cairo_surface_t *surface = fTarget->DrawingSurface();
    const Pixels px = Open(surface, false);
    if (px.data == nullptr)
        return false;
    BPoint origin = OriginInTarget() + fTarget->DrawingOffset();
    const long ox = std::lround(origin.x), oy = std::lround(origin.y);
    // The pixels the context's clip lets through: the view's visible part, inside the surface.
    BRegion target = VisibleInTarget();
    target.OffsetBy(fTarget->DrawingOffset());
    target.IntersectWith(BRect(0, 0, px.width - 1, px.height - 1));
    target.IntersectWith(rect.OffsetByCopy(ox, oy));
    if (target.IsEmpty())
        return true;
    for (int32 i = 0; i < target.CountRects(); i++) {
        BRect r = target.RectAt(i);
        for (long y = (long)r.top; y <= (long)r.bottom; y++) {
            uint32 *row = px.Row(y);
            for (long x = (long)r.left; x <= (long)r.right; x++)
                row[x] = ~row[x] & 0x00FFFFFF;
        }
    }
    MarkDirty(surface, target);
    return true;
}

bool BView::FillPixels(const BRegion &pixels, uint32 pixel)
{
    // An opaque colour over any pixel leaves that colour: Cairo's fill is then a store of the
    // premultiplied pixel, alpha byte included (0xFF, also on surfaces without alpha).
    cairo_surface_t *surface = fTarget->DrawingSurface();
    const Pixels px = Open(surface, true);
    if (px.data == nullptr)
        return false;
    BRegion target = pixels;
    BPoint origin = OriginInTarget() + fTarget->DrawingOffset();
    target.OffsetBy((int32)std::lround(origin.x), (int32)std::lround(origin.y));
    ClipToDrawable(&target, px.width, px.height);
    if (target.IsEmpty())
        return true;
    for (int32 i = 0; i < target.CountRects(); i++) {
        BRect r = target.RectAt(i);
        const long left = (long)r.left, top = (long)r.top, width = (long)r.Width() + 1;
        // The first row by doubling what is already stored, the others copied from it: each a
        // few wide copies instead of one store per pixel.
        uint32 *first = px.Row(top) + left;
        first[0] = pixel;
        for (long done = 1; done < width; done *= 2)
            memcpy(first + done, first, (size_t)std::min(done, width - done) * 4);
        for (long y = top + 1; y <= (long)r.bottom; y++)
            memcpy(px.Row(y) + left, first, (size_t)width * 4);
    }
    MarkDirty(surface, target);
    return true;
}

bool BView::BlitPixels(cairo_surface_t *from, BRect source, BRect dest, BRect bounds)
{
    // Between surfaces of one format, Cairo's copy (and its over, with a source without alpha)
    // is a copy of the 32-bit words: here one copy per row and piece of the clip.
    if (!gBlitsByHand.load(std::memory_order_relaxed))
        return false;
    for (float v : {source.left, source.top, source.right, source.bottom, dest.left, dest.top,
                    dest.right, dest.bottom, bounds.left, bounds.top})
        if (!whole(v))
            return false;
    if (source.Width() != dest.Width() || source.Height() != dest.Height())
        return false;
    if (from == nullptr || cairo_surface_get_type(from) != CAIRO_SURFACE_TYPE_IMAGE)
        return false;
    const cairo_format_t format = cairo_image_surface_get_format(from);
    if (format != CAIRO_FORMAT_RGB24 && !(format == CAIRO_FORMAT_ARGB32 && fMode == B_OP_COPY))
        return false;
    if (fMode != B_OP_COPY && fMode != B_OP_OVER)
        return false;
    cairo_surface_t *surface = fTarget->DrawingSurface();
    const Pixels px = Open(surface, format == CAIRO_FORMAT_ARGB32);
    if (px.data == nullptr || cairo_image_surface_get_format(surface) != format)
        return false;
    cairo_surface_flush(from);
    const unsigned char *src = cairo_image_surface_get_data(from);
    const long srcStride = cairo_image_surface_get_stride(from);
    const long srcW = cairo_image_surface_get_width(from), srcH = cairo_image_surface_get_height(from);
    // The source in the bitmap's pixels; only the part the bitmap has is painted, so the
    // destination under a source reaching past its edge stays as it was.
    const long sx = (long)(source.left - bounds.left), sy = (long)(source.top - bounds.top);
    BRect have(0, 0, srcW - 1, srcH - 1);
    BRect part = BRect(sx, sy, sx + source.Width(), sy + source.Height()) & have;
    if (!part.IsValid())
        return false;  // Cairo paints nothing either, and says so
    BPoint origin = OriginInTarget() + fTarget->DrawingOffset();
    const long ox = std::lround(origin.x), oy = std::lround(origin.y);
    // Source pixel (x, y) lands on target pixel (x + dx, y + dy).
    const long dx = (long)dest.left - sx + ox, dy = (long)dest.top - sy + oy;
    BRegion target(part.OffsetByCopy((float)dx, (float)dy));
    ClipToDrawable(&target, px.width, px.height);
    if (target.IsEmpty())
        return true;
    for (int32 i = 0; i < target.CountRects(); i++) {
        BRect r = target.RectAt(i);
        const long left = (long)r.left, width = (long)r.Width() + 1;
        for (long y = (long)r.top; y <= (long)r.bottom; y++)
            memcpy(px.Row(y) + left, src + (y - dy) * srcStride + (left - dx) * 4, (size_t)width * 4);
    }
    MarkDirty(surface, target);
    return true;
}
