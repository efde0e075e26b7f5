// Glyphs composited by hand from their masks, with the arithmetic of Cairo's image backend: each
// glyph's mask placed at its position rounded to a whole pixel (halves up), the solid source
// taken through the mask and laid over the destination with 8-bit multiplies rounded as
// (t + (t >> 8)) >> 8 where t = a × b + 128. When the ink boxes of a string's glyphs overlap, the
// masks are first added into one (saturating) and that is composited once; otherwise each glyph
// is composited in turn.

#include "kit/interface/ViewGlyphs.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "kit/interface/ViewGlyphMasks.h"

namespace glyph_detail {

namespace {

std::atomic<bool> gByHand{true};
thread_local uint64 tDrawnByHand = 0;

// Glyph positions farther than this from the surface's origin are left to Cairo.
constexpr double kFar = 1 << 20;

// The largest whole number not above v, for |v| < kFar + 1 (without a call into the maths
// library).
inline long Floor(double v)
{
    const long t = (long)v;  // towards zero
    return t > v ? t - 1 : t;
}

// Two 8-bit channels at a time (bits 0-7 and 16-23), as the image backend multiplies them.
inline uint32 MulPairs(uint32 x, uint32 a)
{
    uint32 t = (x & 0x00FF00FF) * a + 0x00800080;
    return ((t + ((t >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
}

// Each channel of pixel times a / 255.
inline uint32 Mul(uint32 pixel, uint32 a)
{
    return MulPairs(pixel, a) | (MulPairs(pixel >> 8, a) << 8);
}

// Channel by channel x + y, each at most 255.
inline uint32 AddSaturated(uint32 x, uint32 y)
{
    auto pairs = [](uint32 a, uint32 b) {
        uint32 t = (a & 0x00FF00FF) + (b & 0x00FF00FF);
        t |= 0x01000100 - ((t >> 8) & 0x00FF00FF);
        return t & 0x00FF00FF;
    };
    return pairs(x, y) | (pairs(x >> 8, y >> 8) << 8);
}

// The source through coverage m over pixel d. An opaque source at full coverage is a store.
inline uint32 Over(uint32 source, uint32 m, uint32 d)
{
    const uint32 s = m == 0xFF ? source : Mul(source, m);
    return AddSaturated(s, Mul(d, 255 - (s >> 24)));
}

#if defined(__SSE2__)
// Four channels of two pixels at a time in 16-bit lanes: each lane a × b / 255, rounded as
// above ((t × 257) >> 16 is (t + (t >> 8)) >> 8 for these t).
inline __m128i Mul16(__m128i a, __m128i b)
{
    const __m128i t = _mm_adds_epu16(_mm_mullo_epi16(a, b), _mm_set1_epi16(0x80));
    return _mm_mulhi_epu16(t, _mm_set1_epi16(0x101));
}

// The alpha lane of each of the two pixels, in all four of its lanes.
inline __m128i Alphas(__m128i v)
{
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}
#endif

// One row: the source through the coverage m over the n pixels d. With no coverage a pixel
// stays as it is, and an opaque source at full coverage is stored, by the same arithmetic; so
// where four bytes of m can be read and `room` pixels of d may be written, four pixels are done
// at a time even past the n-th (their coverage being 0).
void CompositeRow(uint32 *d, const uint8 *m, int32 n, int32 room, uint32 source)
{
    int32 i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i s16 = _mm_unpacklo_epi8(_mm_set1_epi32((int)source), zero);
    const __m128i full = _mm_set1_epi32((int)source);
    const __m128i ff = _mm_set1_epi16(0xFF);
    const bool opaque = (source >> 24) == 0xFF;
    for (; i < n && i + 4 <= room; i += 4) {
        uint32 four;
        memcpy(&four, m + i, 4);
        if (four == 0)
            continue;
        __m128i *at = (__m128i *)(d + i);
        if (four == 0xFFFFFFFF && opaque) {
            _mm_storeu_si128(at, full);
            continue;
        }
        // Each pixel's coverage in its four lanes.
        const __m128i c = _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)four), zero);
        const __m128i c2 = _mm_unpacklo_epi16(c, c);
        const __m128i cLow = _mm_unpacklo_epi32(c2, c2), cHigh = _mm_unpackhi_epi32(c2, c2);
        const __m128i px = _mm_loadu_si128(at);
        const __m128i tLow = Mul16(s16, cLow), tHigh = Mul16(s16, cHigh);
        const __m128i dLow = Mul16(_mm_unpacklo_epi8(px, zero), _mm_xor_si128(Alphas(tLow), ff));
        const __m128i dHigh = Mul16(_mm_unpackhi_epi8(px, zero), _mm_xor_si128(Alphas(tHigh), ff));
        _mm_storeu_si128(at, _mm_adds_epu8(_mm_packus_epi16(tLow, tHigh), _mm_packus_epi16(dLow, dHigh)));
    }
#endif
    for (; i < n; i++) {
        const uint32 c = m[i];
        if (c != 0)
            d[i] = Over(source, c, d[i]);
    }
}

// Coverage `from` added into the n bytes `to`, each byte held at 255; four at a time where four
// bytes of from can be read and `room` bytes of to written.
void AddRow(uint8 *to, const uint8 *from, long n, long room)
{
    long i = 0;
#if defined(__SSE2__)
    for (; i < n && i + 4 <= room; i += 4) {
        uint32 a, b;
        memcpy(&a, to + i, 4);
        memcpy(&b, from + i, 4);
        const uint32 sum = (uint32)_mm_cvtsi128_si32(_mm_adds_epu8(_mm_cvtsi32_si128((int)a), _mm_cvtsi32_si128((int)b)));
        memcpy(to + i, &sum, 4);
    }
#endif
    for (; i < n; i++)
        to[i] = (uint8)std::min(255, to[i] + from[i]);
}

struct Surface {
    unsigned char *data = nullptr;
    long stride = 0;
    uint32 *Row(long y) const { return (uint32 *)(data + y * stride); }
};

const cairo_user_data_key_t kTargetKey = {};

// Composites the coverage `bits` (row length `pitch`, with the padding of a mask's rows) whose
// top left pixel lies at (bx, by) onto `area` of the surface, which lies inside `room`, the
// pixels that may be written.
void Composite(const Surface &s, const uint8 *bits, long pitch, long bx, long by, const Box &area,
               const Box &room, uint32 source)
{
    for (long y = area.y0; y < area.y1; y++)
        CompositeRow(s.Row(y) + area.x0, bits + (y - by) * pitch + (area.x0 - bx), (int32)(area.x1 - area.x0),
                     (int32)(room.x1 - area.x0), source);
}

// Whether Cairo finds the glyphs overlapping: some glyph's ink box (24.8 fixed point, the
// position rounded to a whole pixel) meets the box around all the glyphs before it. Glyphs
// without ink take no part in the test but still widen that box.
bool Overlapping(const HeldMasks &held, const long *px, const long *py, const uint8 *kept, int count)
{
    int64 l = INT64_MAX, t = INT64_MAX, r = INT64_MIN, b = INT64_MIN;
    bool overlap = false;
    for (int i = 0; i < count; i++) {
        if (!kept[i])
            continue;
        const Mask &m = *held.At(i);
        const int64 x = (int64)px[i] * 256, y = (int64)py[i] * 256;
        const int64 x1 = x + m.boxLeft, y1 = y + m.boxTop, x2 = x + m.boxRight, y2 = y + m.boxBottom;
        if (!overlap && x1 != x2 && y1 != y2)
            overlap = x2 > l && x1 < r && y2 > t && y1 < b;
        l = std::min(l, x1);
        t = std::min(t, y1);
        r = std::max(r, x2);
        b = std::max(b, y2);
    }
    return overlap;
}

}  // namespace

void SetByHand(bool on)
{
    gByHand.store(on, std::memory_order_relaxed);
}

bool ByHand()
{
    return gByHand.load(std::memory_order_relaxed);
}

uint64 DrawnByHandOnThisThread()
{
    return tDrawnByHand;
}

const Target *KeptTarget(cairo_t *cr)
{
    return static_cast<const Target *>(cairo_get_user_data(cr, &kTargetKey));
}

const Target *KeepTarget(cairo_t *cr)
{
    auto target = std::make_unique<Target>();
    cairo_surface_t *surface = cairo_get_target(cr);
    double ox = 0, oy = 0;
    cairo_surface_get_device_offset(surface, &ox, &oy);
    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
        cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE &&
        (format == CAIRO_FORMAT_RGB24 || format == CAIRO_FORMAT_ARGB32) && ox == 0 && oy == 0 &&
        ctm.xx == 1 && ctm.yy == 1 && ctm.xy == 0 && ctm.yx == 0 && ctm.x0 == std::floor(ctm.x0) &&
        ctm.y0 == std::floor(ctm.y0)) {
        // The clip exactly as Cairo keeps it (cut to the surface), in user space: whole pixels
        // once moved by the context's whole-pixel translation, or the context is left to Cairo.
        cairo_rectangle_list_t *list = cairo_copy_clip_rectangle_list(cr);
        bool whole = list->status == CAIRO_STATUS_SUCCESS;
        for (int i = 0; whole && i < list->num_rectangles; i++) {
            const cairo_rectangle_t &r = list->rectangles[i];
            const double x0 = r.x + ctm.x0, y0 = r.y + ctm.y0, x1 = x0 + r.width, y1 = y0 + r.height;
            whole = x0 == std::floor(x0) && y0 == std::floor(y0) && x1 == std::floor(x1) && y1 == std::floor(y1);
            const Box box = {(long)x0, (long)y0, (long)x1, (long)y1};
            if (!whole || box.Empty())
                continue;
            target->clip.push_back(box);
            target->frame = target->clip.size() == 1
                                ? box
                                : Box{std::min(target->frame.x0, box.x0), std::min(target->frame.y0, box.y0),
                                      std::max(target->frame.x1, box.x1), std::max(target->frame.y1, box.y1)};
        }
        cairo_rectangle_list_destroy(list);
        cairo_surface_flush(surface);
        target->surface = surface;
        target->data = cairo_image_surface_get_data(surface);
        target->stride = cairo_image_surface_get_stride(surface);
        target->usable = whole && target->data != nullptr;
        if (!target->usable)
            target->clip.clear();
    }
    Target *kept = target.get();
    if (cairo_set_user_data(cr, &kTargetKey, kept, [](void *t) { delete static_cast<Target *>(t); }) !=
        CAIRO_STATUS_SUCCESS)
        return nullptr;
    target.release();
    return kept;
}

bool DrawGlyphs(const Target &target, cairo_scaled_font_t *font, const cairo_glyph_t *glyphs, int count,
                double tx, double ty, uint32 pixel)
{
    if (!ByHand() || !target.usable)
        return false;
    if (count <= 0 || target.clip.empty()) {
        tDrawnByHand++;
        return true;
    }

    // Cairo leaves out glyphs placed more than ten times the font's size outside the clip's
    // extents before it looks at them.
    cairo_matrix_t scale;
    cairo_scaled_font_get_scale_matrix(font, &scale);
    const double margin = 10 * std::max(std::fabs(scale.xx), std::fabs(scale.yy));
    const Box &limit = target.frame;
    const double keepLeft = limit.x0 - margin, keepRight = limit.x1 + margin;
    const double keepTop = limit.y0 - margin, keepBottom = limit.y1 + margin;

    thread_local std::vector<long> px, py;
    thread_local std::vector<uint8> keep;  // 1 for the glyphs Cairo does not leave out
    px.resize((size_t)count);
    py.resize((size_t)count);
    keep.resize((size_t)count);
    uint8 *kept = keep.data();
    for (int i = 0; i < count; i++) {
        const double x = glyphs[i].x + tx, y = glyphs[i].y + ty;
        if (!(std::fabs(x) < kFar && std::fabs(y) < kFar))
            return false;
        kept[i] = keepLeft <= x && x <= keepRight && keepTop <= y && y <= keepBottom;
        px[i] = Floor(x + 0.5);
        py[i] = Floor(y + 0.5);
    }

    // No call into Cairo is made with the cache's lock held.
    cairo_surface_t *surface = target.surface;
    cairo_surface_flush(surface);
    HeldMasks held;
    if (!held.Take(font, glyphs, count))
        return false;

    Surface s;
    s.data = target.data;
    s.stride = target.stride;
    const std::vector<Box> &parts = target.clip;

    // The box around all the ink.
    Box ink = {LONG_MAX, LONG_MAX, LONG_MIN, LONG_MIN};
    auto boxOf = [&](int i) {
        const Mask &m = *held.At(i);
        return Box{px[i] + m.left, py[i] + m.top, px[i] + m.left + m.width, py[i] + m.top + m.height};
    };
    for (int i = 0; i < count; i++) {
        if (!kept[i] || held.At(i)->width == 0)
            continue;
        const Box g = boxOf(i);
        ink = {std::min(ink.x0, g.x0), std::min(ink.y0, g.y0), std::max(ink.x1, g.x1), std::max(ink.y1, g.y1)};
    }
    ink = ink & limit;
    tDrawnByHand++;
    if (ink.Empty())
        return true;

    // Each glyph on its own, as Cairo composites glyphs it finds apart.
    auto alone = [&](int i) {
        const Mask &m = *held.At(i);
        const Box g = boxOf(i);
        if ((g & ink).Empty())
            return;
        for (const Box &part : parts) {
            const Box p = g & part;
            if (!p.Empty())
                Composite(s, m.bits.get(), m.pitch, g.x0, g.y0, p, part, pixel);
        }
    };
    auto inked = [&](int i) { return kept[i] && held.At(i)->width > 0; };
    if (!Overlapping(held, px.data(), py.data(), kept, count)) {
        for (int i = 0; i < count; i++)
            if (inked(i))
                alone(i);
    } else {
        // Cairo adds all the masks into one and composites that. Where masks do not meet, that
        // is each glyph composited on its own; so only runs of glyphs whose masks meet (with
        // the glyphs between them) are added up, each run into a mask of its own.
        thread_local std::vector<uint8> joined;  // 1: in one run with the glyph before
        thread_local std::vector<long> reach;    // the right edge of glyphs 0 .. i
        joined.assign((size_t)count, 0);
        reach.resize((size_t)count);
        long right = LONG_MIN;
        for (int i = 0; i < count; i++) {
            if (inked(i)) {
                const Box g = boxOf(i) & ink;
                // Back through the glyphs before, while any of them reaches this one.
                int first = i;
                for (int j = i - 1; j >= 0 && reach[(size_t)j] > g.x0; j--)
                    if (inked(j) && !(boxOf(j) & g).Empty())
                        first = j;
                for (int k = first + 1; k <= i; k++)
                    joined[(size_t)k] = 1;
                right = std::max(right, g.Empty() ? right : g.x1);
            }
            reach[(size_t)i] = right;
        }
        for (int i = 0; i < count;) {
            int last = i;
            while (last + 1 < count && joined[(size_t)last + 1])
                last++;
            if (last == i) {
                if (inked(i))
                    alone(i);
                i++;
                continue;
            }
            // The run's mask, padded like a mask's rows.
            Box run = {LONG_MAX, LONG_MAX, LONG_MIN, LONG_MIN};
            for (int k = i; k <= last; k++) {
                if (!inked(k))
                    continue;
                const Box g = boxOf(k);
                run = {std::min(run.x0, g.x0), std::min(run.y0, g.y0), std::max(run.x1, g.x1),
                       std::max(run.y1, g.y1)};
            }
            run = run & ink;
            if (!run.Empty()) {
                const long w = run.x1 - run.x0, h = run.y1 - run.y0, pitch = w + 4;
                thread_local std::vector<uint8> sum;
                sum.assign((size_t)(pitch * h), 0);
                for (int k = i; k <= last; k++) {
                    if (!inked(k))
                        continue;
                    const Mask &m = *held.At(k);
                    const Box g = boxOf(k);
                    const Box p = g & run;
                    for (long y = p.y0; y < p.y1; y++) {
                        uint8 *to = &sum[(size_t)((y - run.y0) * pitch + (p.x0 - run.x0))];
                        const uint8 *from = &m.bits[(size_t)((y - g.y0) * m.pitch + (p.x0 - g.x0))];
                        AddRow(to, from, p.x1 - p.x0, run.x1 - p.x0);
                    }
                }
                for (const Box &part : parts) {
                    const Box p = run & part;
                    if (!p.Empty())
                        Composite(s, sum.data(), pitch, run.x0, run.y0, p, part, pixel);
                }
            }
            i = last + 1;
        }
    }
    held.Release();
    cairo_surface_mark_dirty_rectangle(surface, (int)ink.x0, (int)ink.y0, (int)(ink.x1 - ink.x0),
                                       (int)(ink.y1 - ink.y0));
    return true;
}

}  // namespace glyph_detail
