// FFont: copies, masked updates and the 152-byte record.

#include "window/FFont.h"

#include <cstring>

#include "kit/app/Message.h"

namespace {

// Carries a font together with a mask of the attributes that are meant, and moves both in and out
// of messages. UpdateTo is the centre: it applies the attributes that the caller's mask and the
// font's own mask share, and UpdateFrom and the BFont form of FindMessageFont go through it.
// Flatten and Unflatten must agree on the same fixed offsets, since the record is also read by
// other programs. Fonts that come from a plain BFont count as fully specified, with mask kAll.
constexpr uint32 kAll = 0xFF;

void put32(uint8 *p, uint32 v)
{
    // Shifting instead of copying memory gives the same order on any host: 0x12345678 is stored as
    // 12 34 56 78. It also puts no alignment demand on p.
    p[0] = static_cast<uint8>(v >> 24);
    p[1] = static_cast<uint8>(v >> 16);
    p[2] = static_cast<uint8>(v >> 8);
    p[3] = static_cast<uint8>(v);
}

uint32 get32(const uint8 *p)
{
    // The casts come before the shifts because a uint8 is promoted to int, where a first byte of
    // 0x80 or more shifted by 24 would not fit.
    return uint32(p[0]) << 24 | uint32(p[1]) << 16 | uint32(p[2]) << 8 | uint32(p[3]);
}

void putFloat(uint8 *p, float f)
{
    uint32 v;
    static_assert(sizeof(v) == sizeof(f));
    // Copies the bit pattern, not the numeric value; a cast to uint32 would drop the fraction.
    std::memcpy(&v, &f, sizeof(v));
    put32(p, v);
}

float getFloat(const uint8 *p)
{
    uint32 v = get32(p);
    float f;
    std::memcpy(&f, &v, sizeof(f));
    return f;
}

// A name field: at most 63 bytes and a NUL, the rest zero.
void putName(uint8 *p, const char *name)
{
    std::memset(p, 0, 64);
    size_t n = strnlen(name, 63);
    std::memcpy(p, name, n);
}

// Reads a name field that may come from another program: never past its 64 bytes.
void getName(const uint8 *p, char out[64])
{
    // Without a NUL in the first 63 bytes n is 63, and the terminator goes into out[63], the last
    // byte.
    size_t n = strnlen(reinterpret_cast<const char *>(p), 63);
    std::memcpy(out, p, n);
    out[n] = '\0';
}

}  // namespace

FFont::FFont() : BFont(), fMask(kAll) {}
FFont::FFont(const BFont &font) : BFont(font), fMask(kAll) {}
FFont::FFont(const BFont *font) : BFont(font), fMask(kAll) {}
FFont::FFont(const FFont &font) : BFont(font), BFlattenable(), fMask(font.fMask) {}
FFont::FFont(const FFont *font)
    : BFont(font != nullptr ? static_cast<const BFont &>(*font) : BFont()),
      fMask(font != nullptr ? font->fMask : kAll)
{
}
FFont::~FFont() = default;

FFont &FFont::operator=(const BFont &font)
{
    BFont::operator=(font);
    fMask = kAll;
    return *this;
}

FFont &FFont::operator=(const FFont &font)
{
    BFont::operator=(font);
    fMask = font.fMask;
    return *this;
}

void FFont::UpdateTo(BFont *target, uint32 mask) const
{
    if (target == nullptr)
        return;
    // A caller's mask of 0xFF against a font mask of only B_FONT_SIZE leaves that one bit, so just
    // the size is set and the target keeps its other attributes.
    const uint32 m = mask & fMask;
    if ((m & kAll) == kAll) {
        *target = static_cast<const BFont &>(*this);
        return;
    }
    if (m & B_FONT_FAMILY_AND_STYLE)
        target->SetFamilyAndStyle(FamilyName(), StyleName());
    if (m & B_FONT_SIZE)
        target->SetSize(Size());
    if (m & B_FONT_SHEAR)
        target->SetShear(Shear());
    if (m & B_FONT_ROTATION)
        target->SetRotation(Rotation());
    if (m & B_FONT_SPACING)
        target->SetSpacing(Spacing());
    if (m & B_FONT_ENCODING)
        target->SetEncoding(Encoding());
    if (m & B_FONT_FACE)
        target->SetFace(Face());
    if (m & B_FONT_FLAGS)
        target->SetFlags(Flags());
}

void FFont::UpdateTo(FFont *target, uint32 mask) const
{
    if (target == nullptr)
        return;
    // The cast selects the BFont overload; without it this function would call itself without end.
    UpdateTo(static_cast<BFont *>(target), mask);
    target->fMask |= mask & fMask;
}

void FFont::UpdateFrom(const FFont *source, uint32 mask)
{
    // Since this is an FFont, the overload that also widens the target's mask is chosen.
    if (source != nullptr)
        source->UpdateTo(this, mask);
}

status_t FFont::Flatten(void *buffer, ssize_t size) const
{
    // A larger buffer is accepted, and the bytes past the record are left untouched.
    if (buffer == nullptr || size < kFlattenedSize)
        return B_BAD_VALUE;
    uint8 *p = static_cast<uint8 *>(buffer);
    put32(p + 0, fMask);
    putFloat(p + 4, Size());
    putFloat(p + 8, Shear());
    putFloat(p + 12, Rotation());
    put32(p + 16, Flags());
    // The face takes two bytes, high one first: 0x0120 is stored as 01 20, and Unflatten joins
    // them the same way.
    p[20] = static_cast<uint8>(Face() >> 8);
    p[21] = static_cast<uint8>(Face());
    p[22] = Spacing();
    p[23] = Encoding();
    putName(p + 24, FamilyName());
    // Each name takes 64 bytes, so the style starts at 24 + 64 = 88 and the record ends at 88 + 64
    // = 152.
    putName(p + 88, StyleName());
    return B_OK;
}

status_t FFont::Unflatten(type_code code, const void *buffer, ssize_t size)
{
    if (!AllowsTypeCode(code))
        return B_BAD_TYPE;
    if (buffer == nullptr || size < kFlattenedSize)
        return B_BAD_VALUE;
    const uint8 *p = static_cast<const uint8 *>(buffer);
    char family[64], style[64];
    getName(p + 24, family);
    getName(p + 88, style);
    *this = FFont();
    SetFamilyAndStyle(family, style);
    // The numbers go to the setters as the record holds them; B_OK means that type and length
    // fitted, not that the values are sensible.
    SetSize(getFloat(p + 4));
    SetShear(getFloat(p + 8));
    SetRotation(getFloat(p + 12));
    SetFlags(get32(p + 16));
    SetFace(static_cast<uint16>(p[20] << 8 | p[21]));
    SetSpacing(p[22]);
    SetEncoding(p[23]);
    // Must follow the reset above, which sets the mask back to kAll.
    fMask = get32(p + 0);
    return B_OK;
}

status_t AddMessageFont(BMessage *message, const char *name, const FFont *font)
{
    if (message == nullptr || font == nullptr)
        return B_BAD_VALUE;
    return message->AddFlat(name, font);
}

status_t AddMessageFont(BMessage *message, const char *name, const BFont *font)
{
    if (message == nullptr || font == nullptr)
        return B_BAD_VALUE;
    // The temporary supplies the flattening and the full mask that a plain BFont does not have.
    FFont copy(font);
    return message->AddFlat(name, &copy);
}

status_t FindMessageFont(const BMessage *message, const char *name, int32 index, FFont *font)
{
    if (message == nullptr || font == nullptr)
        return B_BAD_VALUE;
    return message->FindFlat(name, index, font);
}

status_t FindMessageFont(const BMessage *message, const char *name, int32 index, BFont *font)
{
    if (message == nullptr || font == nullptr)
        return B_BAD_VALUE;
    // Reading into a temporary leaves the caller's font untouched when the field is missing or
    // does not fit. Since kAll is passed on, the record's own mask alone decides what changes.
    FFont read;
    status_t status = message->FindFlat(name, index, &read);
    if (status == B_OK)
        read.UpdateTo(font, kAll);
    return status;
}
