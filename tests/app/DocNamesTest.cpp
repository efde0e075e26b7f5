// The texts derived from a document: marks, short names, window titles, and the file name an
// "Open Selection" reads out of selected text.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/DocNames.h"

namespace {

TEST(DocNames, MarkFollowsShellFileModifiedAndSharing)
{
    struct Case {
        bool shell, hasFile, modified, alone;
        char mark;
    } cases[] = {
        {true, false, true, true, '$'},
        {true, true, true, true, '$'},
        {true, false, false, true, '>'},
        {true, true, false, true, '>'},
        {false, false, true, true, '+'},
        {false, true, true, true, '+'},
        {false, false, false, true, '!'},
        {false, true, false, true, '-'},
        // A file shared with another document wins over every other row.
        {false, true, false, false, '?'},
        {false, true, true, false, '?'},
        {true, true, true, false, '?'},
        // Without a file, sharing means nothing.
        {false, false, false, false, '!'},
        {false, false, true, false, '+'},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "shell " << c.shell << " file " << c.hasFile
                                        << " modified " << c.modified << " alone " << c.alone);
        EXPECT_EQ(DocMark(c.shell, c.hasFile, c.modified, c.alone), c.mark);
    }
}

TEST(DocNames, ShortNameKeepsSixteenBytesAndCutsLongerOnesWithAnEllipsis)
{
    struct Case {
        const char *name;
        const char *shortname;
    } cases[] = {
        {"", ""},
        {"main.cpp", "main.cpp"},
        {"sixteen_bytes.cc", "sixteen_bytes.cc"},
        {"seventeen_bytes.c", "seventeen_bytes\xE2\x80\xA6"},
        {"a_very_long_file_name_indeed.cpp", "a_very_long_fil\xE2\x80\xA6"},
        // Cutting at 15 bytes would split the two-byte character at bytes 14 and 15.
        {"abcdefghijklmn\xC3\xA9xyz", "abcdefghijklmn\xE2\x80\xA6"},
        // A two-byte character that ends exactly at the cut stays whole.
        {"abcdefghijklm\xC3\xA9xyz", "abcdefghijklm\xC3\xA9\xE2\x80\xA6"},
        // A three-byte character cut after its first or second byte goes whole.
        {"abcdefghijklmn\xE2\x82\xACxyz", "abcdefghijklmn\xE2\x80\xA6"},
        {"abcdefghijklm\xE2\x82\xACxyz", "abcdefghijklm\xE2\x80\xA6"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        char out[kShortNameSize];
        memset(out, 'X', sizeof out);
        MakeShortName(c.name, out);
        EXPECT_STREQ(out, c.shortname);
        EXPECT_LT(strlen(out), sizeof out);
    }
}

TEST(DocNames, TitleHasNumberTwoSpacesMarkAndFullName)
{
    EXPECT_EQ(WindowTitle(1, '>', "(Shell 1)"), "ONDLE 1  >(Shell 1)");
    EXPECT_EQ(WindowTitle(12, '+', "seventeen_bytes.c"), "ONDLE 12  +seventeen_bytes.c");
    // A name with a per cent sign is text, not a format.
    EXPECT_EQ(WindowTitle(3, '-', "100%s.txt"), "ONDLE 3  -100%s.txt");
}

TEST(DocNames, SelectionFileNameStripsIncludeQuotesBracketsAndWhiteSpace)
{
    struct Case {
        const char *selection;
        const char *name;
    } cases[] = {
        {"util.h", "util.h"},
        {"#include \"util.h\"", "util.h"},
        {"#include <stdio.h>", "stdio.h"},
        {"#include\t<sys/types.h>\n", "sys/types.h"},
        {"#include \"util.h\"\n", "util.h"},
        {"util.h\n  ", "util.h"},
        {"  \"util.h\"\r\n\t", "util.h"},
        {"<stdio.h>", "stdio.h"},
        // Only a leading "#include" is dropped (the trailing '>' goes all the same).
        {"x #include <a.h>", "x #include <a.h"},
        // At least one byte stays from the end trim.
        {"\n", "\n"},
        {"\"", ""},
        {"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.selection);
        EXPECT_EQ(SelectionFileName(c.selection, static_cast<int32>(strlen(c.selection))), c.name);
    }
}

}  // namespace
