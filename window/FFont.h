#pragma once
// FFont: a font with a mask saying which of its attributes are meant, flattenable into a fixed
// 152-byte big-endian record (type FONt), so that a font choice can travel in a message between
// windows, the application and other programs.
//
// The record, every number big-endian, the floats IEEE-754 single precision:
//   0 mask (u32)   4 size (f32)   8 shear (f32)   12 rotation (f32)   16 flags (u32)
//   20 face (u16)  22 spacing (u8)  23 encoding (u8)
//   24 family name (64 bytes, NUL-terminated, rest zero)   88 style name (64 bytes, the same)
//
// A value type, like BFont: distinct objects may be used on any threads at once.

#include "kit/interface/Font.h"
#include "kit/support/Flattenable.h"
#include "kit/support/SupportDefs.h"

class BMessage;

// The type code of a flattened FFont: the four characters FONt.
inline constexpr type_code FFONT_TYPE = 0x464F4E74;

class FFont : public BFont, public BFlattenable {
public:
    static constexpr ssize_t kFlattenedSize = 152;

    // The plain system font, mask 0xFF.
    FFont();
    // A copy of the font, mask 0xFF.
    FFont(const BFont &font);
    FFont(const BFont *font);
    // A copy including the mask (0xFF for a null pointer).
    FFont(const FFont &font);
    FFont(const FFont *font);
    FFont &operator=(const BFont &font);   // mask becomes 0xFF
    FFont &operator=(const FFont &font);   // copies the mask
    ~FFont() override;

    void SetMask(uint32 mask) { fMask = mask; }
    uint32 Mask() const { return fMask; }

    // Copies into target the attributes whose bit is set in both mask and this font's mask: all
    // at once when the low eight bits of that intersection are set, otherwise family and style,
    // size, shear, rotation, spacing, encoding, face and flags one by one. Null does nothing.
    void UpdateTo(BFont *target, uint32 mask) const;
    // The same; then the target's mask gains the copied bits.
    void UpdateTo(FFont *target, uint32 mask) const;
    // source->UpdateTo(this, mask); null does nothing.
    void UpdateFrom(const FFont *source, uint32 mask);

    bool IsFixedSize() const override { return true; }
    type_code TypeCode() const override { return FFONT_TYPE; }
    ssize_t FlattenedSize() const override { return kFlattenedSize; }
    // B_BAD_VALUE, writing nothing, when size is below 152.
    status_t Flatten(void *buffer, ssize_t size) const override;
    bool AllowsTypeCode(type_code code) const override { return code == FFONT_TYPE; }
    // B_BAD_TYPE for another type, B_BAD_VALUE below 152 bytes (the font unchanged); otherwise
    // the font is reset to a default FFont and given the record's attributes.
    status_t Unflatten(type_code code, const void *buffer, ssize_t size) override;

private:
    uint32 fMask;
};

// Adds the font as a flattened FONt field (from a BFont with mask 0xFF). B_BAD_VALUE for a null
// message or font.
status_t AddMessageFont(BMessage *message, const char *name, const FFont *font);
status_t AddMessageFont(BMessage *message, const char *name, const BFont *font);
// Replaces the font by the index-th field of that name.
status_t FindMessageFont(const BMessage *message, const char *name, int32 index, FFont *font);
// Reads the field and applies it with UpdateTo and mask 0xFF: only the attributes in the
// field's mask change.
status_t FindMessageFont(const BMessage *message, const char *name, int32 index, BFont *font);
