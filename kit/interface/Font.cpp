// BFont: attributes, family and style resolution, measurement.

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kit/interface/FontFaces.h"

using namespace font_detail;

namespace {

// The buffer must hold max + 1 bytes, because the terminator goes at dest[max]. strncpy adds none
// when src has max bytes or more, so longer names are cut there.
void CopyName(char *dest, const char *src, size_t max)
{
    strncpy(dest, src ? src : "", max);
    dest[max] = '\0';
}

// A match anywhere in the text counts, whatever its case, so "SemiBold" contains "bold".
bool HasWord(const char *text, const char *word)
{
    return text && strcasestr(text, word) != nullptr;
}

}  // namespace

// Gives every attribute a value without asking SystemFonts. The other constructors delegate here
// first, then overwrite the attributes through CopyFrom.
BFont::BFont(Blank)
    : fSize(12), fShear(90), fRotation(0), fFlags(0), fFace(B_REGULAR_FACE), fSpacing(B_BITMAP_SPACING),
      fEncoding(B_UNICODE_UTF8)
{
    fFamily[0] = '\0';
    fStyle[0] = '\0';
}

BFont::BFont() : BFont(Blank::kBlank)
{
    CopyFrom(SystemFonts::Get().plain);
}

BFont::BFont(const BFont &font) : BFont(Blank::kBlank)
{
    CopyFrom(font);
}

BFont::BFont(const BFont *font) : BFont(Blank::kBlank)
{
    CopyFrom(font ? *font : SystemFonts::Get().plain);
}

BFont &BFont::operator=(const BFont &font)
{
    if (this != &font)
        CopyFrom(font);
    return *this;
}

BFont::~BFont() = default;

void BFont::CopyFrom(const BFont &font)
{
    memcpy(fFamily, font.fFamily, sizeof(fFamily));
    memcpy(fStyle, font.fStyle, sizeof(fStyle));
    fSize = font.fSize;
    fShear = font.fShear;
    fRotation = font.fRotation;
    fFlags = font.fFlags;
    fFace = font.fFace;
    fSpacing = font.fSpacing;
    fEncoding = font.fEncoding;
    // Atomics cannot be copied as members, so the pointers are loaded and stored. The copy shares
    // instances already resolved, which is sound because the cache keeps them for the program's
    // life.
    fSized.store(font.fSized.load(std::memory_order_acquire), std::memory_order_release);
    fDrawn.store(font.fDrawn.load(std::memory_order_acquire), std::memory_order_release);
}

// Drops the cached pointers without freeing anything, since the cache owns the instances. The next
// Sized() or Drawn() call looks them up again from the current attributes.
void BFont::Forget()
{
    fSized.store(nullptr, std::memory_order_relaxed);
    fDrawn.store(nullptr, std::memory_order_relaxed);
}

status_t BFont::SetFamilyAndStyle(const char *family, const char *style)
{
    status_t result = B_OK;
    const FamilyInfo *f = FindFamily(family ? family : fFamily);
    if (!f) {
        // The error is only remembered here: the font still changes to the fallback family below.
        if (family)
            result = B_NAME_NOT_FOUND;
        // Fall back on the plain system font's family (or any installed family).
        const BFont &plain = SystemFonts::Get().plain;
        // The plain font cannot fall back on itself, so in that case its own family name is not
        // tried.
        f = FindFamily(&plain == this ? nullptr : plain.fFamily);
        if (!f && !Families().empty())
            f = &Families()[0];
        if (!f) {
            // No fonts at all: keep the names; drawing uses cairo's built-in face.
            if (family)
                CopyName(fFamily, family, B_FONT_FAMILY_LENGTH);
            if (style)
                CopyName(fStyle, style, B_FONT_STYLE_LENGTH);
            Forget();
            return result;
        }
    }
    // A null style keeps the current one when the new family has it.
    const char *wish = style ? style : fStyle;
    const StyleInfo *s = FindStyle(*f, wish);
    if (!s) {
        // An unmatched style name is reduced to two traits: "Heavy Oblique" asks for the closest
        // style that is both bold and italic.
        bool bold = HasWord(wish, "bold") || HasWord(wish, "heavy") || HasWord(wish, "black");
        bool italic = HasWord(wish, "italic") || HasWord(wish, "oblique") || HasWord(wish, "slanted");
        // With a null style, a current style such as "Bold" that the new family lacks is not
        // approximated; the search is for a regular one.
        if (!wish[0] || !style)
            bold = italic = false;
        s = ClosestStyle(*f, bold, italic);
    }
    CopyName(fFamily, f->name.c_str(), B_FONT_FAMILY_LENGTH);
    CopyName(fStyle, s ? s->name.c_str() : "", B_FONT_STYLE_LENGTH);
    // The face bits are replaced rather than merged, so those set by an earlier SetFace are lost.
    fFace = s ? s->Face() : (uint16)B_REGULAR_FACE;
    Forget();
    return result;
}

void BFont::GetFamilyAndStyle(font_family *family, font_style *style) const
{
    if (family)
        memcpy(*family, fFamily, sizeof(fFamily));
    if (style)
        memcpy(*style, fStyle, sizeof(fStyle));
}

void BFont::SetSize(float size)
{
    // Only NaN differs from itself. It would pass through clamp, and as part of a key it would
    // break the ordering of the cache's map.
    if (!(size == size))
        return;
    size = std::clamp(size, 1.0f, 10000.0f);
    if (size != fSize) {
        fSize = size;
        Forget();
    }
}

void BFont::SetShear(float shear)
{
    if (!(shear == shear))
        return;
    shear = std::clamp(shear, 45.0f, 135.0f);
    if (shear != fShear) {
        fShear = shear;
        // Shear plays no part in measuring, so the sized face stays valid and only the drawn one
        // is dropped.
        fDrawn.store(nullptr, std::memory_order_relaxed);
    }
}

void BFont::SetRotation(float rotation)
{
    if (!std::isfinite(rotation))
        return;
    // Brings the angle into one turn: 450 becomes 90, and -90 becomes 270 after the addition
    // below.
    rotation = std::fmod(rotation, 360.0f);
    if (rotation < 0)
        rotation += 360;
    if (rotation != fRotation) {
        fRotation = rotation;
        fDrawn.store(nullptr, std::memory_order_relaxed);
    }
}

void BFont::SetFace(uint16 face)
{
    if (const FamilyInfo *f = FindFamily(fFamily)) {
        bool bold = face & B_BOLD_FACE, italic = face & B_ITALIC_FACE;
        const StyleInfo *s = ClosestStyle(*f, bold, italic);
        // ClosestStyle may return a style without the wanted traits, so both are checked before
        // switching. A style already in use is left alone, which keeps the cached faces.
        if (s && (s->weight >= 200) == bold && (s->slant != 0) == italic &&
            strcasecmp(s->name.c_str(), fStyle) != 0) {
            CopyName(fStyle, s->name.c_str(), B_FONT_STYLE_LENGTH);
            Forget();
        }
    }
    // All requested bits are stored, even when no style matched or when they have no style of
    // their own, such as underscore.
    fFace = face;
}

bool BFont::IsFixed() const
{
    return Sized().fixed;
}

// Two threads may both find null and resolve at once. That is harmless: GetSized looks up under
// the cache's lock and gives both the same instance. The release store paired with the acquire
// load makes its contents visible to the reader.
const SizedFace &BFont::Sized() const
{
    const SizedFace *s = fSized.load(std::memory_order_acquire);
    if (!s) {
        s = GetSized(fFamily, fStyle, fSize);
        fSized.store(s, std::memory_order_release);
    }
    return *s;
}

const DrawFace &BFont::Drawn() const
{
    const DrawFace *d = fDrawn.load(std::memory_order_acquire);
    if (!d) {
        d = GetDrawn(&Sized(), fShear, fRotation, fFlags);
        fDrawn.store(d, std::memory_order_release);
    }
    return *d;
}

float BFont::StringWidth(const char *text) const
{
    return text ? Sized().Width(text, (int32)strlen(text)) : 0;
}

float BFont::StringWidth(const char *text, int32 length) const
{
    if (!text || length <= 0)
        return 0;
    // Measuring stops at a terminator, so length may exceed the string.
    return Sized().Width(text, (int32)strnlen(text, length));
}

void BFont::GetStringWidths(const char *strings[], const int32 lengths[], int32 count,
                            float widths[]) const
{
    for (int32 i = 0; i < count; i++)
        widths[i] = StringWidth(strings[i], lengths[i]);
}

void BFont::GetEscapements(const char *text, int32 charCount, float escapements[]) const
{
    if (!text || !escapements)
        return;
    const SizedFace &sized = Sized();
    const unsigned char *s = (const unsigned char *)text;
    int32 left = (int32)strlen(text);
    for (int32 i = 0; i < charCount; i++) {
        // Once the text runs out, the remaining entries are zeroed, so all charCount slots of the
        // caller's array are written.
        if (left <= 0) {
            escapements[i] = 0;
            continue;
        }
        int32 used;
        uint32 cp = DecodeUtf8(s, left, &used);
        // Advances are stored in pages of 256 code points: U+20AC is slot 0xAC of page 0x20.
        // Dividing by the size makes the result relative, so 6 pixels at size 12 gives 0.5.
        escapements[i] = sized.PageOf(cp).advance[cp & 0xFF] / fSize;
        s += used;
        left -= used;
    }
}

void BFont::GetHeight(font_height *height) const
{
    if (height)
        *height = Sized().height;
}

// The cached pointers are left out, so a font that has been measured still equals one that has
// not. Names are compared with regard to case.
bool BFont::operator==(const BFont &font) const
{
    return strcmp(fFamily, font.fFamily) == 0 && strcmp(fStyle, font.fStyle) == 0 &&
           fSize == font.fSize && fShear == font.fShear && fRotation == font.fRotation &&
           fFlags == font.fFlags && fFace == font.fFace && fSpacing == font.fSpacing &&
           fEncoding == font.fEncoding;
}

void BFont::PrintToStream() const
{
    printf("BFont: %s (%s) size %.1f shear %.1f rotation %.1f face 0x%x flags 0x%x\n", fFamily, fStyle,
           fSize, fShear, fRotation, (unsigned)fFace, (unsigned)fFlags);
}
