// BMessage flattening: round trips, and strict refusal of malformed buffers.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kit/app/Message.h"
#include "support/Point3.h"

namespace {

// A message with a field of every kind, several with more than one item.
BMessage sample()
{
    // Callers compare against these exact contents: index 1 of "refs", the three point coordinates
    // and the inner "x" of 42 are checked by value after a round trip, so a change here needs the
    // same change there.
    BMessage m('samp');
    entry_ref ref("/tmp", "a file");
    entry_ref root("/", "etc");
    test::Point3 point(1, 2, 3);
    BMessage inner('innr');
    inner.AddInt32("x", 42);
    m.AddInt8("i8", -1);
    m.AddInt16("i16", 300);
    m.AddInt32("i32", -7);
    // A second item under a name already present extends that field instead of adding another, so
    // order within a field gets tested as well as order between fields.
    m.AddInt32("i32", 8);
    m.AddUInt32("u32", 0xffffffffu);
    m.AddInt64("i64", -(int64(1) << 50));
    m.AddBool("bool", true);
    m.AddBool("bool", false);
    m.AddFloat("float", 0.125f);
    m.AddDouble("double", 1e300);
    m.AddString("str", "");
    m.AddString("str", "text with UTF-8 \xE2\x80\xA6");
    m.AddPointer("ptr", &m);
    m.AddRef("refs", &ref);
    m.AddRef("refs", &root);
    // The explicit length carries the bytes past the inner NUL: 10 for the type text, 1 for the
    // NUL and 3 for "raw" make 14.
    m.AddData("mime", B_MIME_TYPE, "text/plain\0raw", 14);
    // An item of no bytes at all, unlike the empty string above, which still has its terminating
    // NUL.
    m.AddData("unknown", 'WHAT', "", 0);
    m.AddFlat("flat", &point);
    m.AddMessage("msg", &inner);
    return m;
}

std::vector<char> flat(const BMessage &m)
{
    std::vector<char> bytes;
    EXPECT_EQ(m.Flatten(&bytes), B_OK);
    // Ties the two together: the tests below size their own buffers from FlattenedSize, so it has
    // to match what Flatten really writes.
    EXPECT_EQ(ssize_t(bytes.size()), m.FlattenedSize());
    return bytes;
}

TEST(MessageFlattenTest, EveryFieldTypeRoundTrips)
{
    BMessage original = sample();
    std::vector<char> bytes = flat(original);
    BMessage back;
    ASSERT_EQ(back.Unflatten(bytes.data(), bytes.size()), B_OK);
    EXPECT_EQ(back.what, original.what);
    EXPECT_EQ(back.CountNames(), original.CountNames());
    // Field by field, item by item, the same types and bytes in the same order.
    for (int32 i = 0; i < original.CountNames(); i++) {
        const char *name, *backName;
        type_code type, backType;
        int32 count, backCount;
        ASSERT_EQ(original.GetInfo(B_ANY_TYPE, i, &name, &type, &count), B_OK);
        ASSERT_EQ(back.GetInfo(B_ANY_TYPE, i, &backName, &backType, &backCount), B_OK);
        EXPECT_STREQ(name, backName);
        EXPECT_EQ(type, backType) << name;
        // Fatal, unlike the type check, because the item loop below uses this one count to index
        // both messages.
        ASSERT_EQ(count, backCount) << name;
        bool fixed, backFixed;
        // The lookup by index gives no fixed-size flag, so the flag is fetched by name. Both calls
        // also write the type again, and the item loop then uses it for its lookups.
        original.GetInfo(name, &type, &fixed);
        back.GetInfo(name, &type, &backFixed);
        EXPECT_EQ(fixed, backFixed) << name;
        for (int32 j = 0; j < count; j++) {
            const void *a, *b;
            ssize_t sa, sb;
            ASSERT_EQ(original.FindData(name, type, j, &a, &sa), B_OK);
            ASSERT_EQ(back.FindData(name, type, j, &b, &sb), B_OK);
            // Must hold before the bytes are compared, since memcmp reads the same number of bytes
            // from both sides.
            ASSERT_EQ(sa, sb) << name << "[" << j << "]";
            // The zero-length "unknown" item takes the first branch, so memcmp is never handed a
            // pointer that may be null.
            EXPECT_TRUE(sa == 0 || memcmp(a, b, sa) == 0) << name << "[" << j << "]";
        }
    }
    // And through the typed finders.
    entry_ref ref;
    EXPECT_EQ(back.FindRef("refs", 1, &ref), B_OK);
    EXPECT_EQ(ref, entry_ref("/", "etc"));
    test::Point3 point;
    EXPECT_EQ(back.FindFlat("flat", &point), B_OK);
    EXPECT_EQ(point, test::Point3(1, 2, 3));
    BMessage inner;
    int32 x = 0;
    EXPECT_EQ(back.FindMessage("msg", &inner), B_OK);
    EXPECT_EQ(inner.FindInt32("x", &x), B_OK);
    EXPECT_EQ(x, 42);
    void *ptr = nullptr;
    EXPECT_EQ(back.FindPointer("ptr", &ptr), B_OK);
    EXPECT_EQ(ptr, &original);
    // Flattening again gives the same bytes.
    EXPECT_EQ(flat(back), bytes);
}

TEST(MessageFlattenTest, AnEmptyMessageRoundTrips)
{
    BMessage empty(0x201);
    std::vector<char> bytes = flat(empty);
    // The bare header: four bytes of magic, four of the what code and four of the field count, as
    // header() below builds it.
    EXPECT_EQ(bytes.size(), 12u);
    BMessage back('xxxx');
    // Unflatten has to replace what the message held, not add to it; this field and the 'xxxx'
    // code must both be gone afterwards.
    back.AddInt32("old", 1);
    ASSERT_EQ(back.Unflatten(bytes.data(), bytes.size()), B_OK);
    EXPECT_EQ(back.what, 0x201u);
    EXPECT_TRUE(back.IsEmpty());
}

TEST(MessageFlattenTest, FlattenRefusesASmallBuffer)
{
    BMessage m = sample();
    // One byte short is the tightest case: a check that is off by one would let the write run past
    // the end.
    std::vector<char> bytes(m.FlattenedSize() - 1);
    EXPECT_EQ(m.Flatten(bytes.data(), bytes.size()), B_BAD_VALUE);
    EXPECT_EQ(m.Flatten(nullptr, 100000), B_BAD_VALUE);

    // Larger than the format allows (64 MiB): refused, before any buffer of that size is made.
    BMessage huge('huge');
    // The data alone is 64 * 1048576 = 67108864 bytes, so the header, the field name and the
    // length words push the flattened form over the limit.
    std::vector<char> data(size_t(64) << 20);
    ASSERT_EQ(huge.AddData("data", B_RAW_TYPE, data.data(), data.size()), B_OK);
    std::vector<char> out;
    EXPECT_EQ(huge.Flatten(&out), B_NO_MEMORY);
    EXPECT_TRUE(out.empty());
    // With a buffer that is large enough, only the format's limit can cause the refusal. The
    // status tells the two apart: B_NO_MEMORY here, B_BAD_VALUE for a buffer that is too small.
    out.resize(size_t(huge.FlattenedSize()));
    EXPECT_EQ(huge.Flatten(out.data(), out.size()), B_NO_MEMORY);
}

TEST(MessageFlattenTest, WhatUnflattenWouldRefuseIsNeverWritten)
{
    // Fields beyond the format's 4096: refused by Flatten, so by AddMessage too, instead of
    // written and lost when read back.
    struct Case {
        int32 fields;
        status_t flatten;
    } cases[] = {{4096, B_OK}, {4097, B_BAD_VALUE}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fields);
        BMessage many('many');
        // Each name is different, so each call makes a new field; a repeated name would only add
        // items to one field and never reach the limit.
        for (int32 i = 0; i < c.fields; i++)
            ASSERT_EQ(many.AddInt32(("f" + std::to_string(i)).c_str(), i), B_OK);
        std::vector<char> bytes;
        EXPECT_EQ(many.Flatten(&bytes), c.flatten);
        // Sized in full for 4097 fields too, so that the field count is the only reason left to
        // refuse.
        std::vector<char> room(size_t(many.FlattenedSize()));
        EXPECT_EQ(many.Flatten(room.data(), room.size()), c.flatten);
        BMessage outer('outr');
        EXPECT_EQ(outer.AddMessage("inner", &many), c.flatten);
        if (c.flatten != B_OK) {
            // A failed AddMessage must leave no empty or partial field behind in the outer
            // message.
            EXPECT_FALSE(outer.HasData("inner", B_MESSAGE_TYPE));
            continue;
        }
        BMessage back;
        ASSERT_EQ(back.Unflatten(bytes.data(), bytes.size()), B_OK);
        EXPECT_EQ(back.CountNames(), c.fields);
        BMessage found;
        ASSERT_EQ(outer.FindMessage("inner", &found), B_OK);
        EXPECT_EQ(found.CountNames(), c.fields);
    }
}

// Little-endian u32 helpers to build buffers by hand.
void put32(std::vector<char> &b, uint32 v)
{
    // The lowest byte goes first whatever the host's byte order: 0x201 becomes 01 02 00 00.
    for (int i = 0; i < 4; i++)
        b.push_back(char(v >> (8 * i)));
}

std::vector<char> header(uint32 fields)
{
    // The count is written as given and not checked against what follows, which lets a test
    // announce fields that are not there.
    std::vector<char> b = {'O', 'n', 'M', '1'};
    put32(b, 'hand');
    put32(b, fields);
    return b;
}

void field(std::vector<char> &b, const std::string &name, uint32 type, uint32 flags,
           const std::vector<std::string> &items)
{
    // A field is the name length, the name, type, flags, item count, and then a size and the bytes
    // for each item, with no padding or terminator. Name "a" with the single item "x" takes 4 + 1
    // + 4 + 4 + 4 + 4 + 1 = 22 bytes. The flags go in unchecked, so wrong ones can be built too.
    put32(b, name.size());
    b.insert(b.end(), name.begin(), name.end());
    put32(b, type);
    put32(b, flags);
    put32(b, items.size());
    for (const std::string &item : items) {
        put32(b, item.size());
        b.insert(b.end(), item.begin(), item.end());
    }
}

std::vector<char> one_field(const std::string &name, uint32 type, uint32 flags,
                            const std::vector<std::string> &items)
{
    std::vector<char> b = header(1);
    field(b, name, type, flags, items);
    return b;
}

TEST(MessageFlattenTest, HandBuiltBuffersAreJudgedStrictly)
{
    using S = std::string;
    std::vector<char> twoFields = header(2);
    // The length is passed explicitly because a std::string made from the bare literal would stop
    // at the first zero byte.
    field(twoFields, "a", B_INT32_TYPE, 1, {S("\1\0\0\0", 4)});
    field(twoFields, "a", B_INT32_TYPE, 1, {S("\2\0\0\0", 4)});
    std::vector<char> trailing = one_field("a", 'RAWD', 0, {"x"});
    trailing.push_back(0);
    std::vector<char> hugeCount = header(1);
    field(hugeCount, "a", 'RAWD', 0, {});
    // With no items, the item count is the last word of the field, so cutting four bytes removes
    // just that and the huge count takes its place.
    hugeCount.resize(hugeCount.size() - 4);
    put32(hugeCount, 0xffffffffu);
    // Written word by word because field() can only state an item's true size. The size word ends
    // at byte 33, and 33 + 0xfffffff0 wraps to 17 in 32 bits, so a reader that added them in that
    // width would think the item fits.
    std::vector<char> hugeItem = header(1);
    put32(hugeItem, 1);
    hugeItem.push_back('a');
    put32(hugeItem, 'RAWD');
    put32(hugeItem, 0);
    put32(hugeItem, 1);
    put32(hugeItem, 0xfffffff0u);
    std::vector<char> hugeName = header(1);
    put32(hugeName, 0x7fffffffu);
    std::vector<char> badMagic = one_field("a", 'RAWD', 0, {"x"});
    // The rest of the buffer stays valid, so the refusal can only come from the magic.
    badMagic[0] = 'X';

    // Each refused row should break one rule only, or another check could reject the buffer and
    // hide that the intended one is gone. The status is the same for all of them and does not show
    // which check fired.
    struct Case {
        const char *what;
        std::vector<char> bytes;
        bool accepted;
    } cases[] = {
        {"raw data of an unknown type", one_field("a", 'WHAT', 0, {"any\0bytes"}), true},
        {"MIME data", one_field("text/plain", B_MIME_TYPE, 0, {"abc"}), true},
        {"a string", one_field("s", B_STRING_TYPE, 0, {S("ab\0", 3)}), true},
        {"a ref", one_field("r", B_REF_TYPE, 0, {S("/tmp\0f\0", 7)}), true},
        {"wrong magic", badMagic, false},
        {"only a header's worth", std::vector<char>{'O', 'n', 'M', '1', 0, 0, 0, 0}, false},
        {"field count beyond the buffer", header(3), false},
        {"field count over the limit", header(5000), false},
        {"name length 0", one_field("", 'RAWD', 0, {"x"}), false},
        {"name of 256 bytes", one_field(S(256, 'n'), 'RAWD', 0, {"x"}), false},
        {"name with a NUL", one_field(S("a\0b", 3), 'RAWD', 0, {"x"}), false},
        {"huge name length", hugeName, false},
        {"duplicate names", twoFields, false},
        {"the any type", one_field("a", B_ANY_TYPE, 0, {"x"}), false},
        {"unknown flags", one_field("a", 'RAWD', 6, {"x"}), false},
        // A long name, so that the field is as large as the smallest field with an item.
        {"no items", one_field("a field without items", 'RAWD', 0, {}), false},
        {"huge item count", hugeCount, false},
        {"huge item size", hugeItem, false},
        {"int32 of 3 bytes", one_field("a", B_INT32_TYPE, 1, {S("\1\2\3", 3)}), false},
        {"double of 4 bytes", one_field("a", B_DOUBLE_TYPE, 1, {S("\1\2\3\4", 4)}), false},
        {"pointer of 4 bytes", one_field("a", B_POINTER_TYPE, 1, {S("\1\2\3\4", 4)}), false},
        {"bool of 2", one_field("a", B_BOOL_TYPE, 1, {S("\2", 1)}), false},
        {"string without NUL", one_field("a", B_STRING_TYPE, 0, {"ab"}), false},
        {"string with inner NUL", one_field("a", B_STRING_TYPE, 0, {S("a\0b\0", 4)}), false},
        {"ref of one string", one_field("a", B_REF_TYPE, 0, {S("/tmp\0", 5)}), false},
        {"ref of three strings", one_field("a", B_REF_TYPE, 0, {S("/\0a\0b\0", 6)}), false},
        {"bytes after the last field", trailing, false},
    };
    for (const Case &c : cases) {
        // Starts with contents of its own, to show that a refused buffer leaves the message as it
        // was: parsing must finish before anything is replaced.
        BMessage m('keep');
        m.AddInt32("old", 1);
        status_t status = m.Unflatten(c.bytes.data(), c.bytes.size());
        if (c.accepted) {
            EXPECT_EQ(status, B_OK) << c.what;
        } else {
            EXPECT_EQ(status, B_BAD_DATA) << c.what;
            EXPECT_EQ(m.what, uint32('keep')) << c.what << ": a refused buffer changed the message";
            EXPECT_TRUE(m.HasInt32("old")) << c.what;
        }
    }
    BMessage m;
    EXPECT_EQ(m.Unflatten(nullptr, 100), B_BAD_DATA);
    std::vector<char> ok = header(0);
    EXPECT_EQ(m.Unflatten(ok.data(), -1), B_BAD_DATA);
    // The buffer really holds 12 bytes, so the reader must not touch the bytes that this size
    // claims.
    EXPECT_EQ(m.Unflatten(ok.data(), ssize_t(65) << 20), B_BAD_DATA) << "oversized";
}

TEST(MessageFlattenTest, EveryTruncationIsRefused)
{
    std::vector<char> bytes = flat(sample());
    // Stops one short of the full size, as the complete buffer is valid. Length 0 is included.
    for (size_t length = 0; length < bytes.size(); length++) {
        // An exact-size copy, so that AddressSanitizer catches any read past the end.
        std::vector<char> cut(bytes.begin(), bytes.begin() + length);
        BMessage m;
        EXPECT_EQ(m.Unflatten(cut.data(), cut.size()), B_BAD_DATA) << "cut at " << length;
    }
}

TEST(MessageFlattenTest, RandomMutationsNeverBreakTheReader)
{
    // Bounded by count, not by time. Every accepted result must flatten again and round-trip.
    std::mt19937 random(20261222);
    std::vector<char> base = flat(sample());
    int accepted = 0;
    for (int round = 0; round < 200000; round++) {
        std::vector<char> bytes = base;
        int edits = 1 + random() % 4;
        for (int e = 0; e < edits; e++) {
            size_t at = random() % bytes.size();
            switch (random() % 5) {
            case 0: bytes[at] = char(random()); break;
            case 1: bytes[at] ^= char(1 << (random() % 8)); break;
            // Keeps at least one byte, so the buffer never becomes empty and the modulo by its
            // size above stays defined for later edits.
            case 2: bytes.resize(at + 1); break;
            case 3: bytes.insert(bytes.begin() + at, char(random())); break;
            case 4:  // a length-sized word of large or boundary values
                // Too close to the end for a whole word, the edit is skipped and the round goes on
                // with the others.
                if (at + 4 <= bytes.size()) {
                    static const uint32 words[] = {0, 1, 0xff, 0x100, 0xffff, 0x7fffffff,
                                                   0xffffffff, 4096, 4097};
                    // The 9 is the number of entries in the table and has to change with it.
                    uint32 w = words[random() % 9];
                    memcpy(&bytes[at], &w, 4);
                }
                break;
            }
        }
        std::vector<char> exact(bytes);  // exact size for AddressSanitizer
        BMessage m;
        if (m.Unflatten(exact.data(), exact.size()) != B_OK)
            continue;
        // Edits that hit only payload, such as the value of a number, leave the structure valid
        // and end up here.
        accepted++;
        std::vector<char> again = flat(m);
        BMessage twice;
        ASSERT_EQ(twice.Unflatten(again.data(), again.size()), B_OK) << "round " << round;
        // Compared with the first flattening rather than with the mutated input, so the test asks
        // for a stable written form and not for the input's exact bytes.
        ASSERT_EQ(flat(twice), again) << "round " << round;
        (void)m.ToString();
    }
    // The mutations must not all be rejected outright, or the test checks only the magic.
    EXPECT_GT(accepted, 100);
}

}  // namespace
