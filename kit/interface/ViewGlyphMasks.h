#pragma once
// Inside the interface kit only: the process-wide cache of glyph masks behind DrawGlyphs (its
// design note is in ViewGlyphs.h).

#include <cairo.h>

#include <atomic>
#include <memory>
#include <shared_mutex>
#include <vector>

#include "kit/support/SupportDefs.h"

namespace glyph_detail {

// The coverage Cairo composites for one glyph placed with its origin on a whole pixel.
struct Mask {
    // The mask's top left pixel relative to the glyph's origin, and its size; 0 × 0 for a glyph
    // without ink.
    int32 left = 0, top = 0, width = 0, height = 0;
    // The glyph's ink box as Cairo keeps it, in 24.8 fixed point relative to the origin (what
    // Cairo tests to decide whether the glyphs of a string overlap).
    int32 boxLeft = 0, boxTop = 0, boxRight = 0, boxBottom = 0;
    // False for a glyph whose mask is not kept (too large, or reaching outside the box above):
    // strings with it are left to Cairo.
    bool kept = true;
    // Rows of `pitch` bytes, row after row: width bytes of coverage, then at least three zero
    // bytes, so that four bytes can be read from any pixel of a row.
    int32 pitch = 0;
    std::unique_ptr<uint8[]> bits;
    mutable std::atomic<uint32> lastUse{0};
};

// The masks of one string's glyphs, usable while this object lives: it holds the cache's lock
// shared, so that no mask it found is dropped meanwhile. One per drawing call, on one thread.
class HeldMasks {
public:
    HeldMasks() = default;
    HeldMasks(const HeldMasks &) = delete;
    HeldMasks &operator=(const HeldMasks &) = delete;

    // Finds (rendering those missing) the masks of glyphs[0 .. count - 1]; false when the font
    // cannot be drawn from masks or a glyph's mask is not kept.
    bool Take(cairo_scaled_font_t *font, const cairo_glyph_t *glyphs, int count);
    const Mask *At(int i) const { return fMasks[i]; }
    // Lets the masks go before this object ends.
    void Release()
    {
        if (fHold.owns_lock())
            fHold.unlock();
    }

private:
    std::shared_lock<std::shared_mutex> fHold;
    const Mask **fMasks = nullptr;  // the calling thread's own list, reused from call to call
};

}  // namespace glyph_detail
