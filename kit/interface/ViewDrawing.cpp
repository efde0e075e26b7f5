// BView: the drawing operations, on the view's Cairo context.
//
// Every operation paints whole pixels: shapes are filled with anti-aliasing off, so a pixel is
// painted exactly when its centre lies inside the shape, and inclusive rects become
// (left, top, width + 1, height + 1). Only text is anti-aliased.

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "kit/interface/Bitmap.h"
#include "kit/interface/DrawingTarget.h"
#include "kit/interface/FontFaces.h"
#include "kit/interface/View.h"
#include "kit/interface/ViewGlyphs.h"

namespace {

// Cairo keeps device coordinates in 24.8 fixed point, which wraps past about 8 million pixels,
// so edges are limited to 4 million pixels from the surface's origin: far outside any surface,
// and the pixels a rect covers inside one stay the same. The context's matrix must be a
// translation (the view's origin), as it is wherever rects are added.
constexpr double kPathLimit = 1 << 22;

void AddRect(cairo_t *cr, BRect r)
{
    double ox = 0, oy = 0;
    cairo_user_to_device(cr, &ox, &oy);
    auto limitX = [&](double v) { return std::clamp(v, -kPathLimit - ox, kPathLimit - ox); };
    auto limitY = [&](double v) { return std::clamp(v, -kPathLimit - oy, kPathLimit - oy); };
    double l = limitX(r.left), t = limitY(r.top);
    double rr = limitX((double)r.right + 1), b = limitY((double)r.bottom + 1);
    cairo_rectangle(cr, l, t, rr - l, b - t);
}

bool IsSolidHigh(const pattern &p)
{
    return p == B_SOLID_HIGH;
}

bool IsSolidLow(const pattern &p)
{
    return p == B_SOLID_LOW;
}

uint32 Pixel(rgb_color c, bool opaque)
{
    uint32 a = opaque ? 255 : c.alpha;
    auto pm = [a](uint8 v) { return (uint32)(v * a + 127) / 255; };
    return (a << 24) | (pm(c.red) << 16) | (pm(c.green) << 8) | pm(c.blue);
}

// An 8×8 repeating source: `on` where the pattern bit is set, `off` elsewhere (0 = transparent).
cairo_pattern_t *PatternSource(const pattern &p, uint32 on, uint32 off)
{
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    cairo_surface_flush(s);
    unsigned char *data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < 8; y++) {
        uint32 *row = (uint32 *)(data + y * stride);
        for (int x = 0; x < 8; x++)
            row[x] = (p.data[y] & (0x80 >> x)) ? on : off;
    }
    cairo_surface_mark_dirty(s);
    cairo_pattern_t *pat = cairo_pattern_create_for_surface(s);
    cairo_surface_destroy(s);
    cairo_pattern_set_extend(pat, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pat, CAIRO_FILTER_NEAREST);
    return pat;
}

// Paints the box (sx, sy, sw × sh) of `from` into dest, scaled to fill it, with operator op and
// nearest-pixel sampling. Only the part of the box where `from` has pixels, the area (ax, ay,
// aw × ah) in from's coordinates, is painted: the rest of dest stays as it was. False when the
// box and that area do not meet, and nothing is painted.
bool PaintScaled(cairo_t *cr, cairo_surface_t *from, double sx, double sy, double sw, double sh,
                 double ax, double ay, double aw, double ah, BRect dest, cairo_operator_t op)
{
    cairo_save(cr);
    cairo_new_path(cr);
    AddRect(cr, dest);
    cairo_clip(cr);
    cairo_translate(cr, dest.left, dest.top);
    cairo_scale(cr, (dest.Width() + 1) / sw, (dest.Height() + 1) / sh);
    cairo_set_source_surface(cr, from, -sx, -sy);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_set_operator(cr, op);
    double u0 = std::max(0.0, ax - sx), v0 = std::max(0.0, ay - sy);
    double u1 = std::min(sw, ax + aw - sx), v1 = std::min(sh, ay + ah - sy);
    const bool painted = u1 > u0 && v1 > v0;
    if (painted) {
        cairo_rectangle(cr, u0, v0, u1 - u0, v1 - v0);
        cairo_fill(cr);
    }
    cairo_restore(cr);
    return painted;
}

// Cuts the segment from (ax, ay) to (bx, by) to the part inside box (Liang-Barsky); false when
// no part is inside. A segment of one point is kept when the point is inside.
bool CutToBox(BRect box, double *ax, double *ay, double *bx, double *by)
{
    if (!box.IsValid())
        return false;
    const double dx = *bx - *ax, dy = *by - *ay;
    double t0 = 0, t1 = 1;
    // Each edge: p * t <= q keeps the point at t inside.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {*ax - box.left, box.right - *ax, *ay - box.top, box.bottom - *ay};
    for (int i = 0; i < 4; i++) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    const double sx = *ax, sy = *ay;
    *ax = sx + t0 * dx;
    *ay = sy + t0 * dy;
    *bx = sx + t1 * dx;
    *by = sy + t1 * dy;
    return true;
}

// Line ends are limited to this many pixels from the origin: far beyond any surface, and small
// enough that the differences of two ends cannot overflow.
constexpr double kFarAway = 1 << 30;

// The operator and the premultiplied ARGB colours of set (on) and clear (off) pattern bits for a
// fill in drawing mode `mode`.
cairo_operator_t ModeColours(drawing_mode mode, rgb_color high, rgb_color low, uint32 *on, uint32 *off)
{
    const uint32 white = 0xFFFFFFFF;
    switch (mode) {
    case B_OP_OVER:
        *on = Pixel(high, true);
        *off = 0;
        return CAIRO_OPERATOR_OVER;
    case B_OP_ERASE:
        *on = Pixel(low, true);
        *off = 0;
        return CAIRO_OPERATOR_OVER;
    case B_OP_INVERT:
        *on = white;
        *off = 0;
        return CAIRO_OPERATOR_DIFFERENCE;
    case B_OP_ADD:
        *on = Pixel(high, true);
        *off = Pixel(low, true);
        return CAIRO_OPERATOR_ADD;
    case B_OP_SUBTRACT:
        // Cairo has no subtraction; the difference is the closest operator it offers.
        *on = Pixel(high, true);
        *off = Pixel(low, true);
        return CAIRO_OPERATOR_DIFFERENCE;
    case B_OP_MIN:
        *on = Pixel(high, true);
        *off = Pixel(low, true);
        return CAIRO_OPERATOR_DARKEN;
    case B_OP_MAX:
        *on = Pixel(high, true);
        *off = Pixel(low, true);
        return CAIRO_OPERATOR_LIGHTEN;
    case B_OP_BLEND:
        high.alpha = low.alpha = 128;
        *on = Pixel(high, false);
        *off = Pixel(low, false);
        return CAIRO_OPERATOR_OVER;
    case B_OP_ALPHA:
        *on = Pixel(high, false);
        *off = Pixel(low, false);
        return CAIRO_OPERATOR_OVER;
    case B_OP_COPY:
    case B_OP_SELECT:
    default:
        *on = Pixel(high, true);
        *off = Pixel(low, true);
        return CAIRO_OPERATOR_OVER;
    }
}

// Whether every edge of rect is a whole number of pixels (not far enough away to lose precision).
bool WholePixels(BRect rect)
{
    auto whole = [](float v) { return v == std::floor(v) && std::fabs(v) <= kFarAway; };
    return whole(rect.left) && whole(rect.top) && whole(rect.right) && whole(rect.bottom);
}

}  // namespace

// Sets the operator and source for a fill with pattern p in the current mode. False when the mode
// paints nothing with this pattern (for example the low half of a pattern in B_OP_OVER).
bool BView::BeginPattern(const pattern &p)
{
    cairo_t *cr = fCairo;
    const bool high = IsSolidHigh(p), low = IsSolidLow(p);
    uint32 on, off;  // premultiplied ARGB for set and clear pattern bits
    const cairo_operator_t op = ModeColours(fMode, fHigh, fLow, &on, &off);
    uint32 color;
    if (high || low) {
        color = high ? on : off;
        if (color == 0 && (fMode == B_OP_OVER || fMode == B_OP_ERASE || fMode == B_OP_INVERT))
            return false;
        double a = (color >> 24) / 255.0;
        if (a == 0)
            return false;
        cairo_set_source_rgba(cr, ((color >> 16) & 0xFF) / 255.0 / a, ((color >> 8) & 0xFF) / 255.0 / a,
                              (color & 0xFF) / 255.0 / a, a);
    } else {
        cairo_pattern_t *pat = PatternSource(p, on, off);
        cairo_set_source(cr, pat);
        cairo_pattern_destroy(pat);
    }
    cairo_set_operator(cr, op);
    return true;
}

bool BView::OpaquePixel(const pattern &p, uint32 *pixel) const
{
    // An opaque colour painted over anything leaves that colour: the fill is a plain store.
    const bool high = IsSolidHigh(p);
    if (!high && !IsSolidLow(p))
        return false;
    uint32 on, off;
    if (ModeColours(fMode, fHigh, fLow, &on, &off) != CAIRO_OPERATOR_OVER)
        return false;
    *pixel = high ? on : off;
    return (*pixel >> 24) == 0xFF;
}

void BView::ChangedInView(BRect rect)
{
    BPoint offset = fTarget->DrawingOffset();
    fTarget->PixelsChanged(ConvertToTarget(rect).OffsetByCopy(offset.x, offset.y));
}

void BView::FillRect(BRect rect, pattern p)
{
    if (fTrace) {
        view_trace_op op = Op(view_trace_op::FILL_RECT);
        op.rect = rect;
        op.fill = p;
        Record(std::move(op));
    }
    cairo_t *cr = Context();
    if (!cr || !rect.IsValid())
        return;
    uint32 pixel;
    if (WholePixels(rect) && OpaquePixel(p, &pixel) && FillPixels(BRegion(rect), pixel)) {
        ChangedInView(rect);
        return;
    }
    if (!BeginPattern(p))
        return;
    cairo_new_path(cr);
    AddRect(cr, rect);
    cairo_fill(cr);
    ChangedInView(rect);
}

void BView::StrokeRect(BRect rect, pattern p)
{
    if (fTrace) {
        view_trace_op op = Op(view_trace_op::STROKE_RECT);
        op.rect = rect;
        op.fill = p;
        Record(std::move(op));
    }
    cairo_t *cr = Context();
    if (!cr || !rect.IsValid() || !BeginPattern(p))
        return;
    // Four edges that do not overlap, so that inverting modes touch each pixel once.
    float l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    cairo_new_path(cr);
    AddRect(cr, BRect(l, t, r, t));
    if (b - t >= 1) {
        AddRect(cr, BRect(l, b, r, b));
        if (b - t >= 2) {
            AddRect(cr, BRect(l, t + 1, l, b - 1));
            if (r - l >= 1)
                AddRect(cr, BRect(r, t + 1, r, b - 1));
        }
    }
    cairo_fill(cr);
    ChangedInView(rect);
}

void BView::StrokeLine(BPoint end, pattern p)
{
    StrokeLine(fPen, end, p);
}

void BView::StrokeLine(BPoint start, BPoint end, pattern p)
{
    if (fTrace) {
        view_trace_op op = Op(view_trace_op::STROKE_LINE);
        op.from = start;
        op.to = end;
        op.fill = p;
        Record(std::move(op));
    }
    fPen = end;
    // An end that is not a number names no pixel (a projected point can be infinite).
    if (!std::isfinite(start.x) || !std::isfinite(start.y) || !std::isfinite(end.x) || !std::isfinite(end.y))
        return;
    cairo_t *cr = Context();
    if (!cr || !BeginPattern(p))
        return;
    // Pixel (i, j) is named by the points within half a pixel of (i, j). Far ends are limited so
    // that the integer arithmetic below cannot overflow.
    auto pixel = [](float v) { return std::lround(std::clamp((double)v, -kFarAway, kFarAway)); };
    long x0 = pixel(start.x), y0 = pixel(start.y);
    long x1 = pixel(end.x), y1 = pixel(end.y);
    long dx = x1 - x0, dy = y1 - y0;
    cairo_new_path(cr);
    if (fPenSize > 1.5f) {
        // Cairo's paths would wrap for ends millions of pixels away, so the line is first cut to
        // the clipping's frame widened by the pen: the pixels it paints there stay the same.
        BRegion clip;
        GetClippingRegion(&clip);
        double ax = x0 + 0.5, ay = y0 + 0.5, bx = x1 + 0.5, by = y1 + 0.5;
        if (CutToBox(clip.Frame().InsetByCopy(-(fPenSize + 1), -(fPenSize + 1)), &ax, &ay, &bx, &by)) {
            cairo_save(cr);
            cairo_set_line_width(cr, fPenSize);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
            cairo_move_to(cr, ax, ay);
            cairo_line_to(cr, bx, by);
            cairo_stroke(cr);
            cairo_restore(cr);
        }
    } else if (dx == 0 || dy == 0) {
        AddRect(cr, BRect(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)));
        cairo_fill(cr);
    } else {
        // One pixel per step along the longer axis, both ends included; runs along the longer
        // axis become one rectangle each, and no pixel is painted twice. Step i lands on major
        // coordinate m0 + i * direction, so only the steps inside the clipping's frame (and a
        // pixel beyond) are walked: a line to a far point costs what its visible part costs.
        long n = std::max(std::labs(dx), std::labs(dy));
        bool xMajor = std::labs(dx) >= std::labs(dy);
        auto at = [&](long i, long *qx, long *qy) {
            *qx = x0 + (long)std::floor((double)dx * i / n + 0.5);
            *qy = y0 + (long)std::floor((double)dy * i / n + 0.5);
        };
        BRegion clip;
        GetClippingRegion(&clip);
        BRect f = clip.Frame();
        long first = 0, last = -1;
        if (f.IsValid()) {
            long m0 = xMajor ? x0 : y0;
            bool forward = (xMajor ? dx : dy) > 0;
            long lo = (long)std::floor(xMajor ? f.left : f.top) - 1;
            long hi = (long)std::ceil(xMajor ? f.right : f.bottom) + 1;
            first = std::max(0L, forward ? lo - m0 : m0 - hi);
            last = std::min(n, forward ? hi - m0 : m0 - lo);
        }
        long runStart = first;
        long px = 0, py = 0;
        at(first, &px, &py);
        for (long i = first + 1; first <= last && i <= last + 1; i++) {
            long qx = 0, qy = 0;
            bool newRun = i > last;
            if (!newRun) {
                at(i, &qx, &qy);
                newRun = xMajor ? qy != py : qx != px;
            }
            if (newRun) {
                long sx, sy;
                at(runStart, &sx, &sy);
                AddRect(cr, BRect(std::min(sx, px), std::min(sy, py), std::max(sx, px), std::max(sy, py)));
                runStart = i;
            }
            px = qx;
            py = qy;
        }
        cairo_fill(cr);
    }
    ChangedInView(BRect(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1))
                      .InsetByCopy(-fPenSize, -fPenSize));
}

void BView::FillRegion(BRegion *region, pattern p)
{
    if (fTrace) {
        view_trace_op op = Op(view_trace_op::FILL_REGION);
        op.rect = region ? region->Frame() : BRect();
        op.fill = p;
        Record(std::move(op));
    }
    cairo_t *cr = Context();
    if (!cr || !region || region->IsEmpty())
        return;
    // A region holds whole pixels only.
    uint32 pixel;
    if (OpaquePixel(p, &pixel) && FillPixels(*region, pixel)) {
        ChangedInView(region->Frame());
        return;
    }
    if (!BeginPattern(p))
        return;
    cairo_new_path(cr);
    for (int32 i = 0; i < region->CountRects(); i++)
        AddRect(cr, region->RectAt(i));
    cairo_fill(cr);
    ChangedInView(region->Frame());
}

void BView::InvertRect(BRect rect)
{
    if (fTrace) {
        view_trace_op op = Op(view_trace_op::INVERT_RECT);
        op.rect = rect;
        Record(std::move(op));
    }
    cairo_t *cr = Context();
    if (!cr || !rect.IsValid())
        return;
    if (InvertPixels(rect)) {
        ChangedInView(rect);
        return;
    }
    cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_new_path(cr);
    AddRect(cr, rect);
    cairo_fill(cr);
    ChangedInView(rect);
}

// --- text ------------------------------------------------------------------------------------

void BView::DrawString(const char *text, BPoint point)
{
    DrawString(text, text ? (int32)strlen(text) : 0, point);
}

void BView::DrawString(const char *text)
{
    DrawString(text, fPen);
}

void BView::DrawString(const char *text, int32 length)
{
    DrawString(text, length, fPen);
}

void BView::DrawChar(char c)
{
    DrawString(&c, 1, fPen);
}

void BView::DrawChar(char c, BPoint point)
{
    DrawString(&c, 1, point);
}

void BView::DrawString(const char *text, int32 length, BPoint point)
{
    if (!text || length <= 0) {
        fPen = point;
        return;
    }
    length = (int32)strnlen(text, length);
    const font_detail::DrawFace &drawn = fFont.Drawn();
    const font_detail::SizedFace &sized = *drawn.sized;

    // Glyphs advance by the upright font's hinted advances along the (possibly rotated) baseline,
    // so that the drawn extent matches StringWidth.
    cairo_glyph_t stackGlyphs[256];
    std::vector<cairo_glyph_t> heapGlyphs;
    cairo_glyph_t *glyphs = stackGlyphs;
    if (length > 256) {
        heapGlyphs.resize(length);
        glyphs = heapGlyphs.data();
    }
    int count = 0;
    double advance = 0;
    // Characters the font lacks are drawn from the fonts that stand in for them, upright.
    struct StandIn {
        const font_detail::FallbackFace *face;
        cairo_glyph_t glyph;
    };
    std::vector<StandIn> standIns;
    const unsigned char *s = (const unsigned char *)text;
    for (int32 i = 0; i < length;) {
        int32 used;
        uint32 cp = DecodeUtf8(s + i, length - i, &used);
        i += used;
        const font_detail::SizedFace::Page &page = sized.PageOf(cp);
        uint32 slot = cp & 0xFF;
        if (page.visible[slot] && page.from[slot] != nullptr) {
            cairo_glyph_t g = {page.glyph[slot], point.x + advance * drawn.dx,
                               point.y + advance * drawn.dy};
            standIns.push_back({page.from[slot], g});
        } else if (page.visible[slot]) {
            glyphs[count].index = page.glyph[slot];
            glyphs[count].x = point.x + advance * drawn.dx;
            glyphs[count].y = point.y + advance * drawn.dy;
            count++;
        }
        advance += page.advance[slot];
    }
    BPoint endPen(point.x + advance * drawn.dx, point.y + advance * drawn.dy);
    if (fTrace) {
        view_trace_op op = Op(view_trace_op::DRAW_STRING);
        op.from = point;
        op.to = endPen;
        op.text.assign(text, length);
        Record(std::move(op));
    }
    fPen = endPen;
    cairo_t *cr = Context();
    if (!cr || (count == 0 && standIns.empty()))
        return;
    // Text in one colour laid over the pixels is composited by hand from the fonts' glyph masks,
    // for the bytes Cairo would store; whatever the masks cannot give goes to Cairo.
    uint32 on, off;
    const glyph_detail::Target *hand = nullptr;
    cairo_matrix_t ctm;
    if (glyph_detail::ByHand() && ModeColours(fMode, fHigh, fLow, &on, &off) == CAIRO_OPERATOR_OVER) {
        if ((on >> 24) == 0)
            return;  // a clear colour paints nothing
        cairo_get_matrix(cr, &ctm);
        if (ctm.xx == 1 && ctm.yy == 1 && ctm.xy == 0 && ctm.yx == 0) {
            hand = glyph_detail::KeptTarget(cr);
            if (hand == nullptr)
                hand = glyph_detail::KeepTarget(cr);
        }
    }
    bool sourceSet = false;
    auto show = [&](cairo_scaled_font_t *font, const cairo_glyph_t *g, int n) {
        if (hand && glyph_detail::DrawGlyphs(*hand, font, g, n, ctm.x0, ctm.y0, on))
            return true;
        if (!sourceSet) {
            if (!BeginPattern(B_SOLID_HIGH))
                return false;
            sourceSet = true;
        }
        cairo_set_scaled_font(cr, font);
        cairo_show_glyphs(cr, g, n);
        return true;
    };
    if (count > 0 && !show(drawn.scaled, glyphs, count))
        return;
    for (const StandIn &standIn : standIns)
        if (!show(standIn.face->scaled, &standIn.glyph, 1))
            return;
    if (fTarget) {
        float h = sized.height.ascent + sized.height.descent + fFont.Size();
        BRect box(std::min(point.x, endPen.x) - h, std::min(point.y, endPen.y) - h,
                  std::max(point.x, endPen.x) + h, std::max(point.y, endPen.y) + h);
        ChangedInView(box);
    }
}

// --- pixels ----------------------------------------------------------------------------------

void BView::DrawBitmap(const BBitmap *bitmap)
{
    DrawBitmap(bitmap, fPen);
}

void BView::DrawBitmap(const BBitmap *bitmap, BPoint where)
{
    if (!bitmap)
        return;
    BRect b = bitmap->Bounds();
    DrawBitmap(bitmap, b, b.OffsetToCopy(where.x, where.y));
}

void BView::DrawBitmap(const BBitmap *bitmap, BRect dest)
{
    if (!bitmap)
        return;
    DrawBitmap(bitmap, bitmap->Bounds(), dest);
}

void BView::DrawBitmap(const BBitmap *bitmap, BRect source, BRect dest)
{
    if (fTrace) {
        view_trace_op op = Op(view_trace_op::DRAW_BITMAP);
        op.source = source;
        op.rect = dest;
        Record(std::move(op));
    }
    cairo_t *cr = Context();
    if (!cr || !bitmap || !bitmap->IsValid() || !source.IsValid() || !dest.IsValid())
        return;
    cairo_surface_t *from = bitmap->Surface();
    cairo_surface_flush(from);
    BRect b = bitmap->Bounds();
    if (BlitPixels(from, source, dest, b)) {
        ChangedInView(dest);
        return;
    }
    // Source in the bitmap's surface pixels, as a half-open box.
    double sx = source.left - b.left, sy = source.top - b.top;
    double sw = source.Width() + 1, sh = source.Height() + 1;
    // Only the source rectangle may show, even when it lies inside a larger bitmap; and only the
    // part of it that the bitmap has, so that a source reaching past the bitmap's edge leaves the
    // destination there as it was instead of painting it black.
    cairo_operator_t op = fMode == B_OP_COPY ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER;
    if (!PaintScaled(cr, from, sx, sy, sw, sh, 0, 0, b.Width() + 1, b.Height() + 1, dest, op))
        return;
    ChangedInView(dest);
}

void BView::CopyBits(BRect source, BRect dest)
{
    if (fTrace) {
        view_trace_op op = Op(view_trace_op::COPY_BITS);
        op.source = source;
        op.rect = dest;
        Record(std::move(op));
    }
    // Rects reaching past kFarAway name no pixels a surface has; refusing them keeps the integer
    // sizes below from overflowing.
    auto near = [](BRect r) {
        return std::fabs(r.left) <= kFarAway && std::fabs(r.top) <= kFarAway && std::fabs(r.right) <= kFarAway &&
               std::fabs(r.bottom) <= kFarAway;
    };
    cairo_t *cr = Context();
    if (!cr || !source.IsValid() || !dest.IsValid() || !near(source) || !near(dest))
        return;
    long sl = std::lround(source.left), st = std::lround(source.top);
    long dl = std::lround(dest.left), dt = std::lround(dest.top);
    long w = std::lround(source.right) - sl + 1, h = std::lround(source.bottom) - st + 1;
    if (std::lround(dest.right) - dl + 1 != w || std::lround(dest.bottom) - dt + 1 != h) {
        // Different sizes: scale through a copy of the source pixels. Only the part of the source
        // that lies inside the surface is copied (so the copy is never larger than the surface),
        // and only that part is painted, as in the same-size copy below: the destination under a
        // source beyond the edge stays as it was.
        cairo_surface_t *surface = fTarget->DrawingSurface();
        BPoint o = OriginInTarget() + fTarget->DrawingOffset();
        const long fromX = std::lround(o.x) + sl, fromY = std::lround(o.y) + st;
        // The surface's pixels in source coordinates (0, 0 is the source's top left).
        const long cx0 = std::max(0L, -fromX), cy0 = std::max(0L, -fromY);
        const long cx1 = std::min(w, (long)cairo_image_surface_get_width(surface) - fromX);
        const long cy1 = std::min(h, (long)cairo_image_surface_get_height(surface) - fromY);
        if (cx1 <= cx0 || cy1 <= cy0)
            return;
        cairo_surface_t *copy =
            cairo_image_surface_create(cairo_image_surface_get_format(surface), cx1 - cx0, cy1 - cy0);
        if (cairo_surface_status(copy) != CAIRO_STATUS_SUCCESS) {
            // A source in error would put the view's drawing context in error for good.
            cairo_surface_destroy(copy);
            return;
        }
        cairo_t *c = cairo_create(copy);
        cairo_set_source_surface(c, surface, -(double)(fromX + cx0), -(double)(fromY + cy0));
        cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
        cairo_paint(c);
        cairo_destroy(c);
        // The copy holds source pixels cx0 .. cx1 - 1 (and cy0 .. cy1 - 1) from its own (0, 0).
        PaintScaled(cr, copy, -(double)cx0, -(double)cy0, (double)w, (double)h, 0, 0, (double)(cx1 - cx0),
                    (double)(cy1 - cy0), dest, CAIRO_OPERATOR_SOURCE);
        cairo_surface_destroy(copy);
        ChangedInView(dest);
        return;
    }
    cairo_surface_t *surface = fTarget->DrawingSurface();
    cairo_surface_flush(surface);
    unsigned char *data = cairo_image_surface_get_data(surface);
    const long stride = cairo_image_surface_get_stride(surface);
    const long sw = cairo_image_surface_get_width(surface), shh = cairo_image_surface_get_height(surface);
    BPoint origin = OriginInTarget() + fTarget->DrawingOffset();
    const long ox = std::lround(origin.x), oy = std::lround(origin.y);
    const long mx = dl - sl, my = dt - st;  // how far pixels move

    // Destination pixels that may change: inside the clipping, inside the destination, inside the
    // surface (a view may be larger than its bitmap), and with a source pixel inside the surface.
    BRegion target = VisibleInTarget();
    target.OffsetBy(fTarget->DrawingOffset());
    target.IntersectWith(BRect(ox + dl, oy + dt, ox + dl + w - 1, oy + dt + h - 1));
    target.IntersectWith(BRect(0, 0, sw - 1, shh - 1));
    target.IntersectWith(BRect(mx, my, sw - 1 + mx, shh - 1 + my));
    if (target.IsEmpty())
        return;
    auto row = [&](long x, long y) { return data + y * stride + x * 4; };
    if (target.CountRects() == 1) {
        BRect r = target.RectAt(0);
        long x = (long)r.left, top = (long)r.top, bottom = (long)r.bottom;
        size_t bytes = (size_t)(r.Width() + 1) * 4;
        // Rows moving down are copied bottom-up so that no source row is overwritten first.
        if (my > 0) {
            for (long y = bottom; y >= top; y--)
                memmove(row(x, y), row(x - mx, y - my), bytes);
        } else {
            for (long y = top; y <= bottom; y++)
                memmove(row(x, y), row(x - mx, y - my), bytes);
        }
    } else {
        // Several pieces: take the source once, then write each piece.
        BRect f = target.Frame();
        long fx = (long)f.left - mx, fy = (long)f.top - my;
        long fw = (long)f.Width() + 1, fh = (long)f.Height() + 1;
        std::vector<unsigned char> saved((size_t)fw * fh * 4);
        for (long y = 0; y < fh; y++)
            memcpy(&saved[(size_t)y * fw * 4], row(fx, fy + y), (size_t)fw * 4);
        for (int32 i = 0; i < target.CountRects(); i++) {
            BRect r = target.RectAt(i);
            long x = (long)r.left;
            size_t bytes = (size_t)(r.Width() + 1) * 4;
            for (long y = (long)r.top; y <= (long)r.bottom; y++)
                memcpy(row(x, y), &saved[((size_t)(y - my - fy) * fw + (x - mx - fx)) * 4], bytes);
        }
    }
    BRect f = target.Frame();
    cairo_surface_mark_dirty_rectangle(surface, (int)f.left, (int)f.top, (int)f.Width() + 1,
                                       (int)f.Height() + 1);
    fTarget->PixelsChanged(f);
}
