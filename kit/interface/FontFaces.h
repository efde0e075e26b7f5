#pragma once
// Inside the interface kit only: the installed font list, loaded faces and sized instances behind
// BFont.
//
// Design: the family list is read from fontconfig once (std::call_once) and is immutable after.
// Faces, sized faces (one per face and size, used for measuring) and draw faces (a sized face with
// shear, rotation and anti-aliasing, used for rendering) are interned in process-wide maps under
// one mutex and never freed, so a pointer to one stays valid for the program's life and BFont can
// cache it. A sized face keeps glyph indices and hinted advances in pages of 256 code points;
// pages are built under the sized face's mutex and published through atomics, so measuring reads
// no lock once a page exists.

#include <cairo.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "kit/interface/Font.h"
#include "kit/support/Utf8.h"

namespace font_detail {

struct StyleInfo {
    std::string name;
    std::string file;
    int index = 0;   // face index within the file
    int weight = 80; // fontconfig weight (80 regular, 200 bold)
    int slant = 0;   // fontconfig slant (0 roman)
    int width = 100; // fontconfig width (100 normal)
    bool fixed = false;
    uint16 Face() const;
};

struct FamilyInfo {
    std::string name;
    bool fixed = false;  // every style is monospaced
    std::vector<StyleInfo> styles;
};

// Sorted by name (case-blind); styles by closeness to a normal-width regular.
const std::vector<FamilyInfo> &Families();
// Case-blind lookup; null when not installed.
const FamilyInfo *FindFamily(const char *name);
const StyleInfo *FindStyle(const FamilyInfo &family, const char *name);
// The family's style that best matches a face wish (bold, italic).
const StyleInfo *ClosestStyle(const FamilyInfo &family, bool bold, bool italic);

struct Face {
    cairo_font_face_t *face = nullptr;
    bool fixed = false;
};

// A face that draws the characters a chosen face lacks, at one size (fontconfig's sorted list
// of fonts that have the character). Interned for the program's life like the faces above.
struct FallbackFace {
    cairo_scaled_font_t *scaled = nullptr;  // upright, for measuring and drawing
};

struct SizedFace {
    struct Page {
        uint32 glyph[256];
        float advance[256];
        bool visible[256];  // false for control characters the face has no glyph for
        // The fallback face whose glyph[i] this is; null for the face's own glyphs.
        const FallbackFace *from[256];
    };

    const Face *face = nullptr;
    float size = 0;
    cairo_scaled_font_t *scaled = nullptr;  // upright, for measuring and glyph lookup
    font_height height{};
    bool fixed = false;  // every printable ASCII character has the same advance

    SizedFace();
    const Page &PageOf(uint32 cp) const
    {
        const Page *p = pages[cp >> 8].load(std::memory_order_acquire);
        return p ? *p : BuildPage(cp >> 8);
    }
    float Width(const char *text, int32 length) const
    {
        const unsigned char *s = (const unsigned char *)text;
        const Page &ascii = *pages[0].load(std::memory_order_relaxed);
        float w = 0;
        int32 i = 0;
        while (i < length) {
            if (s[i] < 0x80) {
                w += ascii.advance[s[i]];
                i++;
                continue;
            }
            int32 used;
            uint32 cp = DecodeUtf8(s + i, length - i, &used);
            w += PageOf(cp).advance[cp & 0xFF];
            i += used;
        }
        return w;
    }
    const Page &BuildPage(uint32 page) const;

    mutable std::atomic<const Page *> pages[0x1100];
    mutable std::mutex lock;  // guards building pages
};

struct DrawFace {
    const SizedFace *sized = nullptr;
    cairo_scaled_font_t *scaled = nullptr;  // with shear and rotation
    double dx = 1, dy = 0;                  // baseline direction in device space (y down)
};

// Interned instances (never freed).
const SizedFace *GetSized(const char *family, const char *style, float size);
const DrawFace *GetDrawn(const SizedFace *sized, float shear, float rotation, uint32 flags);

struct SystemFonts {
    BFont plain{BFont::Blank::kBlank};
    BFont bold{BFont::Blank::kBlank};
    BFont fixed{BFont::Blank::kBlank};
    SystemFonts();
    static SystemFonts &Get();
};

}  // namespace font_detail
