// The column functions: UTFWidth, WidthUTF and CountWhite.

#include <gtest/gtest.h>

#include <string>

#include "document/UBuffer.h"

namespace {

TEST(TextFunctions, UTFWidthCountsColumnsPerByteClass)
{
    struct Case {
        std::string text;
        int32 width;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"\t", 4},
        {"a\tb", 6},
        {"\xC3\xA9", 1},            // é: the continuation byte takes no column
        {"\xE2\x82\xAC" "x", 2},    // €x
        {"\xF0\x9F\x98\x80", 1},    // a four-byte character
        {"\r\n\x01\x1F", 0},        // control bytes take none
        {" ", 1},
        {"\x7F", 1},                // DEL is not below 32
        {std::string("a\0b", 3), 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UTFWidth(c.text.data(), (int32)c.text.size()), c.width) << c.text;
    EXPECT_EQ(UTFWidth(nullptr, 5), 0);
    EXPECT_EQ(UTFWidth("abc", 2), 2);  // only n bytes are looked at
}

TEST(TextFunctions, WidthUTFWalksUntilTheBudgetIsSpent)
{
    struct Case {
        const char *text;
        int32 budget;
        int32 count;
        int32 walked;
        int32 left;
    } cases[] = {
        {"abcdef", 3, 5, 3, 0},
        {"abcdef", 0, 5, 0, 0},        // nothing to spend: nothing walked
        {"\tb", 2, 1, 1, -2},          // the budget runs out inside a tab
        {"\tb", 4, 1, 1, 0},
        {"\tb", 5, 1, 2, 0},
        {"\xC3\xA9x", 2, 2, 3, 0},     // the continuation byte is walked for free
        {"ab", 9, 1, 3, 7},            // indexes 0 .. count walked, budget left: count + 2
        {"abc", 3, 2, 3, 0},           // spent exactly on the last byte allowed
    };
    for (const Case &c : cases) {
        int32 budget = c.budget;
        EXPECT_EQ(WidthUTF(c.text, budget, c.count), c.walked) << c.text << " " << c.budget;
        EXPECT_EQ(budget, c.left) << c.text << " " << c.budget;
    }
}

TEST(TextFunctions, CountWhiteMeasuresTheIndent)
{
    struct Case {
        const char *text;
        int32 n;
        int32 width;
    } cases[] = {
        {"", 0, 0},
        {"abc", 3, 0},
        {"  x", 3, 2},
        {"\t\tx", 3, 8},
        {" \t x", 4, 6},
        {"    ", 2, 2},   // only the first n bytes
        {"\n  ", 3, 0},   // stops at the first other byte
    };
    for (const Case &c : cases)
        EXPECT_EQ(CountWhite(c.text, c.n), c.width) << c.text;
}

TEST(TextFunctions, MyMimeTypeTable)
{
    const char *expected[] = {"", "text/x-ondle-text", "text/plain", "text/html", "text/x-email",
                              "text/x-source-code"};
    for (int i = 0; i < 6; i++)
        EXPECT_STREQ(MyMimeType(i), expected[i]);
    EXPECT_EQ(MyMimeType(6), nullptr);
    EXPECT_EQ(MyMimeType(-1), nullptr);
}

}  // namespace
