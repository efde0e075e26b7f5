#pragma once
// Inside the interface kit only: text drawn by hand from masks of each glyph, for exactly the
// bytes Cairo would store.
//
// Cairo draws a glyph by taking the image it rendered for that glyph once (its coverage, one byte
// or one bit a pixel), placing it at the glyph's position rounded to a whole pixel, and compositing
// the solid source through it over the destination. For a line of text most of the time goes into
// Cairo's set-up for each call rather than into those pixels, so the kit keeps the same coverage
// images itself and composites them with the same 8-bit arithmetic.
//
// Design: masks are kept per scaled font in one process-wide cache, taken by every drawing
// thread. A draw holds the cache's lock shared while it finds its glyphs' masks and composites
// them; a glyph not yet in the cache is rendered (through Cairo, onto an 8-bit surface of its own)
// with no lock held, then added under the lock held exclusively. The cache keeps at most a budget
// of bytes: adding past it first drops the masks used least recently (never while a draw holds
// them), and a string whose new masks alone would not fit goes to Cairo. Each font in the cache
// holds a reference to its scaled font and to the one Cairo really draws it with, for the
// program's life. A Target belongs to one view's drawing context and is used only by the thread
// holding that view's target lock.

#include <cairo.h>

#include <cstddef>
#include <vector>

#include "kit/support/SupportDefs.h"

namespace glyph_detail {

// A box of whole pixels, half open: x0 <= x < x1.
struct Box {
    long x0, y0, x1, y1;
    bool Empty() const { return x0 >= x1 || y0 >= y1; }
    Box operator&(const Box &o) const
    {
        return {x0 > o.x0 ? x0 : o.x0, y0 > o.y0 ? y0 : o.y0, x1 < o.x1 ? x1 : o.x1, y1 < o.y1 ? y1 : o.y1};
    }
};

// What a drawing context draws into, worked out once and kept with the context (which is made
// again whenever its surface or clip changes): the image surface's pixels, and the context's clip
// as boxes of surface pixels with the box around them.
struct Target {
    // An RGB24 or ARGB32 image surface without a device offset, a context translated by whole
    // pixels, and a clip of whole pixels.
    bool usable = false;
    cairo_surface_t *surface = nullptr;
    unsigned char *data = nullptr;
    long stride = 0;
    std::vector<Box> clip;
    Box frame = {0, 0, 0, 0};
};

// The target kept with context cr, or null before KeepTarget has made one.
const Target *KeptTarget(cairo_t *cr);
// Makes and keeps the target of context cr, from its surface, matrix and clip as they are now.
const Target *KeepTarget(cairo_t *cr);

// Composites `count` glyphs of font, given in user space of a context whose matrix is the
// translation (tx, ty), in the premultiplied colour `pixel` (ARGB), with Cairo's OVER, onto the
// target's pixels inside its clip. Answers false, having drawn nothing, whenever the masks cannot
// give Cairo's bytes (a colour or sub-pixel font, a font other than FreeType's, a glyph too large
// to keep, positions far off the surface): the caller then leaves these glyphs to Cairo. Safe to
// call from several threads at once on different targets.
bool DrawGlyphs(const Target &target, cairo_scaled_font_t *font, const cairo_glyph_t *glyphs, int count,
                double tx, double ty, uint32 pixel);

// Whether DrawString uses DrawGlyphs at all (on unless switched off). For tests and benchmarks,
// which draw the same text both ways; not for the program's users.
void SetByHand(bool on);
bool ByHand();
// How many DrawGlyphs calls on the calling thread have drawn by hand, so that a test can tell
// which way its text went.
uint64 DrawnByHandOnThisThread();

// The cache's budget in bytes of masks and the pages that index them, and what it holds now.
// Tests lower the budget to make the cache drop masks.
void SetMaskBudget(size_t bytes);
size_t MaskBudget();
size_t MaskBytes();

}  // namespace glyph_detail
