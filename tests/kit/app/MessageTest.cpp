// BMessage: typed fields, failures that leave the caller's value alone, replacing, removing,
// information, copies and the dump.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kit/app/Message.h"
#include "kit/support/Flattenable.h"
#include "support/Point3.h"

namespace {

TEST(MessageTest, EachTypeReadsBackWhatWasAdded)
{
    BMessage m('test');
    int dummy = 0;
    entry_ref ref("/tmp", "file.txt");
    ASSERT_EQ(m.AddInt8("i8", -8), B_OK);
    ASSERT_EQ(m.AddInt16("i16", -1600), B_OK);
    ASSERT_EQ(m.AddInt32("i32", -320000), B_OK);
    // The top bit is set, so this value would turn negative if it were handled as an int32.
    ASSERT_EQ(m.AddUInt32("u32", 0xfedcba98u), B_OK);
    // Bit 40 lies outside 32 bits, so a value cut to an int32 would read back as 0.
    ASSERT_EQ(m.AddInt64("i64", int64(1) << 40), B_OK);
    ASSERT_EQ(m.AddBool("bool", true), B_OK);
    // 1.5 and -2.25 are exact in binary, which is why they can be compared for equality below.
    ASSERT_EQ(m.AddFloat("float", 1.5f), B_OK);
    ASSERT_EQ(m.AddDouble("double", -2.25), B_OK);
    ASSERT_EQ(m.AddString("cstr", "hello"), B_OK);
    ASSERT_EQ(m.AddString("stdstr", std::string("world")), B_OK);
    ASSERT_EQ(m.AddPointer("ptr", &dummy), B_OK);
    ASSERT_EQ(m.AddRef("ref", &ref), B_OK);
    // The first byte is 0, so the item survives only if its length is taken from the size and not
    // from a terminator.
    ASSERT_EQ(m.AddData("raw", 'ZZZZ', "\x00\x01\x02", 3), B_OK);
    test::Point3 point(1, -2, 3);
    ASSERT_EQ(m.AddFlat("flat", &point), B_OK);

    // The variables start with values other than the stored ones, so a find that reports B_OK
    // without writing anything is caught.
    int8 i8 = 0;
    int16 i16 = 0;
    int32 i32 = 0;
    uint32 u32 = 0;
    int64 i64 = 0;
    bool b = false;
    float f = 0;
    double d = 0;
    const char *cstr = nullptr;
    std::string stdstr;
    void *ptr = nullptr;
    entry_ref foundRef;
    const void *raw = nullptr;
    ssize_t rawSize = 0;
    test::Point3 foundPoint;
    EXPECT_EQ(m.FindInt8("i8", &i8), B_OK);
    EXPECT_EQ(i8, -8);
    EXPECT_EQ(m.FindInt16("i16", &i16), B_OK);
    EXPECT_EQ(i16, -1600);
    EXPECT_EQ(m.FindInt32("i32", &i32), B_OK);
    EXPECT_EQ(i32, -320000);
    EXPECT_EQ(m.FindUInt32("u32", &u32), B_OK);
    EXPECT_EQ(u32, 0xfedcba98u);
    EXPECT_EQ(m.FindInt64("i64", &i64), B_OK);
    EXPECT_EQ(i64, int64(1) << 40);
    EXPECT_EQ(m.FindBool("bool", &b), B_OK);
    EXPECT_TRUE(b);
    EXPECT_EQ(m.FindFloat("float", &f), B_OK);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(m.FindDouble("double", &d), B_OK);
    EXPECT_EQ(d, -2.25);
    // The first form hands out a pointer to the text, the second fills a string of the caller's
    // own.
    EXPECT_EQ(m.FindString("cstr", &cstr), B_OK);
    EXPECT_STREQ(cstr, "hello");
    EXPECT_EQ(m.FindString("stdstr", &stdstr), B_OK);
    EXPECT_EQ(stdstr, "world");
    EXPECT_EQ(m.FindPointer("ptr", &ptr), B_OK);
    EXPECT_EQ(ptr, &dummy);
    EXPECT_EQ(m.FindRef("ref", &foundRef), B_OK);
    EXPECT_EQ(foundRef.name, "file.txt");
    EXPECT_EQ(foundRef, ref);
    EXPECT_EQ(m.FindData("raw", 'ZZZZ', &raw, &rawSize), B_OK);
    ASSERT_EQ(rawSize, 3);
    EXPECT_EQ(memcmp(raw, "\x00\x01\x02", 3), 0);
    EXPECT_EQ(m.FindFlat("flat", &foundPoint), B_OK);
    EXPECT_EQ(foundPoint, point);
    EXPECT_EQ(m.what, uint32('test'));
}

TEST(MessageTest, AFailedFindLeavesTheValueAlone)
{
    BMessage m;
    m.AddInt32("count", 5);
    m.AddString("text", "abc");
    struct Case {
        const char *what;
        status_t expected;
        // A plain function pointer is enough because the lambdas capture nothing; it lets rows
        // call the forms with and without an index alike.
        status_t (*find)(const BMessage &, int32 *);
    } cases[] = {
        {"missing name", B_NAME_NOT_FOUND,
         [](const BMessage &m, int32 *v) { return m.FindInt32("nothing", v); }},
        {"other type", B_BAD_TYPE, [](const BMessage &m, int32 *v) { return m.FindInt32("text", v); }},
        {"index past the end", B_BAD_INDEX,
         [](const BMessage &m, int32 *v) { return m.FindInt32("count", 1, v); }},
        {"negative index", B_BAD_INDEX,
         [](const BMessage &m, int32 *v) { return m.FindInt32("count", -1, v); }},
        {"null name", B_BAD_VALUE, [](const BMessage &m, int32 *v) { return m.FindInt32(nullptr, v); }},
    };
    for (const Case &c : cases) {
        // The field holds 5, so 77 afterwards shows that neither the stored value nor a cleared
        // one was written.
        int32 value = 77;
        EXPECT_EQ(c.find(m, &value), c.expected) << c.what;
        EXPECT_EQ(value, 77) << c.what;
    }
    // The same rule for the other kinds of value.
    const char *text = "default";
    std::string s = "default";
    void *ptr = &s;
    entry_ref ref("/tmp", "keep");
    bool flag = true;
    BMessage inner('keep');
    // Only failure is asked for here, not a particular code. "count" is an int32 and "text" a
    // string, so these finds fail on the type, except "none", which does not exist.
    EXPECT_NE(m.FindString("count", &text), B_OK);
    EXPECT_NE(m.FindString("none", &s), B_OK);
    EXPECT_NE(m.FindPointer("text", &ptr), B_OK);
    EXPECT_NE(m.FindRef("text", &ref), B_OK);
    EXPECT_NE(m.FindBool("count", &flag), B_OK);
    EXPECT_NE(m.FindMessage("text", &inner), B_OK);
    EXPECT_STREQ(text, "default");
    EXPECT_EQ(s, "default");
    EXPECT_EQ(ptr, &s);
    EXPECT_EQ(ref.name, "keep");
    EXPECT_TRUE(flag);
    EXPECT_EQ(inner.what, uint32('keep'));
}

TEST(MessageTest, AFieldHasOneTypeAndManyItems)
{
    BMessage m;
    EXPECT_EQ(m.AddInt32("n", 1), B_OK);
    EXPECT_EQ(m.AddInt32("n", 2), B_OK);
    // The first item fixes the type of the field. The refused string must leave no trace: the next
    // int32 becomes the third item, so the count is 3 and indexes 0 to 2 hold 1 to 3.
    EXPECT_EQ(m.AddString("n", "x"), B_BAD_TYPE);
    EXPECT_EQ(m.AddInt32("n", 3), B_OK);
    type_code type = 0;
    int32 count = 0;
    ASSERT_EQ(m.GetInfo("n", &type, &count), B_OK);
    EXPECT_EQ(type, B_INT32_TYPE);
    EXPECT_EQ(count, 3);
    for (int32 i = 0; i < 3; i++) {
        int32 v = 0;
        EXPECT_EQ(m.FindInt32("n", i, &v), B_OK);
        EXPECT_EQ(v, i + 1);
    }
    // Strings found earlier stay valid while items are added.
    m.AddString("s", "first");
    // Holds a pointer to the first item while a hundred more are added. If the items lived in one
    // block that moves as it grows, this pointer would be left dangling.
    const char *first = nullptr;
    m.FindString("s", &first);
    for (int i = 0; i < 100; i++)
        m.AddString("s", std::to_string(i));
    EXPECT_STREQ(first, "first");
}

TEST(MessageTest, AddDataKeepsTheRulesOfTheKnownTypes)
{
    BMessage m;
    struct Case {
        const char *what;
        type_code type;
        // A literal ends in a NUL of its own, and the size decides whether it counts. "ab" with
        // size 3 includes it, with size 2 it does not. "/tmp\0a" with size 7 is two complete
        // strings, five bytes and two bytes, as a ref needs.
        const char *bytes;
        // Signed, so that a negative size can be passed and refused. Zero is fine for a raw item
        // but not for a string, which needs at least its NUL.
        ssize_t size;
        status_t expected;
    } cases[] = {
        {"int32 of 4 bytes", B_INT32_TYPE, "\1\0\0\0", 4, B_OK},
        {"int32 of 3 bytes", B_INT32_TYPE, "\1\0\0", 3, B_BAD_VALUE},
        {"int64 of 4 bytes", B_INT64_TYPE, "\1\0\0\0", 4, B_BAD_VALUE},
        {"bool of 2", B_BOOL_TYPE, "\2", 1, B_BAD_VALUE},
        {"string with NUL", B_STRING_TYPE, "ab", 3, B_OK},
        {"string without NUL", B_STRING_TYPE, "ab", 2, B_BAD_VALUE},
        {"string with inner NUL", B_STRING_TYPE, "a\0b", 4, B_BAD_VALUE},
        {"empty string item", B_STRING_TYPE, "", 0, B_BAD_VALUE},
        {"pointer of 4 bytes", B_POINTER_TYPE, "\1\2\3\4", 4, B_BAD_VALUE},
        {"ref of one string", B_REF_TYPE, "/tmp", 5, B_BAD_VALUE},
        {"ref of two strings", B_REF_TYPE, "/tmp\0a", 7, B_OK},
        {"negative size", 'RAWD', "x", -1, B_BAD_VALUE},
        {"MIME data of any bytes", B_MIME_TYPE, "a\0b", 3, B_OK},
        {"empty raw item", 'RAWD', "", 0, B_OK},
        {"the any type", B_ANY_TYPE, "x", 1, B_BAD_VALUE},
    };
    for (const Case &c : cases) {
        // The description serves as the field name, so each row starts a field of its own and
        // cannot fail on the type of an earlier one.
        std::string name = c.what;
        EXPECT_EQ(m.AddData(name.c_str(), c.type, c.bytes, c.size), c.expected) << c.what;
        // A refused item must not leave an empty field behind.
        EXPECT_EQ(m.HasData(name.c_str(), c.type), c.expected == B_OK) << c.what;
    }
    EXPECT_EQ(m.AddInt32("", 1), B_BAD_VALUE);
    // Names may have 1 to 255 bytes: the empty name and 256 bytes are refused, 255 are taken.
    EXPECT_EQ(m.AddInt32(std::string(256, 'n').c_str(), 1), B_BAD_VALUE);
    EXPECT_EQ(m.AddInt32(std::string(255, 'n').c_str(), 1), B_OK);
    // The cast picks the const char * form; a std::string must not be built from null.
    EXPECT_EQ(m.AddString("null", static_cast<const char *>(nullptr)), B_BAD_VALUE);
}

TEST(MessageTest, ReplaceChangesOnlyAnExistingItemOfItsType)
{
    BMessage m;
    m.AddInt32("n", 1);
    m.AddInt32("n", 2);
    m.AddString("s", "old");
    // "n" starts as 1, 2. This call changes index 1 to 20, and the next one, without an index,
    // changes index 0 to 10, which leaves 10, 20.
    EXPECT_EQ(m.ReplaceInt32("n", 1, 20), B_OK);
    EXPECT_EQ(m.ReplaceInt32("n", 10), B_OK);
    // Index 2 is one past the last item, and replacing does not append.
    EXPECT_EQ(m.ReplaceInt32("n", 2, 30), B_BAD_INDEX);
    EXPECT_EQ(m.ReplaceInt32("missing", 1), B_NAME_NOT_FOUND);
    EXPECT_EQ(m.ReplaceInt32("s", 1), B_BAD_TYPE);
    // The new text is far longer than "old", so the item has to change its size and not just its
    // bytes.
    EXPECT_EQ(m.ReplaceString("s", "a much longer string than before"), B_OK);
    int32 a = 0, b = 0;
    m.FindInt32("n", 0, &a);
    m.FindInt32("n", 1, &b);
    EXPECT_EQ(a, 10);
    EXPECT_EQ(b, 20);
    std::string s;
    m.FindString("s", &s);
    EXPECT_EQ(s, "a much longer string than before");
    // The failed replace above must not have created the field.
    EXPECT_FALSE(m.HasInt32("missing"));
}

TEST(MessageTest, RemovingAndCountingFields)
{
    BMessage m;
    m.AddInt32("a", 1);
    m.AddString("b", "x");
    m.AddString("b", "y");
    m.AddInt32("c", 3);
    // Names are counted, not items: "b" holds two strings but counts once, so four items give 3.
    EXPECT_EQ(m.CountNames(), 3);
    EXPECT_EQ(m.CountNames(B_INT32_TYPE), 2);
    EXPECT_EQ(m.CountNames(B_STRING_TYPE), 1);
    EXPECT_EQ(m.CountNames(B_REF_TYPE), 0);

    const char *name = nullptr;
    type_code type = 0;
    int32 count = 0;
    // With B_ANY_TYPE the index runs over the fields in the order they were added: "a" is 0, "b"
    // is 1 and "c" is 2.
    EXPECT_EQ(m.GetInfo(B_ANY_TYPE, 1, &name, &type, &count), B_OK);
    EXPECT_STREQ(name, "b");
    EXPECT_EQ(type, B_STRING_TYPE);
    EXPECT_EQ(count, 2);
    // With a given type the index counts fields of that type only, so "b" is skipped and "c" is
    // number 1.
    EXPECT_EQ(m.GetInfo(B_INT32_TYPE, 1, &name, &type, &count), B_OK);
    EXPECT_STREQ(name, "c");
    // Two kinds of failure are kept apart: an index past the last field of a type that is present,
    // and a type that no field has.
    EXPECT_EQ(m.GetInfo(B_INT32_TYPE, 2, &name, &type), B_BAD_INDEX);
    EXPECT_EQ(m.GetInfo(B_REF_TYPE, 0, &name, &type), B_BAD_TYPE);
    EXPECT_EQ(m.GetInfo("nothing", &type, &count), B_NAME_NOT_FOUND);

    // Removing an item moves the later ones down, so "y" takes index 0 and the same call removes
    // it next.
    EXPECT_EQ(m.RemoveData("b", 0), B_OK);
    std::string left;
    m.FindString("b", &left);
    EXPECT_EQ(left, "y");
    EXPECT_EQ(m.RemoveData("b", 0), B_OK);
    EXPECT_FALSE(m.HasString("b")) << "the field goes with its last item";
    EXPECT_EQ(m.RemoveName("a"), B_OK);
    EXPECT_EQ(m.RemoveName("a"), B_NAME_NOT_FOUND);
    EXPECT_EQ(m.CountNames(), 1);
    EXPECT_FALSE(m.IsEmpty());
    m.MakeEmpty();
    EXPECT_TRUE(m.IsEmpty());
    EXPECT_EQ(m.CountNames(), 0);
}

TEST(MessageTest, CopiesAreIndependent)
{
    BMessage original('orig');
    original.AddString("s", "one");
    BMessage copy(original);
    // The copy is changed first and the original emptied later, so shared storage would show in
    // either direction: "two" in the original's other copy, or nothing left in both.
    copy.ReplaceString("s", "two");
    copy.AddInt32("extra", 1);
    BMessage assigned;
    assigned = original;
    original.what = 'chgd';
    original.MakeEmpty();
    std::string s;
    EXPECT_EQ(copy.FindString("s", &s), B_OK);
    EXPECT_EQ(s, "two");
    EXPECT_EQ(assigned.FindString("s", &s), B_OK);
    EXPECT_EQ(s, "one");
    // The code was copied by the assignment, before the original got a new one.
    EXPECT_EQ(assigned.what, uint32('orig'));
    EXPECT_FALSE(assigned.HasInt32("extra"));
    // Assigning a message to itself must not clear the fields before they are copied.
    assigned = assigned;
    EXPECT_TRUE(assigned.HasString("s"));
}

TEST(MessageTest, NestedMessagesAndFlattenablesOfTheWrongType)
{
    BMessage inner('innr');
    inner.AddString("deep", "value");
    BMessage outer;
    ASSERT_EQ(outer.AddMessage("inner", &inner), B_OK);
    BMessage found;
    ASSERT_EQ(outer.FindMessage("inner", &found), B_OK);
    EXPECT_EQ(found.what, uint32('innr'));
    std::string deep;
    EXPECT_EQ(found.FindString("deep", &deep), B_OK);
    EXPECT_EQ(deep, "value");

    // A flattenable refuses a field of a type it does not allow, and its own bad bytes.
    outer.AddData("notpoint", 'NOPE', "123456789012", 12);
    // Each bad field is wrong in one way only: "notpoint" has the right 12 bytes under a foreign
    // type, "shortpoint" the right type with 4 bytes.
    outer.AddData("shortpoint", test::Point3::kType, "1234", 4);
    test::Point3 point(9, 9, 9);
    EXPECT_EQ(outer.FindFlat("notpoint", &point), B_BAD_TYPE);
    EXPECT_NE(outer.FindFlat("shortpoint", &point), B_OK);
    EXPECT_EQ(outer.FindFlat("absent", &point), B_NAME_NOT_FOUND);
    // None of the three failed finds may leave a partly read point.
    EXPECT_EQ(point, test::Point3(9, 9, 9));
}

TEST(MessageTest, TheDumpShowsTheCodeAndEveryItem)
{
    BMessage m('ABCD');
    m.AddInt32("Pos", 12);
    m.AddString("Text", "two\nlines");
    m.AddString("Text", "second");
    m.AddBool("Flag", false);
    m.AddData("Blob", 'RAWD', "\x01\xff", 2);
    std::string dump = m.ToString();
    // The parts are searched for one by one, so their order and the text between them are left
    // open. They fix the form of an item: integers in decimal and hex, an index only where a field
    // has several items, a newline written as an escape, raw bytes in hex.
    for (const char *part : {"'ABCD'", "Pos = int32(12 or 0xc)", "Text[0] = string(\"two\\nlines\"",
                             "Text[1] = string(\"second\"", "Flag = bool(false)",
                             "Blob = 'RAWD'(2 bytes: 01 ff)"})
        EXPECT_NE(dump.find(part), std::string::npos) << part << " missing in\n" << dump;
    // The bytes of 0x201 are not printable characters, so the code has to appear as a number and
    // not between quotes.
    BMessage numeric(0x201);
    EXPECT_NE(numeric.ToString().find("0x201"), std::string::npos);
}

}  // namespace
