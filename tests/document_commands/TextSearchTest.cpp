// Case-blind search on contiguous bytes: the vector scan must agree with a plain byte-by-byte
// search wherever the match falls relative to its 16-byte blocks.

#include "document/TextSearch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace {

ptrdiff_t NaiveFirst(const std::string &hay, const std::string &needle, bool last)
{
    auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c | 0x20) : c; };
    ptrdiff_t found = -1;
    for (size_t s = 0; s + needle.size() <= hay.size(); s++) {
        size_t k = 0;
        while (k < needle.size() && fold(hay[s + k]) == fold(needle[k]))
            k++;
        if (k == needle.size()) {
            found = ptrdiff_t(s);
            if (!last)
                break;
        }
    }
    return found;
}

TEST(TextSearchTest, Cases)
{
    struct Case { const char *hay, *needle; ptrdiff_t first, last; } cases[] = {
        {"Hello hello HELLO", "hello", 0, 12},
        {"abc", "ABC", 0, 0},
        {"abc", "abcd", -1, -1},         // a match may not run past the end
        {"a[b]c", "[B]", 1, 1},          // non-letters match exactly
        {"a{b}c", "[b]", -1, -1},        // '[' and '{' differ only in bit 5: never folded
        {"x@y`z", "`", 3, 3},
        {"\xc3\xa9t\xc3\x89", "\xc3\xa9", 0, 0},  // bytes of 128 and above are not folded
        {"", "a", -1, -1},
    };
    for (const Case &c : cases) {
        NoCaseNeedle needle(c.needle, strlen(c.needle));
        EXPECT_EQ(needle.First(c.hay, strlen(c.hay)), c.first) << c.hay << " / " << c.needle;
        EXPECT_EQ(needle.Last(c.hay, strlen(c.hay)), c.last) << c.hay << " / " << c.needle;
    }
}

TEST(TextSearchTest, AgreesWithPlainSearchOnRandomText)
{
    std::mt19937 rng(7);
    const char alphabet[] = "abAB[{ \n";
    for (int round = 0; round < 400; round++) {
        std::string hay(rng() % 200, ' ');
        for (char &c : hay)
            c = alphabet[rng() % (sizeof alphabet - 1)];
        std::string needle(1 + rng() % 4, ' ');
        for (char &c : needle)
            c = alphabet[rng() % (sizeof alphabet - 1)];
        NoCaseNeedle n(needle.data(), needle.size());
        ASSERT_EQ(n.First(hay.data(), hay.size()), NaiveFirst(hay, needle, false)) << hay << "|" << needle;
        ASSERT_EQ(n.Last(hay.data(), hay.size()), NaiveFirst(hay, needle, true)) << hay << "|" << needle;
    }
}

}  // namespace
