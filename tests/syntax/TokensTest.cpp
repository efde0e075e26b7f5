// The token classifier, run through the text renderer's loop. These tests need the keyword tables, which
// the test binary carries as its resources TOKE 1 and 2.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/SpanLoop.h"
#include "syntax/Tokens.h"

namespace {

struct Case {
    const char *text;
    const char *spans;  // what the loop answers, as SpanLoop writes it
    int32 len = -1;     // bytes of text; -1 for strlen (texts holding a NUL give it)
};

// Each line is classified afresh: no state crosses calls, so every span after the first comes from a call on
// the rest of the line.
const Case kLines[] = {
    // Keywords, words and operator runs.
    {"int x;", "3[0,3) 4[5,6)"},
    {"int x", "3[0,3) 0[3,5)"},
    {"Int INT iNt", "0[0,11)"},
    {"x->y", "4[1,3) 0[3,4)"},
    {"a+b", "0[0,3)"},
    {"a/b", "4[1,2) 0[2,3)"},
    {"*/", "4[0,2)"},
    {"#include <x>", "3[0,8) 4[9,10) 4[11,12)"},
    {"#define X 1", "3[0,7) 6[10,11)"},
    {"# note", "0[0,6)"},
    {"x = 42; // done", "4[2,3) 6[4,6) 4[6,7) 2[8,15)"},
    {"size_t n = sizeof(x);", "3[0,6) 4[9,10) 3[11,17) 4[17,18) 4[19,21)"},
    // Integer literals.
    {"0x1F", "6[0,4)"},
    {"0X1f", "6[0,4)"},
    {"10UL", "6[0,4)"},
    {"10lu", "6[0,4)"},
    {"1ull", "6[0,4)"},
    {"0", "6[0,1)"},
    {"007", "6[0,3)"},
    {"08", "0[0,2)"},
    {"019", "0[0,3)"},
    {"10uu", "0[0,4)"},
    {"10LLL", "0[0,5)"},
    {"0x", "0[0,2)"},
    {"0xL", "0[0,3)"},
    {"0xG1", "0[0,4)"},
    {"10L", "6[0,3)"},
    // Floating literals.
    {"1.0", "7[0,3)"},
    {".5", "7[0,2)"},
    {"5.", "7[0,2)"},
    {"1e10", "7[0,4)"},
    {"1.5L", "7[0,4)"},
    {"1.5d", "7[0,4)"},
    {"1.5ld", "7[0,5)"},
    {"1.2.3", "7[0,5)"},
    {"e5", "7[0,2)"},
    {"1d", "0[0,2)"},
    {"1.5dd", "0[0,5)"},
    {"1...2", "0[0,5)"},
    {"1.0f", "0[0,4)"},
    {".", "0[0,1)"},
    {"1e-5", "7[0,2) 4[2,3) 6[3,4)"},
    {"1.5e+3", "7[0,4) 6[5,6)"},
    {"x.y", "0[0,3)"},
    // Strings.
    {"\"abc\" x", "1[0,5) 0[5,7)"},
    {"\"abc", "0[0,4)"},
    {"\"a\\\"b\" x", "1[0,6) 0[6,8)"},
    {"\"a\\\\\" b", "1[0,5) 0[5,7)"},
    {"\"ab\\", "0[0,4)"},
    {"x=\"y\";", "4[1,2) 1[2,5) 4[5,6)"},
    {"'\"' x", "0[0,5)"},
    {"\\\"int", "3[2,5)"},
    // Comments.
    {"x // note", "2[2,9)"},
    {"a=//c", "4[1,2) 2[2,5)"},
    {"=//", "4[0,1) 2[1,3)"},
    {"int//x", "3[0,3) 2[3,6)"},
    {"/* a */ b", "2[0,7) 0[7,9)"},
    {"/*/", "2[0,3)"},
    {"/*/ x", "2[0,5)"},
    {"/* open", "2[0,7)"},
    {"/*a*/=b", "2[0,5) 4[5,6) 0[6,7)"},
    {"\"/* x */\"", "1[0,9)"},
    {"/", "4[0,1)"},
    // HTML tags: every word must be listed, case does not matter.
    {"<B>", "13[0,3)"},
    {"</B>", "14[0,4)"},
    {"< BR>", "13[0,5)"},
    {"<br>", "13[0,4)"},
    {"<Br >", "13[0,5)"},
    {"<TD ALIGN=CENTER>", "13[0,17)"},
    {"<TD\tALIGN=CENTER>", "13[0,17)"},  // a tab parts words as a space does
    {"<A HREF=\"x.html\">", "13[0,17)"},
    {"<B>x</B>", "13[0,3) 14[4,8)"},
    {"int<B>", "13[3,6)"},
    {"<>", "4[0,2)"},
    {"</>", "4[0,3)"},
    {"<FOO>", "4[0,1) 4[4,5)"},
    {"<FONT SIZE=3>", "4[0,1) 4[10,11) 6[11,12) 4[12,13)"},
    {"<BR/>", "4[0,1) 4[3,5)"},
    {"<TD WIDTH=100>", "4[0,1) 4[9,10) 6[10,13) 4[13,14)"},
    {"<A HREF=x.html>", "4[0,1) 4[7,8) 4[14,15)"},
    {"<META HTTP-EQUIV=x>", "4[0,1) 4[10,11) 4[16,17) 4[18,19)"},
    {"<A HREF=\"x>", "4[0,1) 4[7,8) 0[8,11)"},
    {"<B", "4[0,1) 0[1,2)"},
    {"<", "4[0,1)"},
    // A NUL byte ends the scan; a run open there is classified together with the bytes up to count, so a
    // word before a NUL is not coloured.
    {"ab\0int", "0[0,6)", 6},
    {"int\0x", "0[0,5)", 5},
    {"int \0x", "3[0,3) 0[3,6)", 6},
    {"42\0", "0[0,3)", 3},
    {"\"a\0\"", "0[0,4)", 4},
    // Bytes from 0x80 up are of no class and split words.
    {"\xc3\xa9int", "3[2,5)"},
};

TEST(FindString, LinesThroughTheRenderersLoop)
{
    for (const Case &c : kLines) {
        int32 len = c.len >= 0 ? c.len : static_cast<int32>(strlen(c.text));
        testing::internal::CaptureStdout();  // the NUL cases print "strange null"; tested below
        std::string spans = SpanLoop(c.text, len);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(spans, c.spans) << "text: \"" << std::string(c.text, len) << '"';
    }
}

TEST(FindString, EmptyTextAnswersPlainAndNothing)
{
    int32 start = -1;
    int32 end = -1;
    EXPECT_EQ(FindString("int", 0, start, end), TOK_PLAIN);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);
    EXPECT_EQ(FindString("int", -5, start, end), TOK_PLAIN);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);
}

TEST(FindString, ReadsNoFurtherThanCount)
{
    // The bytes past count would form a keyword, a tag and a closed string.
    struct Cut {
        const char *text;
        int32 count;
        int cls;
        int32 start, end;
    } cuts[] = {
        {"intx", 3, TOK_KEYWORD, 0, 3},
        {"<B>", 2, TOK_OPERATOR, 0, 1},
        {"\"ab\"", 3, TOK_PLAIN, 0, 3},
        {"/**/", 3, TOK_COMMENT, 0, 3},
        {"//", 1, TOK_OPERATOR, 0, 1},
        {"</B>", 1, TOK_OPERATOR, 0, 1},
    };
    for (const Cut &c : cuts) {
        // A copy of exactly count bytes, so that a read past it shows under AddressSanitizer.
        std::vector<char> bytes(c.text, c.text + c.count);
        int32 start = -1;
        int32 end = -1;
        EXPECT_EQ(FindString(bytes.data(), c.count, start, end), c.cls) << c.text;
        EXPECT_EQ(start, c.start) << c.text;
        EXPECT_EQ(end, c.end) << c.text;
    }
}

TEST(FindString, ArbitraryBytesAlwaysAdvanceWithinTheLine)
{
    // Bytes biased towards the ones the scanner treats specially, so strings, comments, escapes and tags
    // start and break off at every place.
    const char special[] = "<>/\"\\*=#._ \tBRAHREFint0x1eE+-\0";
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> lenDist(0, 120);
    std::uniform_int_distribution<int> pick(0, sizeof(special) - 1 + 40);
    std::uniform_int_distribution<int> anyByte(0, 255);
    for (int round = 0; round < 20000; round++) {
        int32 len = lenDist(rng);
        std::vector<char> line(len);
        for (char &b : line) {
            int p = pick(rng);
            b = p < static_cast<int>(sizeof(special)) ? special[p] : static_cast<char>(anyByte(rng));
        }
        testing::internal::CaptureStdout();  // NUL bytes inside numbers print a line each
        std::string spans = SpanLoop(line.data(), len);
        std::string output = testing::internal::GetCapturedStdout();
        for (size_t at = 0; at < output.size(); at += strlen("strange null\n"))
            ASSERT_EQ(output.compare(at, strlen("strange null\n"), "strange null\n"), 0) << output;
        ASSERT_EQ(spans.find("BROKEN"), std::string::npos) << "round " << round << ": " << spans;
    }
}

TEST(QuickCheck, ClassifiesOneWord)
{
    struct Word {
        const char *word;
        int32 len;
        int cls;
    } words[] = {
        {"int", 3, TOK_KEYWORD},
        {"interesting", 3, TOK_KEYWORD},  // only len bytes count
        {"#include", 8, TOK_KEYWORD},
        {"ZizidUdodEvuZoVUruVadi", 22, TOK_KEYWORD},
        {"Int", 3, TOK_PLAIN},
        {"42", 2, TOK_INTEGER},
        {"4.2", 3, TOK_FLOAT},
        {"int", -1, TOK_PLAIN},
        {"int", 0, TOK_PLAIN},
        {"\0int", 4, TOK_PLAIN},
        {nullptr, 3, TOK_PLAIN},
    };
    testing::internal::CaptureStdout();
    for (const Word &w : words)
        EXPECT_EQ(QuickCheck(w.word, w.len), w.cls) << (w.word ? w.word : "(null)") << " len " << w.len;
    // A word that starts with a NUL is refused before the number tests could report it.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// Whether FindString colours the whole of the len bytes at word as one number.
bool ColouredAsNumber(const char *word, int32 len)
{
    int32 start = 0;
    int32 end = 0;
    int cls = FindString(word, len, start, end);
    return (cls == TOK_INTEGER || cls == TOK_FLOAT) && start == 0 && end == len;
}

TEST(NumberTests, WordsTheScannerNeverForms)
{
    // Signs and other operator bytes never reach the number tests from FindString (they end words), but the
    // tests take them as they come.
    struct Number {
        const char *word;
        bool integer, floating;
    } cases[] = {
        {"1e+5", false, true},   {"1E-5", false, true},  {"1e+", false, true},    {"1e5e5", false, true},
        {"1e5e5e5", false, false}, {"1..e5", false, true}, {"+1.0", false, false}, {"1.0-", false, false},
        {"-1", false, false},    {"0xu", false, false},  {"0x1fUL", true, false}, {"0xffLLU", true, false},
        {"0xfuu", false, false}, {"uL", false, false},   {"LL1", false, false},   {"1lL", true, false},
        {"1.5Ll", false, true},  {"1.5lLl", false, false}, {"0X", false, false},  {"00", true, false},
        {"0x1", true, false},    {"0xA", true, false},   {"0Xb", true, false},
    };
    for (const Number &c : cases) {
        int32 len = static_cast<int32>(strlen(c.word));
        EXPECT_EQ(IsInteger(c.word, len), c.integer) << c.word;
        EXPECT_EQ(IsFloat(c.word, len), c.floating) << c.word;
    }
    EXPECT_FALSE(IsInteger(nullptr, 3));
    EXPECT_FALSE(IsFloat(nullptr, 3));
    EXPECT_FALSE(IsInteger("1", 0));
    EXPECT_FALSE(IsFloat("1.", -2));
}

TEST(NumberTests, NulInsideTheDigitsIsReported)
{
    struct Nul {
        bool (*test)(const char *, int32);
        const char *word;
        int32 len;
        const char *output;
    } cases[] = {
        {IsInteger, "0x1\0" "2", 5, "strange null\n"},
        {IsFloat, "1.\0" "5", 4, "strange null\n"},
        {IsFloat, "1.x\0", 4, ""},  // refused at the x, before the NUL is reached
        {IsInteger, "1\0" "2", 3, ""},   // decimal digits are not checked for NUL
        // Through the classifier: the run before a NUL is classified with the bytes up to count.
        {ColouredAsNumber, "0x1\0", 4, "strange null\n"},
        {ColouredAsNumber, "1.5\0" "1", 5, "strange null\n"},
        {ColouredAsNumber, "15\0", 3, "strange null\n"},  // not an integer, and the float test reports
        {ColouredAsNumber, "x5\0", 3, ""},
    };
    for (const Nul &c : cases) {
        testing::internal::CaptureStdout();
        bool answer = c.test(c.word, c.len);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output) << c.word;
        EXPECT_FALSE(answer) << c.word;
    }
}

}  // namespace
