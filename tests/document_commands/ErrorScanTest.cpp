// The scanner's string helpers decide what counts as a compiler message; their stopping rules
// keep a scan inside its buffer.

#include "document/ErrorScan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(ErrorScanTest, Mstrcmp)
{
    struct Case { const char *a, *b; int n, want; } cases[] = {
        {"File \"x", "File \"", 6, 0},   // equal 6-byte prefixes
        {"Fil", "File \"", 6, -1},       // the shorter string's NUL stops it
        {"abc", "abd", 3, -1},
        {"abc", "abd", 2, 0},
        {"", "", 1, -1},                 // NUL in both still stops with -1
        {"abc", "xyz", 0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(mstrcmp(c.a, c.b, c.n), c.want) << c.a << " / " << c.b << " " << c.n;
    testing::internal::CaptureStdout();
    EXPECT_EQ(mstrcmp(nullptr, "abc", 3), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "poos\n");
}

TEST(ErrorScanTest, CopyToQuote)
{
    struct Case { const char *src; int32 limit; const char *want; } cases[] = {
        {"main.c\"; Line 3", 250, "main.c"},
        {"no quote at all", 250, "no quote at all"},
        {"abcdef", 3, "abc"},
        {"\"", 250, ""},
    };
    for (const Case &c : cases) {
        char dst[260];
        memset(dst, 'X', sizeof dst);
        EXPECT_EQ(CopyToQuote(dst, c.src, c.limit), int32(strlen(c.want))) << c.src;
        EXPECT_STREQ(dst, c.want);
    }
}

TEST(ErrorScanTest, Matol)
{
    struct Case { const char *s; int32 want; } cases[] = {
        {"12: error", 12}, {"007", 7}, {" 12", 0}, {"-3", 0}, {"x", 0}, {"", 0},
        {"99999999999999", INT32_MAX}, {"2147483647", INT32_MAX}, {"2147483648", INT32_MAX},
        {"2147483646", INT32_MAX - 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(matol(c.s), c.want) << c.s;
}

TEST(ErrorScanTest, Runcolon)
{
    std::string noColon(200, 'a');
    std::string farColon = std::string(127, 'a') + ":";
    std::string tooFar = std::string(128, 'a') + ":";
    struct Case { const char *s; int want; } cases[] = {
        {"foo.c:12: error", 5},
        {":starts", 0},              // a colon at index 0 counts as none
        {"my file.c:3:", 0},         // a space stops the scan
        {"file.c\tx:", 0},           // so does a control byte
        {"caf\xc3\xa9.c:1:", 0},     // and a byte of 128 or above
        {"abc", 0},                  // NUL stops it
        {noColon.c_str(), 0},
        {farColon.c_str(), 127},
        {tooFar.c_str(), 0},
        {"12:30:45", 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(runcolon(c.s, 32), c.want) << c.s;
}

}  // namespace
