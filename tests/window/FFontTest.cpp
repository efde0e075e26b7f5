// FFont: masked updates, copies and the 152-byte big-endian record.

#include <gtest/gtest.h>

#include <cstring>

#include "kit/app/Message.h"
#include "window/FFont.h"

namespace {

// A font unlike the plain system font in every attribute.
FFont Odd()
{
    // 17.5, 100 and 30 are exact as floats, so the tests can compare them with EXPECT_EQ and spell
    // out their bytes.
    FFont f;
    f.SetFamilyAndStyle(be_fixed_font->FamilyName(), nullptr);
    f.SetSize(17.5f);
    f.SetShear(100.0f);
    f.SetRotation(30.0f);
    f.SetSpacing(B_FIXED_SPACING);
    f.SetEncoding(B_ISO_8859_1);
    f.SetFlags(B_DISABLE_ANTIALIASING);
    return f;
}

}  // namespace

// The constructor or assignment chosen decides the mask. An FFont source, by reference or pointer,
// passes its own mask on; a null pointer or a plain BFont gives 0xFF.
TEST(FFont, CopiesKeepOrSetTheMask)
{
    FFont a;
    EXPECT_EQ(a.Mask(), 0xFFu);
    a.SetMask(0x12);
    FFont b(a);
    EXPECT_EQ(b.Mask(), 0x12u);
    FFont c(&a);
    EXPECT_EQ(c.Mask(), 0x12u);
    FFont d(static_cast<const FFont *>(nullptr));
    EXPECT_EQ(d.Mask(), 0xFFu);
    // The cast selects the BFont constructor. Without it this would be an FFont copy and the mask
    // would stay 0x12.
    FFont e(static_cast<const BFont &>(a));
    EXPECT_EQ(e.Mask(), 0xFFu);
    FFont f;
    f = a;
    EXPECT_EQ(f.Mask(), 0x12u);
    // f holds mask 0x12 at this point, so reading 0xFF afterwards shows that assigning a BFont
    // sets the mask and does not leave the old one.
    f = static_cast<const BFont &>(a);
    EXPECT_EQ(f.Mask(), 0xFFu);
}

TEST(FFont, UpdateToCopiesOnlyTheMaskedAttributes)
{
    const FFont odd = Odd();
    // An attribute moves when its bit is in both masks, so 0x02 gives a size-only copy from either
    // side. 0x0C is 0x04 plus 0x08, shear and rotation; 0xB0 is 0x80, 0x20 and 0x10, the last
    // three columns. Bits above 0xFF do not disturb a full copy.
    struct Case { uint32 fontMask, argMask; bool family, size, shear, rotation, spacing, encoding, flags; } cases[] = {
        {0x02, 0xFF, false, true, false, false, false, false, false},
        {0xFF, 0x02, false, true, false, false, false, false, false},
        {0x01, 0xFF, true, false, false, false, false, false, false},
        {0x0C, 0xFF, false, false, true, true, false, false, false},
        {0xB0, 0xFF, false, false, false, false, true, true, true},
        {0xFF, 0x00, false, false, false, false, false, false, false},
        {0xFF, 0xFF, true, true, true, true, true, true, true},
        {0x1FF, 0xFFFF, true, true, true, true, true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.fontMask << " " << c.argMask);
        // Source and target are made anew for each row, so an attribute copied by one row cannot
        // make a later row pass.
        FFont source(odd);
        source.SetMask(c.fontMask);
        BFont target;  // the plain font
        const BFont plain;
        source.UpdateTo(&target, c.argMask);
        // Unmasked attributes are compared with the plain font, which catches a copy that takes
        // too much as well as one that takes too little.
        EXPECT_STREQ(target.FamilyName(), (c.family ? odd : plain).FamilyName());
        EXPECT_EQ(target.Size(), (c.size ? odd : plain).Size());
        EXPECT_EQ(target.Shear(), (c.shear ? odd : plain).Shear());
        EXPECT_EQ(target.Rotation(), (c.rotation ? odd : plain).Rotation());
        EXPECT_EQ(target.Spacing(), (c.spacing ? odd : plain).Spacing());
        EXPECT_EQ(target.Encoding(), (c.encoding ? odd : plain).Encoding());
        EXPECT_EQ(target.Flags(), (c.flags ? odd : plain).Flags());
    }
    // A null target is ignored.
    odd.UpdateTo(static_cast<BFont *>(nullptr), 0xFF);
}

TEST(FFont, UpdateToAnFFontAddsTheCopiedBitsToItsMask)
{
    FFont source = Odd();
    source.SetMask(0x03);
    FFont target;
    target.SetMask(0x40);
    // The source mask 0x03 and the argument 0x01 share bit 0x01, and the target ends with 0x40 |
    // 0x01 = 0x41.
    source.UpdateTo(&target, 0x01);
    EXPECT_EQ(target.Mask(), 0x41u);
    EXPECT_STREQ(target.FamilyName(), source.FamilyName());
    // The size bit 0x02 is in the source's mask but not in the argument, so the size must stay at
    // its default.
    EXPECT_EQ(target.Size(), BFont().Size());

    // The whole-font path keeps the target's mask and adds to it as well.
    FFont all = Odd();
    FFont into;
    into.SetMask(0x100);
    all.UpdateTo(&into, 0xFF);
    EXPECT_EQ(into.Mask(), 0x1FFu);
    // The casts compare the BFont parts alone; the masks differ here, 0x1FF against 0xFF.
    EXPECT_TRUE(static_cast<const BFont &>(into) == static_cast<const BFont &>(all));

    // In this direction the receiving font keeps its own mask, 0xFF, although the source's mask is
    // 0x03.
    FFont from;
    from.UpdateFrom(&source, 0xFF);
    EXPECT_EQ(from.Mask(), 0xFFu);
    EXPECT_STREQ(from.FamilyName(), source.FamilyName());
    from.UpdateFrom(nullptr, 0xFF);
}

TEST(FFont, TwelvePointRecordStartsWithMaskAndSize)
{
    FFont f;
    f.SetSize(12.0f);
    uint8 bytes[152];
    // The 0xAA filling makes a byte that Flatten leaves unwritten differ from the expected record.
    std::memset(bytes, 0xAA, sizeof bytes);
    ASSERT_EQ(f.Flatten(bytes, sizeof bytes), B_OK);
    // The default mask 0xFF as four big-endian bytes, then 12.0f, which is 0x41400000.
    const uint8 head[8] = {0x00, 0x00, 0x00, 0xFF, 0x41, 0x40, 0x00, 0x00};
    EXPECT_EQ(0, std::memcmp(bytes, head, 8));
}

TEST(FFont, RecordLayoutIsExact)
{
    FFont f = Odd();
    // Four different bytes in the mask make a wrong byte order show.
    f.SetMask(0x01020304);
    uint8 bytes[200];
    std::memset(bytes, 0xAA, sizeof bytes);
    // Flatten is told of 152 bytes though the array has 200, which leaves a filled tail to check
    // for writes past the record.
    ASSERT_EQ(f.Flatten(bytes, 152), B_OK);
    // 17.5 = 0x418C0000, 100 = 0x42C80000, 30 = 0x41F00000.
    const uint8 numbers[24] = {0x01, 0x02, 0x03, 0x04, 0x41, 0x8C, 0, 0, 0x42, 0xC8, 0, 0,
                               0x41, 0xF0, 0, 0, 0, 0, 0, B_DISABLE_ANTIALIASING,
                               uint8(f.Face() >> 8), uint8(f.Face()), B_FIXED_SPACING, B_ISO_8859_1};
    // The fixed part is mask at 0, size at 4, shear at 8, rotation at 12, flags at 16, face at 20
    // in two bytes, spacing at 22 and encoding at 23. The names follow at 24 and 88, 64 bytes
    // each, which ends the record at 152.
    EXPECT_EQ(0, std::memcmp(bytes, numbers, 24));
    // Names are NUL-terminated and zero to the end of their 64 bytes.
    size_t fl = strlen(f.FamilyName()), sl = strlen(f.StyleName());
    EXPECT_EQ(0, std::memcmp(bytes + 24, f.FamilyName(), fl));
    for (size_t i = 24 + fl; i < 88; i++)
        EXPECT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(0, std::memcmp(bytes + 88, f.StyleName(), sl));
    for (size_t i = 88 + sl; i < 152; i++)
        EXPECT_EQ(bytes[i], 0) << i;
    // Nothing beyond the record is written.
    EXPECT_EQ(bytes[152], 0xAA);
}

TEST(FFont, RoundTripGivesBackEveryAttribute)
{
    FFont f = Odd();
    f.SetMask(0x5A);
    uint8 bytes[152];
    ASSERT_EQ(f.Flatten(bytes, sizeof bytes), B_OK);
    // g starts as a default font, so the odd values and the mask 0x5A can only have come from the
    // bytes.
    FFont g;
    ASSERT_EQ(g.Unflatten(FFONT_TYPE, bytes, sizeof bytes), B_OK);
    EXPECT_STREQ(g.FamilyName(), f.FamilyName());
    EXPECT_STREQ(g.StyleName(), f.StyleName());
    EXPECT_EQ(g.Size(), f.Size());
    EXPECT_EQ(g.Shear(), f.Shear());
    EXPECT_EQ(g.Rotation(), f.Rotation());
    EXPECT_EQ(g.Flags(), f.Flags());
    EXPECT_EQ(g.Face(), f.Face());
    EXPECT_EQ(g.Spacing(), f.Spacing());
    EXPECT_EQ(g.Encoding(), f.Encoding());
    EXPECT_EQ(g.Mask(), 0x5Au);
}

TEST(FFont, BadSizesAndTypesChangeNothing)
{
    FFont f;
    uint8 bytes[152];
    std::memset(bytes, 0xAA, sizeof bytes);
    EXPECT_EQ(f.Flatten(bytes, 151), B_BAD_VALUE);
    // A written record would begin with 0x00, the top byte of the mask, so 0xAA shows that the
    // refused call wrote nothing.
    EXPECT_EQ(bytes[0], 0xAA);
    EXPECT_EQ(f.Flatten(nullptr, 152), B_BAD_VALUE);

    FFont odd = Odd();
    // The buffer now holds a valid record, which leaves the wrong type or the short size as the
    // reason for each refusal below.
    ASSERT_EQ(odd.Flatten(bytes, sizeof bytes), B_OK);
    FFont target;
    target.SetMask(0x07);
    EXPECT_EQ(target.Unflatten('FONT', bytes, sizeof bytes), B_BAD_TYPE);
    EXPECT_EQ(target.Unflatten(FFONT_TYPE, bytes, 151), B_BAD_VALUE);
    // The record carries mask 0xFF and size 17.5, so a partly applied read would show in one of
    // these two checks.
    EXPECT_EQ(target.Mask(), 0x07u);
    EXPECT_EQ(target.Size(), BFont().Size());

    EXPECT_TRUE(f.AllowsTypeCode(0x464F4E74));
    // The two codes differ in the case of the last letter: 0x74 is 't' and 0x54 is 'T'.
    EXPECT_FALSE(f.AllowsTypeCode('FONT'));
    EXPECT_TRUE(f.IsFixedSize());
    EXPECT_EQ(f.FlattenedSize(), 152);
    EXPECT_EQ(f.TypeCode(), 0x464F4E74u);
}

TEST(FFont, NamesWithoutTerminatorAreCutInsideTheirField)
{
    // A record from another program whose names fill all 64 bytes: read 63 of them, no further.
    uint8 bytes[152];
    ASSERT_EQ(FFont().Flatten(bytes, sizeof bytes), B_OK);
    // 128 bytes from offset 24 cover both name fields, terminators included.
    std::memset(bytes + 24, 'x', 128);
    FFont g;
    ASSERT_EQ(g.Unflatten(FFONT_TYPE, bytes, sizeof bytes), B_OK);
    // An unknown family falls back to a real one; the read stays inside the record.
    EXPECT_LE(strlen(g.FamilyName()), 63u);
}

TEST(FFont, MessageFields)
{
    BMessage m('test');
    FFont sized;
    sized.SetSize(30.0f);
    sized.SetMask(B_FONT_SIZE);
    ASSERT_EQ(AddMessageFont(&m, "font", &sized), B_OK);
    const BFont &plainRef = *be_plain_font;
    ASSERT_EQ(AddMessageFont(&m, "font", &plainRef), B_OK);

    type_code type;
    int32 count;
    ASSERT_EQ(m.GetInfo("font", &type, &count), B_OK);
    EXPECT_EQ(type, FFONT_TYPE);
    // Both overloads add to the same name and type: the size-only font is index 0 and the plain
    // font index 1.
    EXPECT_EQ(count, 2);

    // Into a BFont, a size-only field changes only the size.
    BFont target = Odd();
    ASSERT_EQ(FindMessageFont(&m, "font", 0, &target), B_OK);
    EXPECT_EQ(target.Size(), 30.0f);
    EXPECT_EQ(target.Shear(), 100.0f);
    EXPECT_STREQ(target.FamilyName(), Odd().FamilyName());
    // A field from a BFont carries mask 0xFF and assigns everything.
    ASSERT_EQ(FindMessageFont(&m, "font", 1, &target), B_OK);
    EXPECT_TRUE(target == *be_plain_font);

    // Into an FFont the field replaces the font, mask included.
    FFont read;
    ASSERT_EQ(FindMessageFont(&m, "font", 0, &read), B_OK);
    // read began with mask 0xFF, so the field's mask replaces the old one and is not merged into
    // it.
    EXPECT_EQ(read.Mask(), (uint32)B_FONT_SIZE);
    EXPECT_EQ(read.Size(), 30.0f);

    // Missing fields fail and leave the font alone; nulls are refused.
    BFont untouched = Odd();
    // Two fields were added, so index 2 is the first one past the end.
    EXPECT_NE(FindMessageFont(&m, "font", 2, &untouched), B_OK);
    EXPECT_NE(FindMessageFont(&m, "nofont", 0, &untouched), B_OK);
    EXPECT_TRUE(untouched == Odd());
    EXPECT_EQ(AddMessageFont(nullptr, "font", &sized), B_BAD_VALUE);
    EXPECT_EQ(AddMessageFont(&m, "font", static_cast<const FFont *>(nullptr)), B_BAD_VALUE);
    EXPECT_EQ(FindMessageFont(nullptr, "font", 0, &read), B_BAD_VALUE);
    EXPECT_EQ(FindMessageFont(&m, "font", 0, static_cast<BFont *>(nullptr)), B_BAD_VALUE);
}
