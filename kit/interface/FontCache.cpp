// Loaded faces and their sized and drawn instances, interned for the program's life.

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <tuple>

#include "kit/interface/FontFaces.h"

namespace font_detail {

namespace {

// The cache lives until the process ends and is never destroyed, so that fonts stay usable from
// other objects' destructors at exit.
struct Cache {
    std::mutex lock;  // guards everything below
    std::map<std::pair<std::string, int>, Face *> faces;
    std::map<std::pair<const Face *, float>, SizedFace *> sized;
    std::map<std::tuple<const SizedFace *, float, float, bool>, DrawFace *> drawn;
    Face *toyFace = nullptr;  // used only when no font at all is installed
};

Cache &TheCache()
{
    static Cache *cache = new Cache();
    return *cache;
}

cairo_font_options_t *NewOptions(bool antialias)
{
    cairo_font_options_t *o = cairo_font_options_create();
    cairo_font_options_set_antialias(o, antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_subpixel_order(o, CAIRO_SUBPIXEL_ORDER_DEFAULT);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_SLIGHT);
    // Whole-pixel metrics keep monospaced columns on pixel boundaries.
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_ON);
    return o;
}

const Face *FaceFor(const StyleInfo *style)
{
    Cache &cache = TheCache();
    if (!style) {
        if (!cache.toyFace) {
            cache.toyFace = new Face();
            cache.toyFace->face = cairo_toy_font_face_create("sans-serif", CAIRO_FONT_SLANT_NORMAL,
                                                             CAIRO_FONT_WEIGHT_NORMAL);
        }
        return cache.toyFace;
    }
    auto key = std::make_pair(style->file, style->index);
    auto it = cache.faces.find(key);
    if (it != cache.faces.end())
        return it->second;
    // Only the file is given to cairo: the face's rendering then follows our font options rather
    // than whatever the local fontconfig settings say.
    FcPattern *p = FcPatternCreate();
    FcPatternAddString(p, FC_FILE, (const FcChar8 *)style->file.c_str());
    FcPatternAddInteger(p, FC_INDEX, style->index);
    Face *face = new Face();
    face->face = cairo_ft_font_face_create_for_pattern(p);
    face->fixed = style->fixed;
    FcPatternDestroy(p);
    cache.faces[key] = face;
    return face;
}

cairo_scaled_font_t *NewScaled(const Face *face, const cairo_matrix_t &fontMatrix, bool antialias)
{
    cairo_matrix_t identity;
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t *options = NewOptions(antialias);
    cairo_scaled_font_t *scaled = cairo_scaled_font_create(face->face, &fontMatrix, &identity, options);
    cairo_font_options_destroy(options);
    return scaled;
}

// The face's glyph for one code point, 0 when it has none (or the code point is not a character).
uint32 GlyphIndex(cairo_scaled_font_t *scaled, uint32 cp)
{
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        return 0;
    char utf8[4];
    int length;
    if (cp < 0x80) {
        utf8[0] = (char)cp;
        length = 1;
    } else if (cp < 0x800) {
        utf8[0] = (char)(0xC0 | (cp >> 6));
        utf8[1] = (char)(0x80 | (cp & 0x3F));
        length = 2;
    } else if (cp < 0x10000) {
        utf8[0] = (char)(0xE0 | (cp >> 12));
        utf8[1] = (char)(0x80 | ((cp >> 6) & 0x3F));
        utf8[2] = (char)(0x80 | (cp & 0x3F));
        length = 3;
    } else {
        utf8[0] = (char)(0xF0 | (cp >> 18));
        utf8[1] = (char)(0x80 | ((cp >> 12) & 0x3F));
        utf8[2] = (char)(0x80 | ((cp >> 6) & 0x3F));
        utf8[3] = (char)(0x80 | (cp & 0x3F));
        length = 4;
    }
    cairo_glyph_t storage[2];
    cairo_glyph_t *glyphs = storage;
    int count = 2;
    cairo_status_t status = cairo_scaled_font_text_to_glyphs(scaled, 0, 0, utf8, length, &glyphs,
                                                             &count, nullptr, nullptr, nullptr);
    uint32 index = (status == CAIRO_STATUS_SUCCESS && count == 1) ? (uint32)glyphs[0].index : 0;
    if (glyphs != storage)
        cairo_glyph_free(glyphs);
    return index;
}

bool IsControl(uint32 cp)
{
    return cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0);
}

// Fonts that stand in for missing characters: fontconfig's list sorted for a sans-serif or a
// monospaced wish, read once each, and the faces made from it. Its own lock, never held with
// the cache's: a page is built under its sized face's lock, which the cache's lock may be
// waiting behind.
struct Fallbacks {
    std::mutex lock;
    FcFontSet *sorted[2] = {nullptr, nullptr};  // [fixed]
    std::map<std::tuple<std::string, int, float>, FallbackFace *> faces;
};

Fallbacks &TheFallbacks()
{
    static Fallbacks *fallbacks = new Fallbacks();
    return *fallbacks;
}

// The face of a font file at one size, interned in the fallbacks' map. Colour fonts (emoji)
// and fonts with no outlines keep only bitmaps, which cairo draws (scaled to the size, in their
// own colours) only when told the embedded bitmaps may be used.
const FallbackFace *FallbackAt(Fallbacks &fb, const FcChar8 *file, int index, bool bitmaps, float size)
{
    auto key = std::make_tuple(std::string((const char *)file), index, size);
    auto it = fb.faces.find(key);
    if (it != fb.faces.end())
        return it->second;
    FcPattern *p = FcPatternCreate();
    FcPatternAddString(p, FC_FILE, file);
    FcPatternAddInteger(p, FC_INDEX, index);
    if (bitmaps)
        FcPatternAddBool(p, FC_EMBEDDED_BITMAP, FcTrue);
    Face face;
    face.face = cairo_ft_font_face_create_for_pattern(p);
    FcPatternDestroy(p);
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, size, size);
    FallbackFace *made = new FallbackFace();
    made->scaled = NewScaled(&face, m, true);
    cairo_font_face_destroy(face.face);  // the scaled font keeps its own reference
    fb.faces[key] = made;
    return made;
}

double AdvanceOf(cairo_scaled_font_t *scaled, uint32 glyph)
{
    cairo_glyph_t g = {glyph, 0, 0};
    cairo_text_extents_t e;
    cairo_scaled_font_glyph_extents(scaled, &g, 1, &e);
    return e.x_advance;
}

// Characters shown as colour pictures by default (Unicode's Emoji_Presentation): a colour font
// that has them is preferred to an earlier plain font of the sorted list that has them too (as
// desktop programs do), others take the first font that has them.
bool PrefersColour(uint32 cp)
{
    static constexpr uint32 kRanges[][2] = {
        {0x231A, 0x231B}, {0x23E9, 0x23EC}, {0x23F0, 0x23F0}, {0x23F3, 0x23F3}, {0x25FD, 0x25FE},
        {0x2614, 0x2615}, {0x2648, 0x2653}, {0x267F, 0x267F}, {0x2693, 0x2693}, {0x26A1, 0x26A1},
        {0x26AA, 0x26AB}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5}, {0x26CE, 0x26CE}, {0x26D4, 0x26D4},
        {0x26EA, 0x26EA}, {0x26F2, 0x26F3}, {0x26F5, 0x26F5}, {0x26FA, 0x26FA}, {0x26FD, 0x26FD},
        {0x2705, 0x2705}, {0x270A, 0x270B}, {0x2728, 0x2728}, {0x274C, 0x274C}, {0x274E, 0x274E},
        {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2795, 0x2797}, {0x27B0, 0x27B0}, {0x27BF, 0x27BF},
        {0x2B1B, 0x2B1C}, {0x2B50, 0x2B50}, {0x2B55, 0x2B55}, {0x1F004, 0x1F004},
        {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F1E6, 0x1F1FF},
        {0x1F201, 0x1F201}, {0x1F21A, 0x1F21A}, {0x1F22F, 0x1F22F}, {0x1F232, 0x1F236},
        {0x1F238, 0x1F23A}, {0x1F250, 0x1F251}, {0x1F300, 0x1F320}, {0x1F32D, 0x1F335},
        {0x1F337, 0x1F37C}, {0x1F37E, 0x1F393}, {0x1F3A0, 0x1F3CA}, {0x1F3CF, 0x1F3D3},
        {0x1F3E0, 0x1F3F0}, {0x1F3F4, 0x1F3F4}, {0x1F3F8, 0x1F43E}, {0x1F440, 0x1F440},
        {0x1F442, 0x1F4FC}, {0x1F4FF, 0x1F53D}, {0x1F54B, 0x1F54E}, {0x1F550, 0x1F567},
        {0x1F57A, 0x1F57A}, {0x1F595, 0x1F596}, {0x1F5A4, 0x1F5A4}, {0x1F5FB, 0x1F64F},
        {0x1F680, 0x1F6C5}, {0x1F6CC, 0x1F6CC}, {0x1F6D0, 0x1F6D2}, {0x1F6D5, 0x1F6D7},
        {0x1F6DC, 0x1F6DF}, {0x1F6EB, 0x1F6EC}, {0x1F6F4, 0x1F6FC}, {0x1F7E0, 0x1F7EB},
        {0x1F7F0, 0x1F7F0}, {0x1F90C, 0x1F93A}, {0x1F93C, 0x1F945}, {0x1F947, 0x1F9FF},
        {0x1FA70, 0x1FAFF},
    };
    for (const auto &r : kRanges)
        if (r[0] <= cp && cp <= r[1])
            return true;
    return false;
}

// A fallback face at size that has a glyph for cp, preferring monospaced fonts for a monospaced
// face; null when no installed font has one. With cell given (a monospaced face's), a glyph
// wider than the cells it will take (one, or two for a wide one) comes from a smaller size of
// its font, so that it stays inside them: colour emoji are about 1.25 em wide. With colourOnly,
// only a colour font will do.
const FallbackFace *FallbackFor(uint32 cp, float size, bool fixed, float cell, bool colourOnly)
{
    Fallbacks &fb = TheFallbacks();
    std::lock_guard<std::mutex> guard(fb.lock);
    FcFontSet *&set = fb.sorted[fixed ? 1 : 0];
    if (set == nullptr) {
        FcPattern *p = FcNameParse((const FcChar8 *)(fixed ? "monospace" : "sans-serif"));
        FcConfigSubstitute(nullptr, p, FcMatchPattern);
        FcDefaultSubstitute(p);
        FcResult result;
        set = FcFontSort(nullptr, p, FcFalse, nullptr, &result);
        FcPatternDestroy(p);
        if (set == nullptr)
            return nullptr;
    }
    const bool colourFirst = PrefersColour(cp);
    for (int pass = colourFirst || colourOnly ? 0 : 1; pass < (colourOnly ? 1 : 2); pass++) {
        for (int i = 0; i < set->nfont; i++) {
            FcCharSet *chars = nullptr;
            FcChar8 *file = nullptr;
            int index = 0;
            if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &chars) != FcResultMatch ||
                !FcCharSetHasChar(chars, cp) ||
                FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
                continue;
            FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
            FcBool color = FcFalse, outline = FcTrue;
            FcPatternGetBool(set->fonts[i], FC_COLOR, 0, &color);
            FcPatternGetBool(set->fonts[i], FC_OUTLINE, 0, &outline);
            if (pass == 0 && !color)
                continue;
            const bool bitmaps = color || !outline;
            const FallbackFace *face = FallbackAt(fb, file, index, bitmaps, size);
            if (cell <= 0)
                return face;
            const uint32 glyph = GlyphIndex(face->scaled, cp);
            const double advance = glyph != 0 ? AdvanceOf(face->scaled, glyph) : 0;
            const double cells = advance > 1.5 * cell ? 2 * cell : cell;
            if (advance <= cells)
                return face;
            // Quarter pixels, so that the glyphs of one font share a handful of sizes; a step
            // smaller while the hinted advance still rounds past the cells.
            float fitted = std::floor(size * cells / advance * 4) / 4;
            for (int tries = 0; fitted > 0 && tries < 4; tries++, fitted -= 0.25f) {
                const FallbackFace *smaller = FallbackAt(fb, file, index, bitmaps, fitted);
                const uint32 g = GlyphIndex(smaller->scaled, cp);
                if (g != 0 && AdvanceOf(smaller->scaled, g) <= cells)
                    return smaller;
            }
            return face;
        }
    }
    return nullptr;
}

}  // namespace

SizedFace::SizedFace()
{
    for (auto &p : pages)
        p.store(nullptr, std::memory_order_relaxed);
}

const SizedFace::Page &SizedFace::BuildPage(uint32 page) const
{
    std::lock_guard<std::mutex> guard(lock);
    if (const Page *p = pages[page].load(std::memory_order_acquire))
        return *p;
    Page *p = new Page();
    // Glyph indices come through cairo's own character mapping rather than by locking the
    // FreeType face: cairo's face lock is not a real lock across calls (it is released before
    // lock_face returns), so holding it would only look like protection.
    for (uint32 i = 0; i < 256; i++) {
        uint32 cp = (page << 8) | i;
        p->glyph[i] = GlyphIndex(scaled, cp);
        p->visible[i] = p->glyph[i] != 0 || !IsControl(cp);
        p->from[i] = nullptr;
    }
    // A monospaced face's cell, for the characters other fonts stand in for.
    const float cell = page == 0 ? 0 : PageOf(0x20).advance[0x20];
    for (uint32 i = 0; i < 256; i++) {
        if (!p->visible[i]) {
            p->advance[i] = 0;
            continue;
        }
        uint32 cp = (page << 8) | i;
        cairo_scaled_font_t *measure = scaled;
        // A character this face lacks is drawn from a font that has it; so is an emoji this
        // face draws only in outline, when a colour font has it.
        const bool lacks = p->glyph[i] == 0;
        if ((lacks || PrefersColour(cp)) && page != 0 && cp >= 0xA0) {
            if (const FallbackFace *stand = FallbackFor(cp, size, fixed, fixed ? cell : 0, !lacks)) {
                uint32 glyph = GlyphIndex(stand->scaled, cp);
                if (glyph != 0) {
                    p->glyph[i] = glyph;
                    p->from[i] = stand;
                    measure = stand->scaled;
                }
            }
        }
        cairo_glyph_t g = {p->glyph[i], 0, 0};
        cairo_text_extents_t e;
        cairo_scaled_font_glyph_extents(measure, &g, 1, &e);
        p->advance[i] = (float)e.x_advance;
        if (p->from[i] != nullptr && fixed && cell > 0 && p->advance[i] > 0) {
            // Monospaced columns stay whole: a stand-in takes one cell, or two for a wide one
            // (the fitted face above keeps its glyph inside them). A mark that joins the
            // character before it (no advance of its own) takes none.
            p->advance[i] = p->advance[i] > 1.5f * cell ? 2 * cell : cell;
        }
    }
    pages[page].store(p, std::memory_order_release);
    return *p;
}

const SizedFace *GetSized(const char *family, const char *style, float size)
{
    const FamilyInfo *f = FindFamily(family);
    const StyleInfo *s = f ? FindStyle(*f, style) : nullptr;
    if (f && !s)
        s = ClosestStyle(*f, false, false);
    Cache &cache = TheCache();
    std::lock_guard<std::mutex> guard(cache.lock);
    const Face *face = FaceFor(s);
    auto key = std::make_pair(face, size);
    auto it = cache.sized.find(key);
    if (it != cache.sized.end())
        return it->second;
    SizedFace *sized = new SizedFace();
    sized->face = face;
    sized->size = size;
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, size, size);
    sized->scaled = NewScaled(face, m, true);
    cairo_font_extents_t e;
    cairo_scaled_font_extents(sized->scaled, &e);
    sized->height.ascent = (float)e.ascent;
    sized->height.descent = (float)e.descent;
    sized->height.leading = (float)std::max(0.0, e.height - e.ascent - e.descent);
    const SizedFace::Page &ascii = sized->BuildPage(0);
    sized->fixed = face->fixed || std::all_of(ascii.advance + 0x21, ascii.advance + 0x7F,
                                              [&](float a) { return a == ascii.advance[0x20] && a > 0; });
    cache.sized[key] = sized;
    return sized;
}

const DrawFace *GetDrawn(const SizedFace *sized, float shear, float rotation, uint32 flags)
{
    bool antialias = !(flags & B_DISABLE_ANTIALIASING);
    Cache &cache = TheCache();
    std::lock_guard<std::mutex> guard(cache.lock);
    auto key = std::make_tuple(sized, shear, rotation, antialias);
    auto it = cache.drawn.find(key);
    if (it != cache.drawn.end())
        return it->second;
    DrawFace *d = new DrawFace();
    d->sized = sized;
    if (shear == 90 && rotation == 0 && antialias) {
        d->scaled = cairo_scaled_font_reference(sized->scaled);
    } else {
        const double deg = std::numbers::pi / 180;
        // Glyph space has y pointing down: leaning the tops right moves points with negative y
        // to larger x, x' = x - y * tan(shear - 90).
        cairo_matrix_t m, sh, rot;
        cairo_matrix_init_scale(&m, sized->size, sized->size);
        cairo_matrix_init(&sh, 1, 0, -std::tan((shear - 90) * deg), 1, 0, 0);
        // Counter-clockwise on screen is a negative angle with y pointing down.
        cairo_matrix_init_rotate(&rot, -rotation * deg);
        cairo_matrix_multiply(&m, &m, &sh);
        cairo_matrix_multiply(&m, &m, &rot);
        d->scaled = NewScaled(sized->face, m, antialias);
    }
    d->dx = std::cos(rotation * std::numbers::pi / 180);
    d->dy = -std::sin(rotation * std::numbers::pi / 180);
    cache.drawn[key] = d;
    return d;
}

}  // namespace font_detail
