// The glyph mask cache: masks rendered once per scaled font and glyph through Cairo itself, kept
// within a budget of bytes, shared by every drawing thread.

#include "kit/interface/ViewGlyphMasks.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <tuple>
#include <unordered_map>

#include "kit/interface/ViewGlyphs.h"

namespace glyph_detail {

namespace {

// Glyph indices of the fonts drawn by hand are below 65536: 256 pages of 256.
constexpr uint32 kPageBits = 8;
constexpr uint32 kPages = 256;

// A glyph whose mask would be larger than this is not kept (large sizes go to Cairo).
constexpr int32 kLargestMask = 64 * 1024;

struct Page {
    std::unique_ptr<Mask> masks[1 << kPageBits];
};

// One font's masks, in pages made when a glyph of theirs is first kept. The font record itself
// (a few dozen bytes and the page list) lives as long as the scaled font it refers to, which the
// fonts behind BFont do anyway; the budget counts masks and pages.
struct FontMasks {
    cairo_scaled_font_t *font = nullptr;  // holds a reference
    // The scaled font Cairo really draws with on an image surface (the font with the surface's
    // options merged in), referenced for the program's life: rendering masks makes and drops
    // drawing contexts all the time, and Cairo 1.16 may finish a scaled font whose last
    // reference goes while another thread is drawing with it.
    cairo_scaled_font_t *drawnWith = nullptr;
    bool usable = false;
    std::vector<std::unique_ptr<Page>> pages;  // by glyph index >> kPageBits

    const Mask *Find(unsigned long index) const
    {
        const unsigned long p = index >> kPageBits;
        const Page *page = p < pages.size() ? pages[p].get() : nullptr;
        return page ? page->masks[index & ((1 << kPageBits) - 1)].get() : nullptr;
    }
};

struct Cache {
    std::shared_mutex lock;  // guards everything below; masks are read under it held shared
    std::unordered_map<cairo_scaled_font_t *, std::unique_ptr<FontMasks>> fonts;
    size_t bytes = 0;
    size_t budget = 4 << 20;
    uint32 clock = 1;  // raised with every addition; masks used since carry its value
};

// Never destroyed, so that drawing from other objects' destructors at exit still works.
Cache &TheCache()
{
    static Cache *cache = new Cache();
    return *cache;
}

size_t CostOf(const Mask &m)
{
    return sizeof(Mask) + (size_t)m.pitch * (size_t)m.height;
}

// Whether Cairo draws every glyph of font as one coverage mask composited in the source's colour:
// FreeType outlines or grey bitmaps, anti-aliased in grey or not at all, upright.
bool Usable(cairo_scaled_font_t *font)
{
    if (cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS ||
        cairo_scaled_font_get_type(font) != CAIRO_FONT_TYPE_FT)
        return false;
    cairo_font_options_t *options = cairo_font_options_create();
    cairo_scaled_font_get_font_options(font, options);
    const cairo_antialias_t antialias = cairo_font_options_get_antialias(options);
    cairo_font_options_destroy(options);
    if (antialias != CAIRO_ANTIALIAS_GRAY && antialias != CAIRO_ANTIALIAS_NONE)
        return false;
    cairo_matrix_t m;
    cairo_scaled_font_get_scale_matrix(font, &m);
    if (m.xy != 0 || m.yx != 0 || !(m.xx > 0) || !(m.yy > 0))
        return false;
    // Colour fonts (emoji) give images in their own colours.
    FT_Face face = cairo_ft_scaled_font_lock_face(font);
    if (face == nullptr)
        return false;
    const bool colour = FT_HAS_COLOR(face);
    cairo_ft_scaled_font_unlock_face(font);
    return !colour;
}

// A reference to the scaled font Cairo draws with when given font on an image surface.
cairo_scaled_font_t *DrawnWith(cairo_scaled_font_t *font)
{
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t *cr = cairo_create(surface);
    cairo_set_scaled_font(cr, font);
    cairo_scaled_font_t *used = cairo_scaled_font_reference(cairo_get_scaled_font(cr));
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return used;
}

int32 Fixed(double v)
{
    return (int32)std::nearbyint(v * 256);
}

// The glyph's mask, from Cairo drawing it onto a cleared 8-bit surface with its origin on a
// whole pixel, trimmed to the pixels it covers.
std::unique_ptr<Mask> Render(cairo_scaled_font_t *font, unsigned long index)
{
    auto mask = std::make_unique<Mask>();
    mask->kept = false;
    cairo_glyph_t glyph = {index, 0, 0};
    cairo_text_extents_t e;
    cairo_scaled_font_glyph_extents(font, &glyph, 1, &e);
    if (cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS || !std::isfinite(e.x_bearing) ||
        !std::isfinite(e.y_bearing) || !std::isfinite(e.width) || !std::isfinite(e.height) ||
        std::fabs(e.x_bearing) + e.width > 4096 || std::fabs(e.y_bearing) + e.height > 4096)
        return mask;
    if (e.width > 0 && e.height > 0) {
        mask->boxLeft = Fixed(e.x_bearing);
        mask->boxTop = Fixed(e.y_bearing);
        mask->boxRight = Fixed(e.x_bearing + e.width);
        mask->boxBottom = Fixed(e.y_bearing + e.height);
    }
    // The ink box rounded out to whole pixels: every covered pixel must lie inside it, or the
    // overlap test above would not say what Cairo's says.
    const int32 inkLeft = mask->boxLeft >> 8, inkTop = mask->boxTop >> 8;
    const int32 inkRight = (mask->boxRight + 255) >> 8, inkBottom = (mask->boxBottom + 255) >> 8;
    // A margin around the box, so that a pixel outside it is seen.
    const int32 pad = 2;
    const int32 x0 = inkLeft - pad, y0 = inkTop - pad;
    const int32 w = inkRight - inkLeft + 2 * pad, h = inkBottom - inkTop + 2 * pad;
    if ((int64)w * h > 4 * kLargestMask)
        return mask;
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t *cr = cairo_create(surface);
    cairo_set_scaled_font(cr, font);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    glyph.x = -x0;
    glyph.y = -y0;
    cairo_show_glyphs(cr, &glyph, 1);
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const unsigned char *data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    int32 left = w, top = h, right = -1, bottom = -1;
    for (int32 y = 0; drawn && data != nullptr && y < h; y++) {
        const unsigned char *row = data + (size_t)y * stride;
        for (int32 x = 0; x < w; x++) {
            if (row[x] != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (drawn && data != nullptr) {
        const bool inside = right < 0 || (left + x0 >= inkLeft && right + x0 < inkRight &&
                                          top + y0 >= inkTop && bottom + y0 < inkBottom);
        const int32 mw = right < 0 ? 0 : right - left + 1, mh = right < 0 ? 0 : bottom - top + 1;
        if (inside && mw * mh <= kLargestMask) {
            mask->kept = true;
            mask->left = right < 0 ? 0 : left + x0;
            mask->top = right < 0 ? 0 : top + y0;
            mask->width = mw;
            mask->height = mh;
            if (mw > 0) {
                mask->pitch = (mw + 3 + 3) & ~3;
                mask->bits = std::make_unique<uint8[]>((size_t)mask->pitch * mh);  // zeroed
                for (int32 y = 0; y < mh; y++)
                    memcpy(&mask->bits[(size_t)y * mask->pitch], data + (size_t)(y + top) * stride + left, mw);
            }
        }
    }
    cairo_surface_destroy(surface);
    return mask;
}

// Drops the masks used least recently until the cache holds at most `target` bytes, sparing
// those used since the last addition; then the pages left empty. With the lock held exclusively,
// so that no draw holds any of them.
void Evict(Cache &cache, size_t target)
{
    struct Entry {
        uint32 lastUse;
        FontMasks *font;
        uint32 index;
    };
    std::vector<Entry> entries;
    for (auto &[key, font] : cache.fonts)
        for (uint32 p = 0; p < font->pages.size(); p++)
            if (Page *page = font->pages[p].get())
                for (uint32 i = 0; i < (1u << kPageBits); i++)
                    if (const Mask *m = page->masks[i].get())
                        entries.push_back({m->lastUse.load(std::memory_order_relaxed), font.get(),
                                           (p << kPageBits) | i});
    std::sort(entries.begin(), entries.end(),
              [](const Entry &a, const Entry &b) { return a.lastUse < b.lastUse; });
    for (const Entry &e : entries) {
        if (cache.bytes <= target || e.lastUse == cache.clock)
            break;
        auto &slot = e.font->pages[e.index >> kPageBits]->masks[e.index & ((1 << kPageBits) - 1)];
        cache.bytes -= CostOf(*slot);
        slot.reset();
    }
    for (auto &[key, font] : cache.fonts) {
        for (auto &page : font->pages) {
            if (page && std::all_of(std::begin(page->masks), std::end(page->masks),
                                    [](const std::unique_ptr<Mask> &m) { return m == nullptr; })) {
                page.reset();
                cache.bytes -= sizeof(Page);
            }
        }
    }
}

}  // namespace

bool HeldMasks::Take(cairo_scaled_font_t *font, const cairo_glyph_t *glyphs, int count)
{
    Cache &cache = TheCache();
    thread_local std::vector<const Mask *> masks;
    masks.resize((size_t)count);
    fMasks = masks.data();
    std::vector<unsigned long> missing;
    // Another thread may drop what was just added before this one takes the lock again; after a
    // few rounds the string goes to Cairo.
    for (int round = 0; round < 4; round++) {
        fHold = std::shared_lock<std::shared_mutex>(cache.lock);
        auto it = cache.fonts.find(font);
        const FontMasks *fm = it != cache.fonts.end() ? it->second.get() : nullptr;
        if (fm != nullptr && !fm->usable)
            return false;
        missing.clear();
        const uint32 now = cache.clock;
        for (int i = 0; i < count; i++) {
            const unsigned long index = glyphs[i].index;
            if (index >= (kPages << kPageBits))
                return false;
            const Mask *m = fm ? fm->Find(index) : nullptr;
            if (m == nullptr) {
                missing.push_back(index);
                continue;
            }
            if (!m->kept)
                return false;
            if (m->lastUse.load(std::memory_order_relaxed) != now)
                m->lastUse.store(now, std::memory_order_relaxed);
            fMasks[i] = m;
        }
        if (fm != nullptr && missing.empty())
            return true;
        fHold.unlock();

        // Rendered with no lock held: Cairo's own font caches have their own locks.
        std::sort(missing.begin(), missing.end());
        missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
        const bool usable = fm != nullptr || Usable(font);
        cairo_scaled_font_t *drawnWith = fm == nullptr && usable ? DrawnWith(font) : nullptr;
        std::vector<std::pair<unsigned long, std::unique_ptr<Mask>>> made;
        if (usable)
            for (unsigned long index : missing)
                made.emplace_back(index, Render(font, index));

        std::unique_lock<std::shared_mutex> write(cache.lock);
        std::unique_ptr<FontMasks> &slot = cache.fonts[font];
        if (!slot) {
            slot = std::make_unique<FontMasks>();
            slot->font = cairo_scaled_font_reference(font);
            slot->usable = usable;
            slot->drawnWith = drawnWith;
            drawnWith = nullptr;
        }
        if (drawnWith != nullptr)
            cairo_scaled_font_destroy(drawnWith);  // another thread made the entry meanwhile
        if (!slot->usable)
            return false;
        cache.clock++;
        // What the new masks take, with the pages they need; room is made for them all (at least
        // half the budget, so that dropping is rare), and a string whose masks alone would not
        // fit goes to Cairo.
        size_t adding = 0;
        unsigned long lastPage = ~0ul;
        for (auto &[index, mask] : made) {
            adding += CostOf(*mask);
            const unsigned long p = index >> kPageBits;
            if (p != lastPage && (p >= slot->pages.size() || !slot->pages[p]))
                adding += sizeof(Page);
            lastPage = p;
        }
        if (cache.bytes + adding > cache.budget) {
            if (adding > cache.budget)
                return false;
            Evict(cache, std::min(cache.budget / 2, cache.budget - adding));
            if (cache.bytes + adding > cache.budget)
                return false;
        }
        for (auto &[index, mask] : made) {
            if (slot->pages.size() <= (index >> kPageBits))
                slot->pages.resize((index >> kPageBits) + 1);
            std::unique_ptr<Page> &page = slot->pages[index >> kPageBits];
            if (!page) {
                page = std::make_unique<Page>();
                cache.bytes += sizeof(Page);
            }
            std::unique_ptr<Mask> &entry = page->masks[index & ((1 << kPageBits) - 1)];
            if (entry)
                continue;  // another thread added it meanwhile
            mask->lastUse.store(cache.clock, std::memory_order_relaxed);
            cache.bytes += CostOf(*mask);
            entry = std::move(mask);
        }
    }
    return false;
}

void SetMaskBudget(size_t bytes)
{
    Cache &cache = TheCache();
    std::unique_lock<std::shared_mutex> write(cache.lock);
    cache.budget = bytes;
    if (cache.bytes > cache.budget) {
        cache.clock++;
        Evict(cache, cache.budget);
    }
}

size_t MaskBudget()
{
    Cache &cache = TheCache();
    std::shared_lock<std::shared_mutex> read(cache.lock);
    return cache.budget;
}

size_t MaskBytes()
{
    Cache &cache = TheCache();
    std::shared_lock<std::shared_mutex> read(cache.lock);
    return cache.bytes;
}

}  // namespace glyph_detail
